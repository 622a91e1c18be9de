// The move generators. Each writes scored MoveListEntry values from `list` on and ends them with
// an entry 0, returning the position of that 0. They read the attack maps and x-ray blockers
// that evaluate_position leaves in the current record, so a node is evaluated before its moves
// are generated; the capture and evasion generators also read capture_targets, which the caller
// sets first.
//
// The moves are pseudo-legal: a pinned unit may move off its line (move_is_legal filters), but
// a king never steps onto an attacked square. Only queen promotions and checking knight
// promotions are generated; the search never tries the others.
//
// Both revisions write the same moves in the same order. Revision 2.9 scores promotions and
// discovered checks with cells of its CAPTURE_SCORE table where 2.8 uses fixed marks, so that
// its picker sorts them among the captures.
//
// Every write is bounded: `last` is the final entry the generator may write, and it is kept
// for the terminating 0, so a list never runs past it. It defaults to the last entry of the
// current record's move list, which is where the searches generate; a caller writing elsewhere
// passes its own bound.
#pragma once

#include "board/position.h"
#include "board/types.h"

inline MoveListEntry* move_list_last() { return current_state->move_list + MOVE_LIST_SIZE - 1; }

// Writes one entry and advances unless the list has reached `last`: the entry at `last` is
// then overwritten by the next one and finally by the terminating 0, so no write can pass it.
inline MoveListEntry* push_entry(MoveListEntry* list, const MoveListEntry* last, u32 entry) {
  *list = entry;
  return list + (list < last);
}

// A side's set shifted by `delta` squares (positive towards rank 8).
template <int delta>
constexpr u64 shift_by(u64 b) {
  if constexpr (delta >= 0)
    return b << delta;
  else
    return b >> -delta;
}

// Us is the side to move in every generator.

// Captures onto capture_targets, every en-passant capture, the queen promotions (pushes always,
// captures onto the targets) and the knight promotions that give check. Not in check.
template <int Us>
MoveListEntry* generate_captures(MoveListEntry* list, MoveListEntry* last = move_list_last());

// Moves that give check without capturing on a target square and without promoting:
// discovered checks first, then direct checks by knights, pawns, bishops, rooks and queens.
// Not in check.
template <int Us>
MoveListEntry* generate_quiet_checks(MoveListEntry* list, MoveListEntry* last = move_list_last());

// Every quiet move (castling, pawn pushes below the last rank, piece moves to empty squares,
// king moves to unattacked empty squares), scored by its history ratio. Not in check.
template <int Us>
MoveListEntry* generate_quiets(MoveListEntry* list, MoveListEntry* last = move_list_last());

// The quiet moves of generate_quiets, in the same order, whose gain_table entry reaches the
// record's gain_threshold, scored by that gain. Not in check.
template <int Us>
MoveListEntry* generate_gain_quiets(MoveListEntry* list, MoveListEntry* last = move_list_last());

// The answers to a check onto capture_targets: king moves, and with one checker its capture
// and the interpositions. Queen promotions that capture the checker or interpose are written
// whatever the targets; plain pawn interpositions only with all 64 squares as targets.
template <int Us>
MoveListEntry* generate_evasions(MoveListEntry* list, MoveListEntry* last = move_list_last());
