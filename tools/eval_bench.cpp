// Evaluations per second on a fixed set of positions, for both population-count variants:
// once with the pawn hash warm (the usual case in a search) and once with a pawn-hash miss on
// every call. Usage: eval_bench [repetitions per position, default 200000]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "board/position.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "platform/cpu.h"

namespace {

// Each string has to be accepted by set_position_fen, since a refusal ends the program with status
// 1. The reported speed is one average over the whole list, so it is comparable only between runs
// with the same strings.
const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 8",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1Q3/PPP2PPP/R4RK1 b - - 3 12",
    "2r2rk1/pp1bqppp/3p1n2/2pPp3/2P1P3/2N2N2/PP2QPPP/R4RK1 w - - 0 15",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "3r1rk1/p4ppp/1p2p3/2q5/2P5/P3Q3/1P3PPP/3RR1K1 w - - 0 22",
    "8/5pk1/6p1/1p5p/1P1P3P/6P1/5PK1/8 b - - 0 40",
    "6k1/5p2/6p1/8/7p/8/6PP/6K1 w - - 0 45",
    "8/8/4k3/8/2p5/2P5/3K4/8 w - - 0 50",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
};
constexpr int POSITION_COUNT = sizeof POSITIONS / sizeof POSITIONS[0];

// HW picks the evaluate_position variant at compile time, so no choice between variants is made
// inside the timed loop. The tables must be initialised before the call.
template <bool HW>
double evaluations_per_second(int repetitions, bool pawn_miss) {
  // The clock also covers setting up each position: 12 set-ups against 2,400,000 evaluations at
  // the default, but a visible share when repetitions is very small.
  const auto start = std::chrono::steady_clock::now();
  long long sum = 0;
  for (int p = 0; p < POSITION_COUNT; ++p) {
    if (!set_position_fen(POSITIONS[p])) {
      std::fprintf(stderr, "refused: %s\n", POSITIONS[p]);
      std::exit(1);
    }
    // Both pointers are taken after the set-up and stay right for the whole inner loop, because no
    // move is made and the pawn key does not change.
    StateRecord* st = current_state;
    PawnEntry* slot = pawn_hash_slot(st->pawn_key);
    for (int i = 0; i < repetitions; ++i) {
      // Without this reset, repeated calls could be answered from the evaluation already kept in
      // the state record.
      st->eval_key = 0;
      if (pawn_miss) slot->key = 0;
      evaluate_position<HW>();
      sum += st->eval;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (sum == 42) std::printf(" ");  // keeps the loop from being optimised away
  // The cast comes first so that the product is a double: 200,000,000 repetitions times 12
  // positions is 2.4 billion, too large for a 32-bit int.
  return double(repetitions) * POSITION_COUNT / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number becomes 0 in atoi and so ends in the usage message.
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 200000;
  if (repetitions <= 0) {
    std::fprintf(stderr, "usage: eval_bench [repetitions per position]\n");
    return 1;
  }
  detect_cpu_features();
  init_tables();
  std::printf("positions %d, repetitions %d\n", POSITION_COUNT, repetitions);
  std::printf("software popcount, pawn hash warm: %.0f evals/s\n",
              evaluations_per_second<false>(repetitions, false));
  std::printf("software popcount, pawn hash miss: %.0f evals/s\n",
              evaluations_per_second<false>(repetitions, true));
  // Has to follow detect_cpu_features. The popcnt instruction faults on a processor that lacks it,
  // so there only the two software lines are printed.
  if (cpu_has_popcnt) {
    std::printf("hardware popcount, pawn hash warm: %.0f evals/s\n",
                evaluations_per_second<true>(repetitions, false));
    std::printf("hardware popcount, pawn hash miss: %.0f evals/s\n",
                evaluations_per_second<true>(repetitions, true));
  }
  return 0;
}
