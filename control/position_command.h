// The UCI "position" command and the coordinate move text (e2e4, e7e8q) in both directions.
#pragma once

#include "board/types.h"

// Text buffer shared with the printers: move text goes in here for text_to_move and PV text is
// built here for output.
constexpr int PV_TEXT_SIZE = 1024;
extern char pv_text[PV_TEXT_SIZE];

// The move played before the last move of the latest "position" list (the engine's own last
// move); 0 when the list has fewer than two moves.
extern u32 previous_own_move;

// Carries out command_line as a "position" command. A FEN that cannot be set up safely leaves the
// previous position and prints one "info string" line; a move token that is malformed or cannot
// be played ends the move list there, with one "info string" line naming it.
void uci_position();

// Writes the move's four or five characters and a terminating zero into text (6 bytes at least).
void move_to_text(u32 move, char* text);

// The Move for the text in pv_text (first four characters, optional promotion letter), judged
// against the board and the current record. The text is assumed to be well formed.
Move text_to_move();
