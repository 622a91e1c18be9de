// The staged move picker; see move_picker.h for the stages.
#include "search/move_picker.h"

#include <cstdint>

#include "board/movegen.h"
#include "board/position.h"
#include "search/move_tests.h"
#include "search/ordering_tables.h"

namespace {

// The pick rule: the largest remaining entry as a signed number (the first of equals) moves to
// the cursor and is handed out. 0 when the list from the cursor on is empty.
inline Move pick_best(StateRecord* st) {
  MoveListEntry* list = st->move_list;
  const ListPosition cursor = st->list_cursor;
  if (list[cursor] == 0) return MOVE_NONE;
  ListPosition best = cursor;
  for (ListPosition i = cursor + 1; list[i]; ++i)
    if (i32(list[i]) > i32(list[best])) best = i;
  const MoveListEntry chosen = list[best];
  list[best] = list[cursor];
  list[cursor] = chosen;
  st->list_cursor = cursor + 1;
  return entry_move(chosen);
}

// A stored quiet move (killer or counter move) that may be handed out before the quiets are
// generated: quiet, no en-passant or promotion bits, and playable here.
template <int Us>
inline bool usable_stored_quiet(Move m) {
  return m != MOVE_NONE && board.squares[move_to(m)] == EMPTY && (m & 0xe000) == 0 &&
         is_pseudo_legal<Us>(m);
}

}  // namespace

template <int Us>
Move next_move() {
  constexpr int Them = Us ^ 1;
  StateRecord* st = current_state;
  MoveListEntry* list = st->move_list;
  Move m;

  switch (st->pick_stage) {
    case PICK_CAPTURES: {
      st->capture_targets = board.piece_bitboards[Them];
      MoveListEntry* end = generate_captures<Us>(list);
      // Losing captures to the front: walk from the back towards a growing front block.
      ListPosition front = 0;
      std::intptr_t p = (end - list) - 1;
      while (p >= std::intptr_t(front)) {
        if (!see_passes<Us>(entry_move(list[p]), 0)) {
          const MoveListEntry losing = list[p];
          list[p] = list[front];
          list[front] = losing;
          ++front;  // the entry now at p is tested next
        } else {
          --p;
        }
      }
      st->bad_captures_end = st->list_cursor = front;
      st->pick_stage = PICK_GOOD_CAPTURES;
    }
      [[fallthrough]];
    case PICK_GOOD_CAPTURES:
      if ((m = pick_best(st))) return m;
      st->pick_stage = PICK_KILLER_1;
      [[fallthrough]];
    case PICK_KILLER_1:
      st->pick_stage = PICK_KILLER_2;
      if (usable_stored_quiet<Us>(m = st->killers[0])) return m;
      [[fallthrough]];
    case PICK_KILLER_2:
      st->pick_stage = PICK_COUNTER_1;
      if (usable_stored_quiet<Us>(m = st->killers[1])) return m;
      [[fallthrough]];
    case PICK_COUNTER_1:
      st->pick_stage = PICK_COUNTER_2;
      m = st->counter_moves[0];
      if (m != st->killers[0] && m != st->killers[1] && usable_stored_quiet<Us>(m)) return m;
      [[fallthrough]];
    case PICK_COUNTER_2:
      st->pick_stage = PICK_QUIETS_INIT;
      m = st->counter_moves[1];
      if (m != st->killers[0] && m != st->killers[1] && usable_stored_quiet<Us>(m)) return m;
      [[fallthrough]];
    case PICK_QUIETS_INIT:
      generate_quiets<Us>(list + st->bad_captures_end);
      st->list_cursor = st->bad_captures_end;
      st->pick_stage = PICK_QUIETS;
      [[fallthrough]];
    case PICK_QUIETS:
      for (;;) {
        if (st->pick_flags & PICK_FLAG_UNSORTED) {
          m = entry_move(list[st->list_cursor]);
          if (m) ++st->list_cursor;
        } else {
          m = pick_best(st);
        }
        if (!m) break;
        if (m != st->killers[0] && m != st->killers[1] && m != st->counter_moves[0] &&
            m != st->counter_moves[1])
          return m;
      }
      st->pick_stage = PICK_BAD_CAPTURES_INIT;
      [[fallthrough]];
    case PICK_BAD_CAPTURES_INIT:
      list[st->bad_captures_end] = 0;
      st->list_cursor = 0;
      st->pick_stage = PICK_BAD_CAPTURES;
      [[fallthrough]];
    case PICK_BAD_CAPTURES:
      return pick_best(st);

    case PICK_EVASIONS_INIT:
      st->capture_targets = ~u64(0);
      generate_evasions<Us>(list);
      score_quiet_moves(list);
      st->list_cursor = 0;
      st->pick_stage = PICK_EVASIONS;
      [[fallthrough]];
    case PICK_EVASIONS:
      return pick_best(st);

    case PICK_TARGETS:
      generate_captures<Us>(list);
      st->list_cursor = 0;
      st->pick_stage = PICK_TARGET_CAPTURES;
      [[fallthrough]];
    case PICK_TARGET_CAPTURES:
      if ((m = pick_best(st))) return m;
      st->pick_stage = PICK_QUIET_CHECKS_INIT;
      [[fallthrough]];
    case PICK_QUIET_CHECKS_INIT:
      generate_quiet_checks<Us>(list);
      st->list_cursor = 0;
      st->pick_stage = PICK_QUIET_CHECKS;
      [[fallthrough]];
    case PICK_QUIET_CHECKS:
      return pick_best(st);

    default:  // no stage of ours: the node has nothing to hand out
      return MOVE_NONE;
  }
}

Move next_move_any() {
  return current_state->side_to_move == WHITE ? next_move<WHITE>() : next_move<BLACK>();
}

template Move next_move<WHITE>();
template Move next_move<BLACK>();
