#include "control/epd.h"

#include <cinttypes>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "control/search_control.h"
#include "control/uci.h"
#include "eval/evaluate.h"
#include "platform/atomics.h"
#include "platform/clock.h"
#include "search/driver.h"
#include "search/root.h"
#include "search/search.h"
#include "search/shared_block.h"
#include "search/split_point.h"

namespace {

constexpr i64 EPD_TIME_LIMIT_MS = 100000000;  // more than a day: only a depth ends the search

// Iterations at depth 4, 6, 8 ... for the side to move; true when the last one reached twice
// the requested depth, false when the depth guard of 128 half plies ended them first.
template <int Us>
bool search_to_depth(int depth) {
  for (int d = 4; d < 128; d += 2) {
    last_depth = d;
    search_running = 1;
    atomic_exchange(&process_slot(0).busy, 1);
    search_root<Us>(-MATE_SCORE, MATE_SCORE, d);
    if (i64(d) >= 2 * i64(depth)) return true;
  }
  return false;
}

// The clearing half of a search's end: every later "go" and "position" depends on it.
void end_search() {
  atomic_exchange(&process_slot(0).busy, 0);
  search_running = 0;
  current_state = &state_stack[0];
}

// The searches of one position, with the saved point a poll would jump back to in this frame
// alone. False when the depth guard ended them (no line is printed then).
[[gnu::noinline]] bool search_position(int side, int depth) {
  SplitPoint* root_copy = &process_slot(0).split_points[0];
  // The root, to come back to should a poll end the search by a jump.
  save_position_snapshot(&root_copy->snapshot);
  start_time = tick_ms();
  volatile bool reached = true;  // read after a jump back
  if (setjmp(search_abort_point) == 0) {
    reached = side == WHITE ? search_to_depth<WHITE>(depth) : search_to_depth<BLACK>(depth);
  } else {
    current_state = &state_stack[0];
    load_position_snapshot(&root_copy->snapshot, 0);
    release_split_points_from(0);
  }
  end_search();
  return reached;
}

}  // namespace

void run_epd_benchmark(int depth) {
  std::FILE* file = std::fopen("op.epd", "re");
  if (file == nullptr) {
    std::printf("File not found\n");
    return;
  }
  no_time_limit = 1;
  info_output = 0;
  input_polling = 0;
  u64 total_time = 1;
  u64 total_nodes_sum = 0;
  double log_sum = 0;
  int k = 0;
  bool any_line = false;

  while (k < EPD_MAX_POSITIONS && std::fgets(command_line, COMMAND_LINE_SIZE, file) != nullptr) {
    any_line = true;
    if (char* feed = std::strchr(command_line, '\n')) *feed = 0;
    // A line the set-up refuses is no position: skipped and not counted.
    if (!set_position_fen(command_line)) continue;
    evaluate_position();
    const int side = current_state->side_to_move;
    if (side == WHITE)
      build_root_moves<WHITE>();
    else
      build_root_moves<BLACK>();

    no_time_limit = 0;
    soft_limit = hard_limit = EPD_TIME_LIMIT_MS;
    movetime_mode = 1;
    max_depth = 127;
    stop_requested = 0;
    nodes_synced = nodes_at_poll = nodes = 0;
    atomic_store(&shared_block->total_nodes, u64(0));
    ++k;
    if (!search_position(side, depth)) continue;

    const u64 t = tick_ms() - start_time;
    total_time += t;
    total_nodes_sum += atomic_load(&shared_block->total_nodes);
    log_sum += std::log(double(t));  // ln 0 is minus infinity: the mean shows 0 from here on
    std::printf("Position %d: %" PRIu64 " [%.0f, %" PRIu64 "]\n", k, t, std::exp(log_sum / k),
                total_nodes_sum * 1000 / total_time);
  }
  if (!any_line) std::printf("Empty file\n");
  std::fclose(file);
  info_output = 1;
  input_polling = 1;
}
