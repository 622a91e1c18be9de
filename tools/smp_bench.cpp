// Speed of the process group: the bench positions searched to a fixed depth by the built engine
// with Threads 1, 2, 4 and 8, each position after a new game. Prints, per process count, the
// summed node count of all processes, the nodes per second and the time to reach the depth,
// with both ratios against one process.
//
//   smp_bench [depth [engine]]   depth in plies (default 13); engine defaults to the morv
//                                program next to this one
//
// The engine runs behind a shell pipe; its output goes to a temporary file that is read as it
// grows, since "go" must be answered before the next command is sent.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

namespace {

// The positions of the bench tool.
constexpr const char* BENCH_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2",
    "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 1 6",
    "rnbqkbnr/ppp2ppp/4p3/3pP3/3P4/8/PPP2PPP/RNBQKBNR b KQkq - 0 3",
    "rnbqkbnr/pp2pppp/2p5/3pP3/3P4/8/PPP2PPP/RNBQKBNR b KQkq - 0 3",
    "r2q1rk1/pp2ppbp/2np1np1/8/3NP1b1/2N1BP2/PPPQ2PP/R3KB1R w KQ - 1 9",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/2P2N1P/PPB2PP1/RNBQR1K1 w - - 1 12",
    "8/8/4k3/8/2R5/4K3/4P3/3r4 w - - 0 1",
    "8/5pk1/6p1/7p/2r4P/6P1/5PK1/R7 w - - 0 40",
    "8/8/8/3k4/8/8/3PK3/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1",
    "2r3k1/pp3ppp/4p3/3n4/3P4/P4N2/1P3PPP/2R3K1 w - - 0 25",
    "4r1k1/p4ppp/1p6/2pP4/2P5/1P4P1/P4P1P/4R1K1 w - - 0 30",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/3P4/2P1PN2/PP3PPP/RNBQKB1R w KQkq - 0 5",
    "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq d3 0 3",
    "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
    "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1",
    "8/8/1p1k4/p1pP4/P1P5/1P1K4/8/8 w - - 0 1",
    "3r2k1/1p3ppp/p1p5/8/1P2r3/P3PqP1/5P1P/R2QR1K1 w - - 0 25",
    "2kr3r/ppp2ppp/2n5/2b1p3/4P1b1/2NP1N2/PPP2PPP/R1B1KB1R w KQ - 2 9",
    "8/3k4/8/8/8/8/4KQ2/8 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 1 7",
    "rnbqk2r/ppp1bppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR w KQkq - 4 5",
};
constexpr int POSITION_COUNT = sizeof(BENCH_POSITIONS) / sizeof(BENCH_POSITIONS[0]);

class Engine {
 public:
  explicit Engine(const std::string& program) {
    std::random_device random;
    output_path_ = "/tmp/morv_smp_bench_" + std::to_string(random()) + ".txt";
    const std::string command = "exec '" + program + "' > '" + output_path_ + "'";
    input_ = popen(command.c_str(), "w");
    for (int i = 0; i < 5000 && input_ != nullptr && output_ == nullptr; ++i) {
      output_ = std::fopen(output_path_.c_str(), "r");
      if (output_ == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~Engine() {
    if (input_ != nullptr) {
      send("quit");
      pclose(input_);
    }
    if (output_ != nullptr) std::fclose(output_);
    std::remove(output_path_.c_str());
  }
  bool started() const { return input_ != nullptr && output_ != nullptr; }

  void send(const std::string& line) {
    std::fputs((line + "\n").c_str(), input_);
    std::fflush(input_);
  }

  // Reads lines until one begins with `prefix`; returns the last line that began with `keep`
  // (empty when none did).
  std::string wait_for(const char* prefix, const char* keep = nullptr) {
    std::string kept;
    for (;;) {
      const std::string line = next_line();
      if (keep != nullptr && line.rfind(keep, 0) == 0) kept = line;
      if (line.rfind(prefix, 0) == 0) return keep != nullptr ? kept : line;
    }
  }

 private:
  std::string next_line() {
    char chunk[4096];
    for (;;) {
      const std::size_t feed = pending_.find('\n');
      if (feed != std::string::npos) {
        std::string line = pending_.substr(0, feed);
        pending_.erase(0, feed + 1);
        return line;
      }
      if (std::fgets(chunk, sizeof chunk, output_) != nullptr) {
        pending_ += chunk;
      } else {
        std::clearerr(output_);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }

  FILE* input_ = nullptr;
  FILE* output_ = nullptr;
  std::string output_path_;
  std::string pending_;
};

struct Result {
  double seconds = 0;
  unsigned long long nodes = 0;
};

Result run(const std::string& program, int threads, int depth) {
  Result result;
  Engine engine(program);
  if (!engine.started()) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    std::exit(1);
  }
  engine.send("setoption name Threads value " + std::to_string(threads));
  engine.send("isready");
  engine.wait_for("readyok");
  // The children build their own tables after they start; give them the time before measuring.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  for (int i = 0; i < POSITION_COUNT; ++i) {
    engine.send("ucinewgame");
    engine.send(std::string("position fen ") + BENCH_POSITIONS[i]);
    engine.send("isready");
    engine.wait_for("readyok");
    const auto start = std::chrono::steady_clock::now();
    engine.send("go depth " + std::to_string(depth));
    const std::string nodes_line = engine.wait_for("bestmove", "info nodes ");
    result.seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.nodes += std::strtoull(nodes_line.c_str() + std::strlen("info nodes "), nullptr, 10);
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const int depth = argc > 1 ? std::atoi(argv[1]) : 13;
  std::string program;
  if (argc > 2) {
    program = argv[2];
  } else {
    program = argv[0];
    const std::size_t slash = program.rfind('/');
    program = (slash == std::string::npos ? std::string(".") : program.substr(0, slash)) + "/morv";
  }
  std::printf("%d positions, depth %d\n", POSITION_COUNT, depth);
  std::printf("threads  time (s)      nodes         nps   time ratio  nps ratio\n");
  Result one;
  for (int threads : {1, 2, 4, 8}) {
    const Result r = run(program, threads, depth);
    if (threads == 1) one = r;
    const double nps = r.seconds > 0 ? double(r.nodes) / r.seconds : 0;
    const double nps_one = one.seconds > 0 ? double(one.nodes) / one.seconds : 0;
    std::printf("%7d %9.2f %10llu %11.0f %11.2f %10.2f\n", threads, r.seconds, r.nodes, nps,
                r.seconds > 0 ? one.seconds / r.seconds : 0, nps_one > 0 ? nps / nps_one : 0);
    std::fflush(stdout);
  }
  return 0;
}
