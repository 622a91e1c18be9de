// The move-excluding searches of the singular tests in the single-process revision: the current
// node again, without one move, against a bound a little below that move's score. A result
// below the bound says that no other move comes near it. They work in the caller's record
// (whose move list and picker state they overwrite), neither probe nor store the hash tables,
// and leave the killers, counter moves and history alone.
#include "board/make_move.h"
#include "board/movegen.h"
#include "search/move_tests.h"
#include "single_process/move_picker_single.h"
#include "search/search_internal.h"

namespace {

inline bool exclusion_entry_tests(int bound, SearchFlags flags, int* result) {
  return (flags & FLAG_CHECK_DRAWS) && zero_window_entry_tests(bound, current_ply(), result);
}

// The child search of a move: zero window at the searched depth, and at the full depth again
// (without shortcuts) when a reduced search reaches the bound.
template <int Us>
inline int search_child(u32 m, int bound, int searched, int full, int extension) {
  constexpr int Them = Us ^ 1;
  make_move<Us>(m);
  int score = -search_scout<Them>(1 - bound, searched, child_flags(extension));
  if (searched < full && score >= bound)
    score = -search_scout<Them>(1 - bound, full, research_flags(extension));
  unmake_move<Us>(m);
  return score;
}

}  // namespace

template <int Us>
int search_in_check_excluding(int bound, int depth, SearchFlags flags) {
  StateRecord* const st = current_state;
  int result;

  // 1. A quiescence node.
  if (depth <= 1) return search_quiescence_in_check<Us>(bound - 1, bound, 1, flags);

  // 2. Entry tests.
  if (exclusion_entry_tests(bound, flags, &result)) return result;

  // 3. The excluded move; capture_targets stays as the caller has it (all squares).
  const u32 excluded = flags_move(flags);
  int n = 0;

  // 4. Evasions.
  MoveListEntry* const list = st->move_list;
  if (generate_evasions<Us>(list) == list) return bound - 1;

  // 5. The other evasions in order; the first that reaches the bound answers the test.
  score_quiet_moves(list);
  st->list_cursor = 0;
  const u32 reversal = bound > 0 ? reversal_move(true) : 0;
  const int late_move_limit = depth * depth / 6 + 3;
  while (const Move m = pick_from_list()) {
    if (m == excluded || !move_is_legal<Us>(m)) continue;
    ++n;
    if (m == reversal) continue;
    const bool check = move_gives_check<Us>(m);
    const int e = check ? check_extension(depth) : passed_pawn_push_extension<Us>(m, depth, 0);
    const int full = depth - 2 + e;
    int searched = full;
    if (is_quiet(m)) {
      // Late quiet evasions that do not check, and those whose learned gain cannot reach the
      // bound at a shallow depth, are dropped; the others are reduced from depth 6.
      if (!check && n > late_move_limit) continue;
      const int v = st->eval + gain_table[board.squares[move_from(m)]][m & 0xfff] + 10;
      if (v < bound && depth <= 3) continue;
      if (depth >= 6 && n > 3) searched = full - floor_log2(n) > 3 ? full - floor_log2(n) : 3;
    }
    const int score = search_child<Us>(m, bound, searched, full, e);
    if (score >= bound) return score;
  }

  // 6. No other move reaches the bound.
  return bound - 1;
}

template <int Us>
int search_excluding(int bound, int depth, SearchFlags flags) {
  constexpr int Them = Us ^ 1;
  StateRecord* const st = current_state;
  const int beta = bound;
  int result;

  // 1. Input and hard-time poll (may long-jump).
  poll_input_every_interval();

  // 2. A quiescence node (the excluded move is not excluded there).
  if (depth <= 1) return search_quiescence<Us>(beta - 1, beta, 1, flags);

  // 3. Entry tests.
  if (exclusion_entry_tests(beta, flags, &result)) return result;

  // 4. Picker set-up (no hash move) and the reversal move.
  start_picker(st, STAGE_START, 0);
  load_counter_moves(st);
  const u32 excluded = flags_move(flags);
  int n = 0;
  const u32 reversal = beta > 0 ? reversal_move(true) : 0;

  // 5. Futility mode: captures of the targets and quiet checks only.
  const int eval = st->eval;
  const int f1 = eval + 8 * depth + 32 * (depth > 7 ? depth - 7 : 0) + 70;
  if (f1 < beta && depth <= 19) {
    st->pick_stage = STAGE_TACTICAL_START;
    st->capture_targets = board.piece_bitboards[Them];
    if (eval + 32 * depth + 200 < beta)
      st->capture_targets &= ~board.piece_bitboards[piece_of(WHITE_PAWN, Them)];
  }
  if (depth <= 5) st->pick_flags |= PICK_BAD_CAPTURES_UNSORTED;
  const int late_move_limit = depth * depth / 6 + 3;

  // 6. The move loop.
  while (const Move m = next_move<Us>()) {
    // 6.1 The excluded move, illegal moves, the reversal.
    if (m == excluded || !move_is_legal<Us>(m)) continue;
    ++n;
    if (m == reversal) continue;
    // 6.2 Check: the quiet-check stage hands out checks only.
    const int stage = st->pick_stage;
    const bool check = stage == STAGE_QUIET_CHECKS || move_gives_check<Us>(m);
    // 6.3 Extension.
    const int e = check && see_passes<Us>(m, 0) ? check_extension(depth)
                                                : passed_pawn_push_extension<Us>(m, depth, 0);
    const int full = depth - 2 + e;
    int searched = full;
    if (!is_quiet(m)) {
      // 6.4 Captures and special moves.
      if (stage == STAGE_TACTICAL_CAPTURES && !check && depth <= 9 && !see_passes<Us>(m, -50))
        continue;
      if (stage == STAGE_BAD_CAPTURES && depth <= 5 && !check) continue;
    } else {
      // 6.5 Every quiet move but the killers: an exclusion node has no threat move, so every
      // late one is pruned (and the rest come in list order); reductions from depth 6.
      if (m != st->killers[0] && m != st->killers[1]) {
        if (!check && n > late_move_limit) {
          st->pick_flags &= u8(~PICK_SELECT_BEST);
          continue;
        }
        if (depth >= 6) {
          int r = floor_log2(n);
          if (m == st->counter_moves[0] || m == st->counter_moves[1]) r = r > 1 ? r - 1 : 0;
          if (full - r > 3 && !see_passes<Us>(m, -50)) r += 2;
          if (r == 1 && full - 1 > 3) r = n > 3 ? 2 : 0;
          searched = full - r > 3 ? full - r : 3;
        }
      }
      if (!check) {
        const int g = gain_table[board.squares[move_from(m)]][m & 0xfff];
        if (eval + g + 10 < beta && depth <= 3) continue;
        if (n > 7 && g - 25 * floor_log2(n) + f1 < beta && depth <= 19) continue;
      }
      if (depth <= 9 && has_pieces<Us>() && !see_passes<Us>(m, -50)) continue;
    }
    // 6.6 Search it; the first move that reaches the bound answers the test.
    const int score = search_child<Us>(m, beta, searched, full, e);
    if (score >= beta) return score;
  }

  // 7. No other move reaches the bound.
  return beta - 1;
}

template int search_in_check_excluding<WHITE>(int, int, SearchFlags);
template int search_in_check_excluding<BLACK>(int, int, SearchFlags);
template int search_excluding<WHITE>(int, int, SearchFlags);
template int search_excluding<BLACK>(int, int, SearchFlags);
