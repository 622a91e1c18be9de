// Tree-search micro-benchmark: the searches called directly, without the driver, its root loop
// and its output. Each position is searched after a new game with full-window PV searches at
// depths 2, 4, ... up to the given depth, and then with zero-window searches around the result;
// the tool prints the nodes of each position, the total (a signature that must not change
// between runs and builds) and nodes per second.
//
//   search_bench [depth in half plies, default 20]
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "board/position.h"
#include "control/new_game.h"
#include "control/search_control.h"
#include "platform/clock.h"
#include "search/search.h"
#include "tools/lone_process.h"

namespace {

constexpr int DEFAULT_DEPTH = 20;

// Openings, tactical middlegames and endgames, both sides to move.
constexpr const char* POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkbnr/ppp2ppp/4p3/3pP3/3P4/8/PPP2PPP/RNBQKBNR b KQkq - 0 3",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/2P2N1P/PPB2PP1/RNBQR1K1 w - - 1 12",
    "8/5pk1/6p1/7p/2r4P/6P1/5PK1/R7 w - - 0 40",
    "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1",
    "8/8/1p1k4/p1pP4/P1P5/1P1K4/8/8 w - - 0 1",
    "3r2k1/1p3ppp/p1p5/8/1P2r3/P3PqP1/5P1P/R2QR1K1 w - - 0 25",
};

template <int Us>
int search_position(int depth) {
  int score = 0;
  for (int d = 2; d <= depth; d += 2) score = search_pv<Us>(-MATE_SCORE, MATE_SCORE, d, 0);
  constexpr SearchFlags flags = FLAG_PROBE_HASH | FLAG_CHECK_DRAWS | FLAG_EVALUATE;
  for (int margin : {-40, 40}) search_scout<Us>(score + margin, depth, flags);
  return score;
}

}  // namespace

int main(int argc, char** argv) {
  int depth = argc > 1 ? std::atoi(argv[1]) : DEFAULT_DEPTH;
  if (depth < 2) depth = 2;
  if (depth > 40) depth = 40;

  start_lone_main_process();
  info_output = 0;
  input_polling = 0;

  u64 total = 0;
  const u64 start = tick_ms();
  for (const char* fen : POSITIONS) {
    new_game(1);
    info_output = 0;
    input_polling = 0;
    if (!set_position_fen(fen)) {
      std::fprintf(stderr, "refused: %s\n", fen);
      return 1;
    }
    nodes = nodes_synced = nodes_at_poll = 0;
    const int score = current_state->side_to_move == WHITE ? search_position<WHITE>(depth)
                                                           : search_position<BLACK>(depth);
    total += nodes;
    std::fprintf(stderr, "%12" PRIu64 " nodes  score %6d  %s\n", nodes, score, fen);
  }
  const u64 elapsed = tick_ms() - start;
  std::printf("depth %d\nnodes %" PRIu64 "\ntime %" PRIu64 " ms\nnps %" PRIu64 "\n", depth, total,
              elapsed, elapsed > 0 ? total * 1000 / elapsed : 0);
  return 0;
}
