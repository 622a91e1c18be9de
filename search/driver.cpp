// The iterative-deepening driver of both revisions. A search leaves it by one of five exits: no
// legal move, forced move, instant move, abort by a poll, end of the iterations. Every exit
// clears search_running (and, in the process group, the own busy flag) through end_search; every
// exit but the silent end of an unlimited search prints "bestmove" (the null move "0000" for a
// root without legal moves).
#include "search/driver.h"

#include <cstring>

#include "board/make_move.h"
#include "board/position.h"
#include "control/options.h"
#include "control/output.h"
#include "control/position_command.h"
#include "control/process_state.h"
#include "control/search_control.h"
#include "eval/evaluate.h"
#include "platform/atomics.h"
#include "search/hash.h"
#include "search/move_tests.h"
#include "search/root.h"
#include "search/root_steps.h"
#include "search/search.h"
#include "search/shared_block.h"
#include "search/split_point.h"

IterationFlags iteration_flags;
IterationFlags iteration_flags_snapshot;

i32 previous_score = 0;
i32 last_root_score = 0;
i32 last_exact_score = 0;
i32 last_depth = MAX_DEPTH_LIMIT;
i64 iteration_elapsed = 0;
u64 nodes_per_ms = 0;
i32 instant_move_count = 0;
u32 root_best_move = 0;
i32 root_best_score = 0;
i32 root_without_moves = 0;

std::jmp_buf search_abort_point;

void reset_driver_state() {
  iteration_flags = IterationFlags{};
  iteration_flags_snapshot = IterationFlags{};
  previous_score = 0;
  last_root_score = 0;
  last_exact_score = 0;
  last_depth = MAX_DEPTH_LIMIT;
  iteration_elapsed = 0;
  nodes_per_ms = 0;
  instant_move_count = 0;
  root_best_move = 0;
  root_best_score = 0;
  root_without_moves = 0;
}

namespace {

constexpr int FULL_WINDOW = MATE_SCORE;
constexpr int ASPIRATION_MIN_PLIES = 7;
constexpr int ASPIRATION_DELTA = 8;
constexpr int ASPIRATION_GIVE_UP = 512;

// An unlimited search ("infinite", "ponder", no limit, or a depth of 63 or more) answers only
// when told: its "bestmove" waits for "stop" or "ponderhit".
bool answer_waits_for_stop() { return no_time_limit == 1 && max_depth >= MAX_DEPTH_LIMIT; }

void end_search() {
  search_running = 0;
  if constexpr (!kRevision29) atomic_exchange(&process_slot(process_index).busy, 0);
}

// The root as an abort puts it back. The process group keeps it in the snapshot of split point 0,
// which a child also loads before it joins; the single-process revision keeps copies.
Board root_board_copy;
StateRecord root_record_copy;
i32 root_key_history_index;

void keep_root_for_abort() {
  if constexpr (kRevision29) {
    root_board_copy = board;
    root_record_copy = state_stack[0];
    root_key_history_index = key_history_index;
  } else {
    save_position_snapshot(&process_slot(process_index).split_points[0].snapshot);
  }
}

void restore_root_after_abort() {
  current_state = state_stack;
  if constexpr (kRevision29) {
    board = root_board_copy;
    state_stack[0] = root_record_copy;
    key_history_index = root_key_history_index;
  } else {
    load_position_snapshot(&process_slot(process_index).split_points[0].snapshot, 0);
    release_split_points_from(0);
  }
}

// Elapsed time of this search, never below the floor the instant-move estimate set.
i64 elapsed_since_start(i64 floor) {
  const i64 e = i64(tick_ms() - start_time);
  return e > floor ? e : floor;
}

// The bookkeeping of an iteration end (and of an aspiration fail-high): speed and time for the
// time policy and for the next search's instant-move test.
void record_progress(i64 floor) {
  const i64 e = elapsed_since_start(floor);
  instant_move_count = 0;
  iteration_elapsed = e;
  nodes_per_ms = nodes / u64(e > 1 ? e : 1);
}

// The refusals of an instant move that leave the search to go on: a move straight back to where
// the own last move came from, and a move into the fifty-move limit or into a repetition.
template <int Us>
bool instant_move_refused(u32 m, int score) {
  const StateRecord* root = state_stack;
  const int from = move_from(m), to = move_to(m);
  if (score > 0 && root->fifty_counter >= 2 && move_kind(m) == 0 && board.squares[to] == EMPTY &&
      previous_own_move == u32((to << 6) | from))
    return true;
  make_move<Us>(m);
  const StateRecord* st = current_state;
  bool refused = st->fifty_counter >= 100;
  const int limit = st->fifty_counter < key_history_index ? st->fifty_counter : key_history_index;
  for (int i = 4; !refused && i <= limit; i += 2)
    if (key_history[key_history_index - i] == st->key) refused = true;
  unmake_move<Us>(m);
  return refused;
}

}  // namespace

