// The steps of a root search that both revisions take alike. Each revision walks its own root
// list in its own build_root_moves and search_root (search/root.cpp, and the compact list of
// single_process/root_single.cpp); what happens to one root move on the way, and the stores that
// end the iteration, are written here once.
#pragma once

#include "board/position.h"
#include "board/types.h"
#include "search/move_tests.h"

// What the shared steps need to know of the search_root call they serve. The singular fields
// hold the first move's singular test result (0 when it did not run or found nothing).
struct RootSearchCall {
  int depth;  // half plies, at least 2
  int original_alpha;
  int beta;
  u32 first;         // the move searched first
  u32 effort_start;  // nodes / 1024 at the start of the call
  int singular_margin;
  int singular_depth;
};

template <int Us>
inline bool root_in_check() {
  constexpr int Them = Us ^ 1;
  return (board.piece_bitboards[piece_of(WHITE_KING, Us)] & state_stack[0].attacks[Them]) != 0;
}

// A move is only listed when it is among the "searchmoves" (the caller tests searchmoves_active).
bool is_listed_searchmove(u32 m);

// Killers and the other per-ply fields never carry over from one root move to the next.
void clear_plies_above_root();

// The "info currmove" line of move number `number`, kept for the poll to print.
void prepare_currmove_text(u32 m, int number);

// The extension of a root move: a full ply for a check, else the passed-pawn push rule.
template <int Us>
inline int root_extension(u32 m, int depth) {
  if (move_gives_check<Us>(m)) return 2;
  const int e = passed_pawn_push_extension<Us>(m, depth, 1);
  return e > 0 ? e : 0;
}

// Going straight back to where the own last move came from wastes a tempo: such a move is not
// searched once alpha is not negative.
bool is_root_reversal(u32 m, int alpha);

// The depth at which the n-th legal root move is searched first: late quiet moves are reduced
// from new_depth, a counter move one step less, never below 3.
int root_searched_depth(u32 m, int n, int depth, int new_depth);

// A later move m (already made) beat alpha in its zero-window search: search it again with the
// open window at new_depth. Returns its score from the root side's view.
template <int Us>
int research_root_move(u32 m, int alpha, int beta, int new_depth, int extension);

// m beat alpha with score v: it becomes the move "bestmove" reports and the root record's best
// move. Returns true when it also reached beta (the caller then returns v).
bool take_new_best(const RootSearchCall& call, u32 m, int v);

// The first move failed low with score v.
void first_move_failed_low(const RootSearchCall& call, int v);

// The end of the walk over `legal_moves` legal root moves: a stalemate is stored as a draw,
// anything else as the iteration's bounds (and its PV-hash entry, unless "searchmoves" narrowed
// the root). Returns the result of the search_root call.
int finish_root_search(const RootSearchCall& call, int legal_moves, bool in_check, int alpha);
