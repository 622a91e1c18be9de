// Making and unmaking moves and null moves on the board and the state stack. make_move pushes a
// record whose keys, rights, en-passant square, fifty-move counter, material index and
// piece-square sum follow incrementally from the parent; unmaking pops it and restores the
// board (the parent record was never changed). None of them tests legality.
//
// Us is the side to move in the parent record; the caller dispatches on side_to_move.
#pragma once

#include "board/position.h"
#include "board/types.h"

// Which rights survive a move from or to each square (a king or rook leaving home, or a
// capture on a rook's home square, clears the matching rights).
extern const u8 CASTLE_MASK[64];

template <int Us>
void make_move(u32 move);
template <int Us>
void unmake_move(u32 move);

void make_null_move();
void unmake_null_move();

// Side dispatch for callers that do not carry the side as a template parameter.
inline void make_move_any(u32 move) {
  if (current_state->side_to_move == WHITE)
    make_move<WHITE>(move);
  else
    make_move<BLACK>(move);
}

// Unmakes the move that led to the current record (the parent's side moved).
inline void unmake_move_any(u32 move) {
  if (current_state->side_to_move == BLACK)
    unmake_move<WHITE>(move);
  else
    unmake_move<BLACK>(move);
}
