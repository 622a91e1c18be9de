// The staged move picker of the single-process revision. next_move hands out the next move of
// the current stage and enters the next stage when a list is used up; fill_pick_stage builds the
// list of a stage as it is entered. Most lists are sorted once when they are filled; only the
// quiet stage selects the best remaining entry at every call, and only while pick_flags bit 0 is
// set (the searches clear it once they prune quiet moves by count).
//
// The hash move is a stage of its own, read from the record's hash_move field; the tree searches
// try their hash move themselves and leave it 0. A node starts at STAGE_START (not in check),
// STAGE_EVASION_START (in check) or STAGE_TACTICAL_START (captures of capture_targets, then
// quiet checks). The caller sets hash_move, pick_stage, pick_flags, move_list[0] = 0 and
// list_cursor = 0 (and the counter moves for STAGE_START), then calls next_move until it gives
// 0. Moves come out pseudo-legal; the caller applies move_is_legal.
#pragma once

#include "board/types.h"

enum PickStageSingle : u8 {
  STAGE_START = 0,                // a node not in check (never filled)
  STAGE_HASH_MOVE = 1,            // the record's hash_move
  STAGE_CAPTURES = 2,             // captures that pass the exchange test, best first
  STAGE_KILLERS = 3,              // both killers, then the counter moves that are no killer
  STAGE_QUIETS = 4,               // quiet moves by history, killers and counter moves skipped
  STAGE_BAD_CAPTURES = 5,         // the captures that failed the exchange test
  STAGE_END = 6,                  // nothing more
  STAGE_EVASION_START = 7,        // a node in check (never filled)
  STAGE_EVASION_HASH_MOVE = 8,    // the record's hash_move
  STAGE_EVASIONS = 9,             // every evasion, best first
  STAGE_EVASION_END = 10,         // nothing more
  STAGE_TACTICAL_START = 11,      // captures and checks only (never filled)
  STAGE_TACTICAL_HASH_MOVE = 12,  // the record's hash_move
  STAGE_TACTICAL_CAPTURES = 13,   // every capture of capture_targets, best first
  STAGE_QUIET_CHECKS = 14,        // quiet checks, best first
  STAGE_TACTICAL_END = 15,        // nothing more
};

// The stages after which a node has nothing more (pick_stage never passes them).
constexpr bool is_end_stage(int stage) {
  return stage == STAGE_END || stage == STAGE_EVASION_END || stage >= STAGE_TACTICAL_END;
}

// pick_flags bit 0: hand out the largest remaining entry (set for the quiet stage); clear: the
// list order. Bit 1: the bad captures come out in the order the partition left them.
constexpr u8 PICK_SELECT_BEST = 1;
constexpr u8 PICK_BAD_CAPTURES_UNSORTED = 2;

// The record field that the multi-process revision leaves reserved holds the hash move here.
inline u16& record_hash_move(StateRecord* st) { return st->hash_move; }

// Sorts the slice [first, end) of a move list in place, largest entry first (signed 32-bit
// comparison, selection of the first of equal largest entries).
void sort_move_list(MoveListEntry* first, MoveListEntry* end);

// The next move of the current node (Us to move), 0 when its last stage is used up.
template <int Us>
Move next_move();

// Side dispatch on the current record's side_to_move.
Move next_move_any();

// Builds the list of the stage just entered (pick_stage) and sets list_cursor.
template <int Us>
void fill_pick_stage();

// Sets up the current record for a node starting at `stage` with no hash move of the picker:
// hash_move 0, pick_flags `flags`, an empty list at the cursor.
inline void start_picker(StateRecord* st, int stage, u8 flags) {
  record_hash_move(st) = 0;
  st->pick_stage = u8(stage);
  st->pick_flags = flags;
  st->move_list[0] = 0;
  st->list_cursor = 0;
}
