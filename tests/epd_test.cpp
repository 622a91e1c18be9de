// The "epd" timing command: its messages for a missing or empty file, one line per position in
// the documented format, the depth guard, and a working engine afterwards, in one process and
// in four.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "board/build_config.h"
#include "tests/engine_process.h"
#include "tests/smp_process.h"

namespace {

constexpr int kReplyMs = 60000;

struct Engine {
  smp_test::TempDirectory directory;
  std::unique_ptr<EngineProcess> process;

  // The engine in a fresh working directory holding op.epd with `text` (no file when null).
  Engine(const char* epd_text, int threads) {
    if (epd_text != nullptr) directory.write("op.epd", epd_text);
    process =
        std::make_unique<EngineProcess>("/bin/sh", smp_test::in_directory_args(directory.path()));
    process->send("setoption name Threads value " + std::to_string(threads));
  }

  // Every line up to "readyok", which is asked for after `command`; the banner and the lines
  // "Error" of failed child starts are left out.
  std::vector<std::string> reply_to(const std::string& command) {
    process->send(command);
    process->send("isready");
    EngineProcess::Lines got = process->read_until("readyok", kReplyMs);
    EXPECT_TRUE(got.found) << command;
    std::vector<std::string> lines;
    for (const std::string& line : got.lines)
      if (line != "readyok" && line.rfind("Morv", 0) != 0 && line.rfind("Error", 0) != 0)
        lines.push_back(line);
    return lines;
  }

  bool plays() {
    process->send("position startpos");
    process->send("go depth 5");
    return process->read_until("bestmove", kReplyMs).found;
  }
};

const char* kThreePositions =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4; id \"start\";\n"
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5;\n"
    "8/8/8/4k3/8/8/4P3/4K3 w - -\n";

class EpdCommand : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if constexpr (kRevision29) GTEST_SKIP() << "2.9 alpha has no \"epd\" command";
  }
};

TEST_P(EpdCommand, MissingAndEmptyFiles) {
  {
    Engine engine(nullptr, GetParam());
    EXPECT_EQ(engine.reply_to("epd 2"), std::vector<std::string>{"File not found"});
    EXPECT_TRUE(engine.plays());
  }
  {
    Engine engine("", GetParam());
    EXPECT_EQ(engine.reply_to("epd 2"), std::vector<std::string>{"Empty file"});
    EXPECT_TRUE(engine.plays());
  }
}

TEST_P(EpdCommand, OneLinePerPositionThenPlaysOn) {
  Engine engine(kThreePositions, GetParam());
  const std::vector<std::string> lines = engine.reply_to("epd 1");
  static const std::regex format("Position ([0-9]+): ([0-9]+) \\[([0-9]+), ([0-9]+)\\]");
  ASSERT_EQ(lines.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, format)) << lines[i];
    EXPECT_EQ(m[1], std::to_string(i + 1));
  }
  // The "info" and "bestmove" output is back for the next search.
  engine.process->send("position startpos");
  engine.process->send("go depth 5");
  const EngineProcess::Lines search = engine.process->read_until("bestmove", kReplyMs);
  ASSERT_TRUE(search.found);
  EXPECT_GT(search.lines.size(), 1u);
}

TEST_P(EpdCommand, LinesTheSetUpRefusesAreSkipped) {
  Engine engine("not a position\n8/8/8/4k3/8/8/4P3/4K3 w - -\n", GetParam());
  const std::vector<std::string> lines = engine.reply_to("epd 2");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Position 1: ", 0), 0u) << lines[0];
}

TEST_P(EpdCommand, DepthGuardPrintsNothingAndLeavesTheEngineReady) {
  // A stalemate searches instantly at every depth, so "epd 64" runs into the guard at once.
  // The largest depth must not overflow into a small one.
  for (const char* command : {"epd 64", "epd 2147483647"}) {
    Engine engine("7k/5Q2/6K1/8/8/8/8/8 b - -\n", GetParam());
    EXPECT_EQ(engine.reply_to(command), std::vector<std::string>{}) << command;
    EXPECT_TRUE(engine.plays()) << command;
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, EpdCommand, testing::Values(1, 4),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Threads" + std::to_string(info.param);
                         });

}  // namespace
