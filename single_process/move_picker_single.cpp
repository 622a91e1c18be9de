// The staged move picker of the single-process revision; see move_picker_single.h.
#include "single_process/move_picker_single.h"

#include <cstdint>

#include "board/movegen.h"
#include "board/position.h"
#include "search/move_tests.h"
#include "search/ordering_tables.h"

void sort_move_list(MoveListEntry* first, MoveListEntry* end) {
  for (MoveListEntry* i = first; i + 1 < end; ++i) {
    MoveListEntry* best = i;
    for (MoveListEntry* j = i + 1; j < end; ++j)
      if (i32(*j) > i32(*best)) best = j;
    const MoveListEntry e = *best;
    *best = *i;
    *i = e;
  }
}

namespace {

// The end (the 0 entry) of the list that starts at `list`.
inline MoveListEntry* list_end(MoveListEntry* list) {
  while (*list) ++list;
  return list;
}

// The hash-move stages: the move and a 0 entry; the cursor stays at the start of the list.
inline void fill_hash_move_stage(StateRecord* st) {
  st->move_list[0] = record_hash_move(st);
  st->move_list[1] = 0;
}

}  // namespace

template <int Us>
void fill_pick_stage() {
  constexpr int Them = Us ^ 1;
  StateRecord* const st = current_state;
  MoveListEntry* const list = st->move_list;
  st->pick_flags &= u8(~PICK_SELECT_BEST);

  switch (st->pick_stage) {
    case STAGE_HASH_MOVE:
    case STAGE_EVASION_HASH_MOVE:
    case STAGE_TACTICAL_HASH_MOVE:
      fill_hash_move_stage(st);
      break;

    case STAGE_CAPTURES: {
      st->capture_targets = board.piece_bitboards[Them];
      MoveListEntry* const end = generate_captures<Us>(list);
      // The captures that fail the exchange test go to the front: p grows from the front, q
      // walks down from the last entry, and an entry swapped to q is tested next.
      std::intptr_t p = 0, q = (end - list) - 1;
      while (q >= p) {
        if (see_passes<Us>(entry_move(list[q]), 0)) {
          --q;
        } else {
          const MoveListEntry failed = list[q];
          list[q] = list[p];
          list[p] = failed;
          ++p;
        }
      }
      st->bad_captures_end = st->list_cursor = ListPosition(p);
      sort_move_list(list + p, end);
      break;
    }

    case STAGE_KILLERS: {
      MoveListEntry* out = list + st->bad_captures_end;
      const u16 k0 = st->killers[0], k1 = st->killers[1];
      if (k0) *out++ = k0;
      if (k1) *out++ = k1;
      for (const u16 c : st->counter_moves)
        if (c && c != k0 && c != k1) *out++ = c;
      *out = 0;
      st->list_cursor = st->bad_captures_end;
      break;
    }

    case STAGE_QUIETS:
      generate_quiets<Us>(list + st->bad_captures_end);
      st->list_cursor = st->bad_captures_end;
      st->pick_flags |= PICK_SELECT_BEST;
      break;

    case STAGE_BAD_CAPTURES:
      list[st->bad_captures_end] = 0;
      st->list_cursor = 0;
      if (!(st->pick_flags & PICK_BAD_CAPTURES_UNSORTED))
        sort_move_list(list, list + st->bad_captures_end);
      break;

    case STAGE_EVASIONS: {
      st->capture_targets = ~u64(0);
      MoveListEntry* const end = generate_evasions<Us>(list);
      score_quiet_moves(list);
      sort_move_list(list, end);
      st->list_cursor = 0;
      break;
    }

    case STAGE_TACTICAL_CAPTURES:
      sort_move_list(list, generate_captures<Us>(list));
      st->list_cursor = 0;
      break;

    case STAGE_QUIET_CHECKS:
      sort_move_list(list, generate_quiet_checks<Us>(list));
      st->list_cursor = 0;
      break;

    default:  // the start and end stages build nothing
      break;
  }
}

template <int Us>
Move next_move() {
  StateRecord* const st = current_state;
  MoveListEntry* const list = st->move_list;
  if (is_end_stage(st->pick_stage)) return MOVE_NONE;
  for (;;) {
    // 1, 2. A used-up list moves the node to its next stage.
    const ListPosition cursor = st->list_cursor;
    if (list[cursor] == 0) {
      st->pick_stage = u8(st->pick_stage + 1);
      if (is_end_stage(st->pick_stage)) return MOVE_NONE;
      fill_pick_stage<Us>();
      continue;
    }
    // 3. The largest remaining entry, or the next one in list order.
    Move m;
    if (st->pick_flags & PICK_SELECT_BEST) {
      ListPosition best = cursor;
      for (ListPosition i = cursor + 1; list[i]; ++i)
        if (i32(list[i]) > i32(list[best])) best = i;
      const MoveListEntry chosen = list[best];
      list[best] = list[cursor];
      list[cursor] = chosen;
      m = entry_move(chosen);
    } else {
      m = entry_move(list[cursor]);
    }
    st->list_cursor = cursor + 1;
    // 4. The quiet stage leaves the killers and counter moves out (stage 3 had its chance); the
    // stored moves of stage 3 must still fit the position.
    if (st->pick_stage == STAGE_QUIETS) {
      if (m == st->killers[0] || m == st->killers[1] || m == st->counter_moves[0] ||
          m == st->counter_moves[1])
        continue;
    } else if (st->pick_stage == STAGE_KILLERS) {
      if (board.squares[move_to(m)] != EMPTY || !is_pseudo_legal<Us>(m)) continue;
    }
    return m;
  }
}

Move next_move_any() {
  return current_state->side_to_move == WHITE ? next_move<WHITE>() : next_move<BLACK>();
}

template void fill_pick_stage<WHITE>();
template void fill_pick_stage<BLACK>();
template Move next_move<WHITE>();
template Move next_move<BLACK>();
