// perft DEPTH "FEN": the leaf count of the legal move tree below the position, one line per
// root move ("e2e4: 20") and a last line "nodes N". Without a FEN it reads one FEN per line
// from standard input and prints one line "nodes N" for each, so that suites run in one
// process. The walk uses the engine's own evaluation, generators and legality filter. The time
// and the speed go to standard error.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/tables.h"
#include "control/position_command.h"
#include "control/process_state.h"
#include "platform/cpu.h"
#include "platform/process.h"
#include "search/ordering_tables.h"
#include "tools/perft_walk.h"

namespace {

constexpr int MAX_PERFT_DEPTH = 20;
constexpr int LINE_SIZE = 4096;

using Clock = std::chrono::steady_clock;

void report_speed(u64 leaves, Clock::time_point start) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::fprintf(stderr, "time %.3f s, %.0f nodes/s\n", seconds,
               seconds > 0 ? double(leaves) / seconds : 0.0);
}

bool set_up(const char* fen) {
  const char* reason = nullptr;
  if (set_position_fen(fen, &reason)) return true;
  std::printf("error: position refused: %s\n", reason ? reason : "bad FEN");
  return false;
}

int divide(int depth, const char* fen) {
  if (!set_up(fen)) return 1;
  const Clock::time_point start = Clock::now();
  static PerftDivideLine lines[PERFT_MOVES_MAX];
  const int n = perft_divide(depth, lines);
  u64 total = 0;
  char text[8];
  for (int i = 0; i < n; ++i) {
    move_to_text(lines[i].move, text);
    std::printf("%s: %" PRIu64 "\n", text, lines[i].nodes);
    total += lines[i].nodes;
  }
  std::printf("nodes %" PRIu64 "\n", total);
  report_speed(total, start);
  return 0;
}

int from_input(int depth) {
  static char line[LINE_SIZE];
  const Clock::time_point start = Clock::now();
  u64 leaves = 0;
  while (std::fgets(line, sizeof line, stdin)) {
    const std::size_t length = std::strlen(line);
    if (length + 1 == sizeof line && line[length - 1] != '\n') {
      // A line longer than the buffer is not a FEN: drop the rest of it.
      int c;
      while ((c = std::getchar()) != EOF && c != '\n') {
      }
      std::printf("error: line too long\n");
      continue;
    }
    char* end = std::strpbrk(line, ";\r\n");  // EPD operations and the line end are not FEN
    if (end) *end = 0;
    if (line[std::strspn(line, " \t")] == 0) continue;
    if (!set_up(line)) continue;
    const u64 n = perft_any(depth);
    leaves += n;
    std::printf("nodes %" PRIu64 "\n", n);
    std::fflush(stdout);
  }
  report_speed(leaves, start);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  const long depth = argc >= 2 ? std::strtol(argv[1], &end, 10) : 0;
  if (argc < 2 || argc > 3 || end == argv[1] || *end != 0 || depth < 1 || depth > MAX_PERFT_DEPTH) {
    std::fprintf(stderr, "usage: perft DEPTH [\"FEN\"]   (DEPTH 1 to %d)\n", MAX_PERFT_DEPTH);
    return 2;
  }
  require_build_cpu_features();
  detect_cpu_features();
  process_index = 0;
  own_process_id = current_process_id();
  instance_id = own_process_id;
  init_tables();
  reset_ordering_tables();
  return argc == 3 ? divide(int(depth), argv[2]) : from_input(int(depth));
}
