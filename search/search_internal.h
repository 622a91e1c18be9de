// Small pieces shared by the tree and quiescence searches of both revisions: the node's ply, the
// in-check and material tests, the draw rule at the entry of a node, the input/time poll, the
// reversal test, the selection pick over a node's own move list, the margin ladders that narrow
// the capture targets, and the extension a singular level gives.
#pragma once

#include "board/bitops.h"
#include "board/build_config.h"
#include "board/position.h"
#include "board/tables.h"
#include "board/types.h"
#include "control/process_state.h"
#include "control/search_control.h"
#include "eval/evaluate.h"
#include "search/move_picker.h"
#include "search/ordering_tables.h"
#include "search/search.h"
#include "search/split_point.h"
#include "single_process/move_picker_single.h"

// The last record of the stack: a node there must not make any move, whatever its flags.
constexpr int LAST_PLY = STATE_STACK_SIZE - 1;

inline int current_ply() { return int(current_state - state_stack); }

inline u64 occupied_squares() {
  return board.piece_bitboards[WHITE] | board.piece_bitboards[BLACK];
}

template <int Us>
inline bool side_in_check() {
  return (current_state->attacks[Us ^ 1] & board.piece_bitboards[piece_of(WHITE_KING, Us)]) != 0;
}

// Does the side have a knight, bishop, rook or queen?
template <int Us>
inline bool has_pieces() {
  return (board.piece_bitboards[Us] & ~board.piece_bitboards[piece_of(WHITE_PAWN, Us)] &
          ~board.piece_bitboards[piece_of(WHITE_KING, Us)]) != 0;
}

// An enemy pawn on its seventh rank whose square ahead is empty: one push from promoting.
template <int Us>
inline bool enemy_pawn_about_to_promote() {
  constexpr int Them = Us ^ 1;
  const u64 pawns = board.piece_bitboards[piece_of(WHITE_PAWN, Them)];
  const u64 empty = ~occupied_squares();
  if constexpr (Us == WHITE)
    return ((pawns & RANK_MASKS[1]) >> 8 & empty) != 0;
  else
    return ((pawns & RANK_MASKS[6]) << 8 & empty) != 0;
}

// The knights and bishops of both square colours of a side.
template <int Side>
inline u64 minor_pieces() {
  return board.piece_bitboards[piece_of(WHITE_KNIGHT, Side)] |
         board.piece_bitboards[piece_of(WHITE_LIGHT_BISHOP, Side)] |
         board.piece_bitboards[piece_of(WHITE_DARK_BISHOP, Side)];
}

// Mate-distance, ply-limit, fifty-move and repetition tests at the entry of a zero-window node.
// Returns true with *result set when the node is decided.
inline bool zero_window_entry_tests(int beta, int ply, int* result) {
  if (ply - MATE_SCORE >= beta) {
    *result = beta;
    return true;
  }
  if (MATE_SCORE - ply < beta) {
    *result = beta - 1;
    return true;
  }
  if (ply >= MAX_PLY) {
    evaluate_position();
    *result = current_state->eval;
    return true;
  }
  if (is_draw_by_rule()) {
    *result = 0;
    return true;
  }
  return false;
}

// The input and hard-time poll of the main process, every POLL_INTERVAL_NODES of its own nodes.
// May leave the search by a long jump.
inline void poll_input_every_interval() {
  if (nodes > nodes_at_poll + POLL_INTERVAL_NODES && (kRevision29 || is_main_process())) {
    nodes_at_poll = nodes;
    poll_in_search();
  }
}

// The quiet moves in the searches' sense: an empty target square and no en-passant or promotion
// bits (castling counts as quiet).
inline bool is_quiet(u32 m) { return board.squares[move_to(m)] == EMPTY && (m & 0xe000) == 0; }

inline int floor_log2(int n) { return msb(u64(n)); }

