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

#include "tools/bench_positions.h"

namespace {

constexpr int POSITION_COUNT = BENCH_POSITION_COUNT;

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
