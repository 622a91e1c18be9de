// The search's results in the UCI "info" and "bestmove" formats. The principal variation is read
// back from the hash tables with the first move made on the board and taken back afterwards, so
// the board and the state stack are the same before and after each call. Nothing is printed while
// info_output is 0 (the "epd" command).
#pragma once

#include "board/types.h"

// Scratch for the score word: "cp " or "mate ", also the ponder move's text.
constexpr int SCORE_TEXT_SIZE = 16;
extern char score_text[SCORE_TEXT_SIZE];

// The score as printed: the word ("cp " / "mate ") into `word`, the number as the result. Mate
// scores count moves: +1 mates in one, -1 is mated in one, 0 is mated now.
int format_score(int score, char* word);

// Number of consecutive records from ply 1 on that the evaluation reached (at most 126).
int selective_depth();

// The single-line PV of root_best_move; depth in plies, (alpha, beta) the window of the search
// that produced score: "lowerbound" / "upperbound" when the score lies outside it.
void print_pv_info(int depth, int alpha, int beta, int score);

// The lines of a MultiPV search at depth (plies); lines after `current` print depth - 1.
void print_multipv_info(int depth, int current);

// "info nodes ... score cp ..." and, when root_best_move is a legal move of the root, "bestmove"
// with a "ponder" move when the hash holds a reply; after a search without a legal root move,
// "bestmove 0000".
void print_bestmove();

// "bestmove 0000", the answer of a search whose root has no legal move.
void print_null_bestmove();