// The check extension: a full ply below depth 16, half a ply from there on.
inline int check_extension(int depth) { return depth < 16 ? 2 : 1; }

// The singular budget and the first singular level, by the extension of the move into the node.
inline int singular_budget(int parent_extension) {
  return parent_extension == 0 ? 3 : parent_extension == 1 ? 2 : 1;
}
inline int singular_first_level(int parent_extension) { return parent_extension == 0 ? 2 : 1; }
inline int singular_test_depth(int depth) { return depth - (depth / 2 < 12 ? depth / 2 : 12); }

// The move that takes the side's own previous move straight back onto its empty from-square, or
// 0 when there is none (no previous move, fewer than two plies without progress, or, with
// previous_must_be_normal, a previous move of another kind than normal). The callers add their
// own window condition, and some of them test it move by move because their alpha rises.
inline u32 reversal_move(bool previous_must_be_normal) {
  const StateRecord* st = current_state;
  if (st->fifty_counter < 2) return 0;
  const u32 p = own_previous_move();
  if (p == 0 || (previous_must_be_normal && (p & 0xf000) != 0)) return 0;
  if (board.squares[move_from(p)] != EMPTY) return 0;
  return make_move_code(move_to(p), move_from(p));
}

// Selection pick over the current record's list from list_cursor: the largest entry as a signed
// 32-bit value (the first of equals) is swapped to the cursor and handed out; 0 at the end.
inline Move pick_from_list() {
  StateRecord* st = current_state;
  MoveListEntry* list = st->move_list;
  const ListPosition cursor = st->list_cursor;
  if (list[cursor] == 0) return MOVE_NONE;
  ListPosition best = cursor;
  i32 best_value = i32(list[cursor]);
  for (ListPosition p = cursor + 1; list[p] != 0; ++p)
    if (i32(list[p]) > best_value) {
      best_value = i32(list[p]);
      best = p;
    }
  const MoveListEntry e = list[best];
  list[best] = list[cursor];
  list[cursor] = e;
  st->list_cursor = cursor + 1;
  return entry_move(e);
}

// The margin ladder of the futility rules: while eval + margin <= limit, the enemy pawns (200),
// knights and bishops (500), rooks (700) and queens (1,400) in turn leave the capture targets,
// since taking one could not lift the score to the limit, and the floor rises to eval + margin.
template <int Us>
inline void narrow_capture_targets(int eval, int limit, u64* targets, int* floor) {
  constexpr int Them = Us ^ 1;
  if (eval + 200 > limit) return;
  *targets &= ~board.piece_bitboards[piece_of(WHITE_PAWN, Them)];
  *floor = eval + 200;
  if (eval + 500 > limit) return;
  *targets &= ~minor_pieces<Them>();
  *floor = eval + 500;
  if (eval + 700 > limit) return;
  *targets &= ~board.piece_bitboards[piece_of(WHITE_ROOK, Them)];
  *floor = eval + 700;
  if (eval + 1400 > limit) return;
  *targets &= ~board.piece_bitboards[piece_of(WHITE_QUEEN, Them)];
  *floor = eval + 1400;
}

// The margin steps: the enemy pawns (200), minor pieces (500), rooks (700) and queens (1,400) in
// turn, while eval + margin < limit. A class leaves the targets, and the floor becomes
// eval + margin, only when the side to move attacks one of its units; a class without an
// attacked unit changes nothing and the next class is still tried.
template <int Us>
inline void narrow_attacked_targets(int eval, int limit, u64* targets, int* floor) {
  constexpr int Them = Us ^ 1;
  const u64 attacked = current_state->attacks[Us];
  const u64 classes[4] = {board.piece_bitboards[piece_of(WHITE_PAWN, Them)], minor_pieces<Them>(),
                          board.piece_bitboards[piece_of(WHITE_ROOK, Them)],
                          board.piece_bitboards[piece_of(WHITE_QUEEN, Them)]};
  constexpr int MARGINS[4] = {200, 500, 700, 1400};
  for (int i = 0; i < 4; ++i) {
    if (eval + MARGINS[i] >= limit) return;
    if (classes[i] & attacked) {
      *targets &= ~classes[i];
      *floor = eval + MARGINS[i];
    }
  }
}