template <int Us>
void iterative_deepening() {
  // 1. to 3. A new generation, fresh counters (the process group also has a synchronised count
  // and a shared total), the root at ply 0.
  hash_date = u16(hash_date + 1);
  if constexpr (!kRevision29) nodes_synced = 0;
  nodes_at_poll = 0;
  nodes = 0;
  if constexpr (!kRevision29)
    if (is_main_process()) atomic_store(&shared_block->total_nodes, 0);
  if (current_state != state_stack) state_stack[0] = *current_state;
  current_state = state_stack;
  evaluate_position();

  // 4. The process group keeps the root before the list is built: a child loads it from there
  // before it joins a split point.
  if constexpr (!kRevision29) keep_root_for_abort();

  // 5. to 7.
  build_root_moves<Us>();
  if (multipv > 1) {
    std::memset(multipv_list, 0, sizeof(multipv_list));
    for (int i = 0; i < ROOT_MOVES_SIZE && root_list_move(i) != 0; ++i)
      multipv_list[i] = root_list_move(i);
  }
  root_best_move = first_root_move();
  root_without_moves = root_best_move == 0;
  if (root_without_moves) {
    // Exit: no legal move. The controller still gets its "bestmove", the null move: at once, or
    // at the "stop" or "ponderhit" an unlimited search waits for.
    end_search();
    if (!answer_waits_for_stop()) print_null_bestmove();
    return;
  }

  // 8. The polls jump back here to end the search; the root is put back as it was.
  if constexpr (kRevision29) keep_root_for_abort();
  if (setjmp(search_abort_point) != 0) {
    // Exit: abort by a poll.
    restore_root_after_abort();
    end_search();
    print_bestmove();
    return;
  }

  // 9. A single legal move under a time limit is played after a short search for its line.
  if (no_time_limit == 0 && root_has_single_move()) {
    const int r = search_root<Us>(-FULL_WINDOW, FULL_WINDOW, 4);
    last_depth = MAX_DEPTH_LIMIT;
    print_pv_info(6, -FULL_WINDOW, FULL_WINDOW, r);
    // Exit: forced move.
    print_bestmove();
    end_search();
    return;
  }

  // 10.
  previous_score = -FULL_WINDOW;
  iteration_flags = IterationFlags{};
  iteration_flags_snapshot = IterationFlags{};

  // 11. to 17. A trusted PV-hash result sets the start and may be played at once. The
  // single-process revision dates the entry whether it is usable or not.
  int start_depth = 2;
  i64 elapsed_floor = 0;
  PvHashEntry* hit = pv_hash_find(state_stack[0].key);
  // The entry is shared memory another process may rewrite: read it once.
  PvHashEntry entry{};
  if (hit != nullptr) {
    if constexpr (kRevision29) hit->date = hash_date;
    std::memcpy(&entry, hit, sizeof(entry));
  }
  const bool usable = hit != nullptr && entry.move != 0 && is_pseudo_legal<Us>(entry.move) &&
                      entry.move == root_best_move && entry.depth > 0 && multipv == 1;
  if (!usable) {
    iteration_elapsed = 0;
  } else {
    const int d = entry.depth, s = entry.score, g = entry.singular_margin;
    const int sd = entry.singular_depth;
    root_best_score = s;
    previous_score = s;
    if (option_pv_hash == 1) {
      print_pv_info(d / 2, -FULL_WINDOW, FULL_WINDOW, s);
      start_depth = (d + 2) & ~1;
    }
    if (d >= last_depth - 8 && last_root_score >= last_exact_score && s >= last_exact_score &&
        iteration_elapsed != 0 && nodes_per_ms != 0) {
      // 14. A clearly singular move needs a smaller part of the budget.
      i64 budget = soft_limit;
      if (sd >= d - (d / 2 < 12 ? d / 2 : 12) && g <= s - 8) {
        iteration_flags_snapshot.unchallenged = 1;
        iteration_flags_snapshot.singular_level = 1;
        budget = soft_limit * 30 / 100;
        if (g <= s - 16) {
          iteration_flags_snapshot.singular_level = 2;
          budget = soft_limit * 20 / 100;
        }
      }
      // 15. What the stored effort would cost at the last measured speed; the product wraps
      // as a 32-bit value.
      const i32 scaled_effort = i32(u32(entry.effort) * 1024u);
      i64 t = i64(scaled_effort) / i64(nodes_per_ms);
      if (t > iteration_elapsed) t = iteration_elapsed;
      if (t < 0) t = 0;
      iteration_elapsed = t;
      elapsed_floor = t;
      // 16. and 17.
      if (t >= budget && no_time_limit == 0) {
        ++instant_move_count;
        if (t > 0 && instant_move_count > 2) {
          // Three in a row: search this one properly.
          nodes_per_ms = 0;
          elapsed_floor = 0;
          iteration_elapsed = 0;
        } else {
          if (t == 0) instant_move_count = 0;
          if (!instant_move_refused<Us>(root_best_move, s)) {
            last_depth = d;
            iteration_elapsed = t;
            last_exact_score = s;
            last_root_score = s;
            // Exit: instant move.
            print_bestmove();
            end_search();
            return;
          }
        }
      }
    } else {
      iteration_elapsed = 0;
    }
  }

  // 18. to 22. The iterations.
  for (int depth = start_depth; depth < max_depth; depth += 2) {
    clear_plies_above_root();
    iteration_flags.unchallenged = 1;
    iteration_flags.best_changed = 0;
    iteration_flags.singular_level = 0;
    iteration_flags.first_failed_low = 0;
    iteration_flags.aspiration_failed_high = 0;

    int r;
    if (multipv > 1) {
      r = search_root_multipv<Us>(depth);
    } else {
      bool exact = false;
      if (depth / 2 >= ASPIRATION_MIN_PLIES && option_aspiration == 1) {
        int delta = ASPIRATION_DELTA;
        int alpha = previous_score - ASPIRATION_DELTA;
        int beta = previous_score + ASPIRATION_DELTA;
        while (true) {
          r = search_root<Us>(alpha, beta, depth);
          if (r <= alpha) {
            alpha -= delta;
            iteration_flags.first_failed_low = 1;
            iteration_flags.aspiration_failed_high = 0;
            last_root_score = r;
            delta *= 2;
          } else if (r < beta) {
            last_exact_score = r;
            last_root_score = r;
            exact = true;
          } else {
            // A fail high counts as progress: the next attempt runs one iteration deeper.
            iteration_flags.aspiration_failed_high = 1;
            iteration_flags.unchallenged = 1;
            iteration_flags.first_failed_low = 0;
            if (iteration_flags.singular_level < 1) iteration_flags.singular_level = 1;
            iteration_flags.best_changed = 0;
            last_depth = depth;
            beta += delta;
            delta *= 2;
            record_progress(elapsed_floor);
            if (depth + 2 < max_depth) depth += 2;
            poll_at_iteration_end();
            clear_plies_above_root();
            last_root_score = r;
          }
          iteration_flags_snapshot = iteration_flags;
          if (exact || delta >= ASPIRATION_GIVE_UP) break;
        }
      }
      // 21. The full window.
      if (!exact) {
        r = search_root<Us>(-FULL_WINDOW, FULL_WINDOW, depth);
        last_root_score = r;
        last_exact_score = r;
      }
    }

    // 22. Iteration end.
    last_depth = depth;
    iteration_flags.score_dropped = r < previous_score - 50;
    iteration_flags_snapshot = iteration_flags;
    previous_score = r;
    record_progress(elapsed_floor);
    poll_at_iteration_end();
  }

  // 23. Exit: end of the iterations. An unlimited search that ran out of depth leaves "bestmove"
  // to "stop" or "ponderhit".
  end_search();
  if (answer_waits_for_stop()) return;
  print_bestmove();
}

void iterative_deepening_for_side_to_move() {
  if (state_stack[0].side_to_move == BLACK)
    iterative_deepening<BLACK>();
  else
    iterative_deepening<WHITE>();
}

template void iterative_deepening<WHITE>();
template void iterative_deepening<BLACK>();
