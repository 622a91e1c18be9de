// The search signature: a fixed list of positions, each searched to a fixed depth after one new
// game, in this process alone. It prints the total node count, which must be the same on every
// run and in every build of a revision, and the speed.
//
//   bench [depth]      depth in plies, default 11
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/position.h"
#include "control/new_game.h"
#include "control/position_command.h"
#include "control/search_control.h"
#include "control/uci.h"
#include "platform/clock.h"
#include "search/driver.h"
#include "tools/bench_positions.h"
#include "tools/lone_process.h"

namespace {

constexpr int DEFAULT_DEPTH = 11;

constexpr const auto& POSITIONS = BENCH_POSITIONS;
constexpr int POSITION_COUNT = BENCH_POSITION_COUNT;

}  // namespace

int main(int argc, char** argv) {
  int depth = argc > 1 ? std::atoi(argv[1]) : DEFAULT_DEPTH;
  if (depth < 1) depth = 1;
  if (depth > 62) depth = 62;

  start_lone_main_process();
  new_game(1);
  info_output = 0;    // no "info" or "bestmove" lines
  input_polling = 0;  // standard input is not a command channel here

  for (int i = 0; i < POSITION_COUNT; ++i) {
    FenSetup setup;
    const char* reason = nullptr;
    if (!parse_fen(POSITIONS[i], &setup, &reason)) {
      std::fprintf(stderr, "bench position %d refused: %s\n", i + 1, reason ? reason : "?");
      return 1;
    }
  }

  u64 total_nodes = 0;
  const u64 start = tick_ms();
  for (int i = 0; i < POSITION_COUNT; ++i) {
    std::snprintf(command_line, COMMAND_LINE_SIZE, "position fen %s", POSITIONS[i]);
    uci_position();
    std::snprintf(command_line, COMMAND_LINE_SIZE, "go depth %d", depth);
    uci_go();
    total_nodes += nodes;
    std::fprintf(stderr, "position %2d: %12" PRIu64 " nodes  bestmove %s\n", i + 1, nodes, [] {
      static char text[8];
      move_to_text(root_best_move, text);
      return text;
    }());
  }
  const u64 elapsed = tick_ms() - start;
  const u64 nps = elapsed > 0 ? total_nodes * 1000 / elapsed : 0;
  std::printf("positions %d\ndepth %d\nnodes %" PRIu64 "\ntime %" PRIu64 " ms\nnps %" PRIu64 "\n",
              POSITION_COUNT, depth, total_nodes, elapsed, nps);
  return 0;
}