// The extension of a move found singular at `level` (1 or 2), by the extension of the move into
// the node: 2 and 3 from a node reached without extension, 1 and 2 after an extension of 1, 1
// after more.
inline int singular_extension_of(int level, int parent_extension) {
  return (parent_extension == 0 ? 1 : 0) + level - (level == 2 && parent_extension >= 2 ? 1 : 0);
}

// ---- The staged picker as the tree searches of each revision drive it ----
// The two revisions number the picker's stages differently (the single-process picker gives each
// sequence a hash-move stage of its own); the searches set and test the stages by these names.
struct PickStageNumbers {
  u8 start;              // entry of a node not in check
  u8 evasion_start;      // entry of a node in check
  u8 tactical_start;     // entry of the futility mode: captures of capture_targets, quiet checks
  u8 quiets;             // history-ordered quiet moves
  u8 bad_captures;       // captures that failed the exchange test
  u8 tactical_captures;  // captures of capture_targets in the futility mode
  u8 quiet_checks;       // quiet checks in the futility mode
};
// The stage of the single-process picker in 2.9 alpha, of the multi-process one in 2.8 beta.
constexpr u8 stage_of_revision(PickStageSingle single_process, PickStage multi_process) {
  return kRevision29 ? u8(single_process) : u8(multi_process);
}
inline constexpr PickStageNumbers kStages = {
    .start = stage_of_revision(STAGE_START, PICK_CAPTURES),
    .evasion_start = stage_of_revision(STAGE_EVASION_START, PICK_EVASIONS_INIT),
    .tactical_start = stage_of_revision(STAGE_TACTICAL_START, PICK_TARGETS),
    .quiets = stage_of_revision(STAGE_QUIETS, PICK_QUIETS),
    .bad_captures = stage_of_revision(STAGE_BAD_CAPTURES, PICK_BAD_CAPTURES),
    .tactical_captures = stage_of_revision(STAGE_TACTICAL_CAPTURES, PICK_TARGET_CAPTURES),
    .quiet_checks = stage_of_revision(STAGE_QUIET_CHECKS, PICK_QUIET_CHECKS),
};

// Starts the picker of a node's move loop at `stage` with no pick flags. The single-process
// picker also starts from an empty list and without a hash move of its own: the searches have
// tried theirs before the loop.
inline void start_move_picker(StateRecord* st, u8 stage) {
  if constexpr (kRevision29) {
    start_picker(st, stage, 0);
  } else {
    st->pick_stage = stage;
    st->pick_flags = 0;
  }
}

// The quiet moves that late-move pruning and the reductions of the zero-window and excluding
// searches look at. 2.8 beta: the counter moves and the history-ordered quiets (the pick leaves
// the stage that comes next: 5 and 6 after the two counter moves, 7 in the quiet stage; killers
// leave 3 and 4). 2.9 alpha: every quiet move but the killers, whatever stage handed it out.
inline bool is_late_quiet_candidate(const StateRecord* st, Move m, int stage) {
  if constexpr (kRevision29)
    return m != st->killers[0] && m != st->killers[1];
  else
    return stage >= PICK_COUNTER_2 && stage <= PICK_QUIETS;
}

// Once late-move pruning has dropped a quiet move, the rest of the quiet moves come in list
// order: the multi-process picker has a flag for unsorted, the single-process one for sorted.
inline void hand_out_quiets_in_list_order(StateRecord* st) {
  if constexpr (kRevision29)
    st->pick_flags &= u8(~PICK_SELECT_BEST);
  else
    st->pick_flags |= PICK_FLAG_UNSORTED;
}
