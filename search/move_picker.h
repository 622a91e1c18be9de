// The staged move picker. next_move hands out the moves of the current node one at a time,
// generating them lazily into the record's move_list: good captures, the two killers, the two
// counter moves, quiet moves by history, then the losing captures; or, for a node in check, the
// scored evasions; or, for the futility mode, the captures of capture_targets followed by the
// quiet checks. Moves come out pseudo-legal: the caller applies move_is_legal and skips its
// own hash move.
//
// The caller starts a node by setting pick_stage to an entry stage, clearing pick_flags and
// filling counter_moves (and, for PICK_TARGETS, capture_targets). The state lives in the
// record: list_cursor and bad_captures_end are indices into move_list.
#pragma once

#include "board/types.h"

enum PickStage : u8 {
  PICK_CAPTURES = 0,            // entry: generate captures, losing ones to the front
  PICK_GOOD_CAPTURES = 1,       // captures that pass the exchange test, best first
  PICK_KILLER_1 = 2,            // killers[0] when still playable and quiet
  PICK_KILLER_2 = 3,            // killers[1]
  PICK_COUNTER_1 = 4,           // counter_moves[0], unless it is a killer
  PICK_COUNTER_2 = 5,           // counter_moves[1], unless it is a killer
  PICK_QUIETS_INIT = 6,         // generate quiet moves over the spent good captures
  PICK_QUIETS = 7,              // quiet moves by history, killers and counters skipped
  PICK_BAD_CAPTURES_INIT = 8,   // end the losing captures, rewind to the front
  PICK_BAD_CAPTURES = 9,        // losing captures, best first; the node's last stage
  PICK_EVASIONS_INIT = 10,      // entry in check: generate and score every evasion
  PICK_EVASIONS = 11,           // evasions, best first
  PICK_TARGETS = 12,            // entry of the futility mode: captures of capture_targets
  PICK_TARGET_CAPTURES = 13,    // those captures, best first
  PICK_QUIET_CHECKS_INIT = 14,  // generate the quiet checks
  PICK_QUIET_CHECKS = 15,       // quiet checks, best first
};

// pick_flags bit 0: hand out the remaining quiet moves in list order, unsorted.
constexpr u8 PICK_FLAG_UNSORTED = 1;

// The next move of the current node, 0 when there is none left. Us is the side to move.
template <int Us>
Move next_move();

// Side dispatch on the current record's side_to_move.
Move next_move_any();
