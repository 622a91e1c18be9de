// The engine's search protocol seen from a controller: how "go" in its forms ends (or waits),
// what "stop", "ponderhit" and "isready" do during a search and after it, MultiPV lines, and the
// positions that answer at once or not at all. Each scenario drives the built program over pipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/build_config.h"
#include "engine_process.h"

namespace {

// One step of a scenario.
struct Step {
  enum Kind {
    SEND,    // write `text`
    PART,    // write `text` without a line feed: the start of a line whose rest comes later
    QUIET,   // for `ms`, no "bestmove" may arrive
    EXPECT,  // within `ms`, a line beginning with `text`; no "bestmove" before it unless that
             // is what is expected
  } kind;
  std::string text;
  // Read by QUIET and EXPECT only; SEND and PART leave it at 0 and run_steps ignores it for them.
  int ms = 0;
};

// These four helpers let the scenario table read as a script. The text of a quiet step stays empty
// because the step looks only for "bestmove".
Step send(const std::string& text) { return {Step::SEND, text, 0}; }
Step part(const std::string& text) { return {Step::PART, text, 0}; }
Step quiet(int ms) { return {Step::QUIET, "", ms}; }
Step expect(const std::string& prefix, int ms) { return {Step::EXPECT, prefix, ms}; }

// One row of the table: a script and what its whole output must add up to. Steps judge timing and
// order while the engine runs; the two last fields are checked afterwards against the transcript,
// so they also cover lines no step was waiting for.
struct Scenario {
  const char* name;
  std::vector<Step> steps;
  int bestmoves;                     // "bestmove" lines in the whole run
  std::vector<std::string> allowed;  // the bestmove must be one of these (empty: any)
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Scenario. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// The rook on a1 checks along the first rank and the rook on a2 covers g2 and h2, so the king on
// h1 has no square.
constexpr const char* MATED = "position fen k7/8/8/8/8/8/r7/r6K w - - 0 1";
// The queen on f2 covers g1, g2 and h2 but does not attack h1: no legal move and no check.
constexpr const char* STALEMATE = "position fen k7/8/8/8/8/8/5q2/7K w - - 0 1";
constexpr const char* ONE_MOVE = "position fen k7/8/8/8/8/8/r7/7K w - - 0 1";  // only h1g1
// White has only the king on e1, and from the starting position that king cannot move. So no move
// found for "startpos" can be legal here, which the idle "stop" scenarios rely on.
constexpr const char* BARE_KINGS = "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1";
// The rook on a1 checks; e2e3 is pseudo-legal and unpinned but leaves the check standing.
constexpr const char* E_PAWN_IN_CHECK = "position fen 4k3/8/8/8/8/8/4P3/r3K3 w - - 0 1";
// The same kings and pawn without the rook, so e2e3 is legal. Together with the position above it
// separates "kept because legal" from "dropped because illegal" for one and the same move.
constexpr const char* E_PAWN = "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";

// With a start position of 0, rfind can match only at the beginning, so the rest of a long line is
// not scanned.
bool begins(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// Starts the engine with one process and waits until it is ready.
void start(EngineProcess& engine) {
  // The ASSERT macros return without a value, so this helper has to be void.
  ASSERT_TRUE(engine.started());
  // Sent before "isready", so that the "readyok" awaited below comes after the option and no later
  // step's time limit has to include start-up.
  engine.send("setoption name Threads value 1");
  engine.send("isready");
  ASSERT_TRUE(engine.read_until("readyok", 20000).found);
}

// Runs the steps and returns every line read (the transcript), failing the test on a broken
// expectation.
std::vector<std::string> run_steps(EngineProcess& engine, const std::vector<Step>& steps) {
  std::vector<std::string> transcript;
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::SEND:
        // EXPECT instead of ASSERT: the function returns a value, and after a failure the
        // remaining steps still run and fill the transcript.
        EXPECT_TRUE(engine.send(step.text)) << step.text;
        break;
      case Step::PART:
        // A following SEND completes the line: part("isre") and then send("ady") give the engine
        // one "isready", and "readyok" is due only after the second write.
        EXPECT_TRUE(engine.send_text(step.text)) << step.text;
        break;
      case Step::QUIET:
        for (const std::string& line : engine.read_for(step.ms)) {
          // Lines read while waiting are kept too, so an early "bestmove" fails here and still
          // counts in the total.
          transcript.push_back(line);
          EXPECT_FALSE(begins(line, "bestmove")) << "early: " << line;
        }
        break;
      case Step::EXPECT: {
        // Used only in the failure message, to tell a full wait from one that ended early. The
        // local name hides the function start() inside this case.
        const auto start = std::chrono::steady_clock::now();
        EngineProcess::Lines lines = engine.read_until(step.text, step.ms);
        for (const std::string& line : lines.lines) {
          transcript.push_back(line);
          // The line that matched is the last one read, hence its exemption. When "bestmove"
          // itself is awaited, the check is off altogether.
          if (step.text != "bestmove" && line != lines.lines.back()) {
            EXPECT_FALSE(begins(line, "bestmove")) << "before " << step.text << ": " << line;
          }
        }
        EXPECT_TRUE(lines.found) << "no \"" << step.text << "\" within " << step.ms << " ms ("
                                 << elapsed_ms(start) << " ms waited)";
        break;
      }
    }
  }
  // Everything still on its way arrives before the answer to "isready".
  engine.send("isready");
  // Collects what came after the last step, so a surplus "bestmove" reaches the count in the
  // caller.
  EngineProcess::Lines rest = engine.read_until("readyok", 5000);
  EXPECT_TRUE(rest.found);
  transcript.insert(transcript.end(), rest.lines.begin(), rest.lines.end());
  return transcript;
}

class ProtocolScenario : public ::testing::TestWithParam<Scenario> {};

// Each scenario gets an engine of its own, because an idle "stop" depends on the last result and
// position, which must not carry over from another row.
TEST_P(ProtocolScenario, Runs) {
  const Scenario& s = GetParam();
  EngineProcess engine(MORV_BINARY);
  start(engine);
  const std::vector<std::string> transcript = run_steps(engine, s.steps);
  int bestmoves = 0;
  for (const std::string& line : transcript) {
    if (!begins(line, "bestmove")) continue;
    ++bestmoves;
    if (s.allowed.empty()) continue;
    std::smatch m;
    // The whole line has to match. From "bestmove e2e4 ponder e7e5" group 1 is e2e4, and only that
    // move is compared with the allowed ones; the ponder move is free.
    ASSERT_TRUE(std::regex_match(line, m, std::regex("bestmove (\\S+)( ponder \\S+)?"))) << line;
    EXPECT_NE(std::find(s.allowed.begin(), s.allowed.end(), m[1].str()), s.allowed.end()) << line;
  }
  // An exact count catches missing and repeated answers alike.
  // IdleStopAfterNewPositionPlaysNothingOld expects 1: the depth 3 search gives it, and a replay
  // at the later "stop" or "ponderhit" would make it 2.
  EXPECT_EQ(bestmoves, s.bestmoves);
}

// An idle "stop" repeats the last result while the position is unchanged, so such rows count one
// "bestmove" more than they have searches. After a new position the old move may be repeated only
// if it is legal there; otherwise the row waits for "info nodes" instead and the count stays. The
// "\r" rows produce CR LF endings, since a sent line gets its line feed added.
const Scenario SCENARIOS[] = {
    {"InfiniteThenStop",
     {send("position startpos"), send("go infinite"), quiet(300), send("stop"),
      expect("bestmove", 1000)},
     1,
     {}},
    {"PonderThenPonderhitPlaysOnTheClock",
     {send("position startpos moves e2e4"), send("go ponder wtime 3000 btime 3000"), quiet(400),
      send("ponderhit"), expect("bestmove", 1500)},
     1,
     {}},
    {"PonderThenStop",
     {send("position startpos moves e2e4"), send("go ponder wtime 60000 btime 60000"), quiet(300),
      send("stop"), expect("bestmove", 1000)},
     1,
     {}},
    {"CrLfLinesDuringASearch",
     {send("position startpos moves e2e4\r"), send("go infinite\r"), quiet(200), send("isready\r"),
      expect("readyok", 1000), quiet(200), send("stop\r"), expect("bestmove", 1000)},
     1,
     {}},
    {"CrLfLinesWhenIdle",
     {send("uci\r"), expect("uciok", 1000), send("isready\r"), expect("readyok", 1000),
      send(std::string(ONE_MOVE) + "\r"), send("go depth 3\r"), expect("bestmove", 2000),
      send("stop\r"), expect("bestmove", 1000)},
     2,
     {"h1g1"}},
    {"IsreadyDuringSearchAnswersAndSearchGoesOn",
     {send("position startpos"), send("go infinite"), quiet(200), send("isready"),
      expect("readyok", 1000), quiet(300), send("stop"), expect("bestmove", 1000)},
     1,
     {}},
    {"DepthOf63IsUnlimited",
     {send("position startpos"), send("go depth 63"), quiet(500), send("stop"),
      expect("bestmove", 1000)},
     1,
     {}},
    {"SmallDepthEndsByItself",
     {send("position startpos"), send("go depth 3"), expect("bestmove", 10000)},
     1,
     {}},
    {"MovetimeAnswersWithinASecond",
     {send("position startpos"), send("go movetime 300"), expect("bestmove", 1000)},
     1,
     {}},
    {"PartOfALineDoesNotHoldUpATimedSearch",
     {send("position startpos"), send("go movetime 300"), part("isre"), expect("bestmove", 1500),
      send("ady"), expect("readyok", 1000)},
     1,
     {}},
    {"ClockAnswersInTime",
     {send("position startpos moves d2d4 d7d5"), send("go wtime 1000 btime 1000 winc 10 binc 10"),
      expect("bestmove", 1000)},
     1,
     {}},
    {"ForcedMoveIsPlayedAtOnce",
     {send(ONE_MOVE), send("go wtime 600000 btime 600000"), expect("bestmove", 1000)},
     1,
     {"h1g1"}},
    // A root without a legal move to search answers with the null move: at once when the search
    // would have ended by itself, at "stop" or "ponderhit" when it would have waited for them.
    {"MatedPositionAnswersTheNullMoveAtOnce",
     {send(MATED), send("go depth 5"), expect("bestmove", 1000), send(MATED),
      send("go wtime 1000 btime 1000"), expect("bestmove", 1000)},
     2,
     {"0000"}},
    {"StalemateAnswersTheNullMove",
     {send(STALEMATE), send("go movetime 100"), expect("bestmove", 1000), send(STALEMATE),
      send("go infinite"), quiet(200), send("stop"), expect("bestmove", 1000)},
     2,
     {"0000"}},
    {"MatedPonderAnswersTheNullMoveAtPonderhit",
     {send(MATED), send("go ponder wtime 1000 btime 1000"), quiet(200), send("ponderhit"),
      expect("bestmove", 1000)},
     1,
     {"0000"}},
    {"IdleStopAfterNewPositionRepeatsNoNullMove",
     {send(MATED), send("go depth 3"), expect("bestmove", 1000), send("stop"),
      expect("bestmove", 1000), send(BARE_KINGS), send("stop"), expect("info nodes", 1000)},
     2,
     {"0000"}},
    {"SearchmovesWithoutALegalMoveAnswerTheNullMove",
     {send("position startpos"), send("go depth 5 searchmoves e7e5"), expect("bestmove", 1000),
      send("go infinite searchmoves e7e5"), quiet(200), send("stop"), expect("bestmove", 1000)},
     2,
     {"0000"}},
    {"SearchmovesRestrictTheRoot",
     {send("position startpos"), send("go searchmoves a2a3 h2h3 depth 4"),
      expect("bestmove", 10000)},
     1,
     {"a2a3", "h2h3"}},
    {"IdleStopRepeatsTheLastResult",
     {send("position startpos"), send("go depth 3"), expect("bestmove", 10000), send("stop"),
      expect("bestmove", 1000)},
     2,
     {}},
    {"IdleStopAfterNewPositionPlaysNothingOld",
     {send("position startpos"), send("go depth 3"), expect("bestmove", 10000), send(BARE_KINGS),
      send("stop"), expect("info nodes", 1000), send("ponderhit"), expect("info nodes", 1000)},
     1,
     {}},
    {"IdleStopAfterNewPositionInCheckPlaysNoIllegalMove",
     {send("position startpos"), send("go searchmoves e2e3 depth 4"), expect("bestmove", 10000),
      send(E_PAWN_IN_CHECK), send("stop"), expect("info nodes", 1000), send("ponderhit"),
      expect("info nodes", 1000)},
     1,
     {"e2e3"}},
    {"IdleStopAfterNewPositionRepeatsAMoveLegalThere",
     {send("position startpos"), send("go searchmoves e2e3 depth 4"), expect("bestmove", 10000),
      send(E_PAWN), send("stop"), expect("bestmove", 1000)},
     2,
     {"e2e3"}},
};

// The row's name becomes the last part of the test name, as in
// Table/ProtocolScenario.Runs/InfiniteThenStop. GoogleTest requires these names to be unique and
// without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Table, ProtocolScenario, ::testing::ValuesIn(SCENARIOS),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

// Comparing the complete output shows that no "info" line is printed either, which the scenarios
// with the null move do not check.
TEST(Protocol, NoLegalMoveAnswersWithTheNullMoveAlone) {
  EngineProcess engine(MORV_BINARY);
  start(engine);
  engine.send(MATED);
  engine.send("go depth 4");
  engine.send("isready");
  const EngineProcess::Lines lines = engine.read_until("readyok", 5000);
  ASSERT_TRUE(lines.found);
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"bestmove 0000", "readyok"}));
}

// A forced move is answered within 2 seconds despite a minute on the clock, yet the controller
// must still get a line with a score, marked depth 6 and starting with that move.
TEST(Protocol, ForcedMoveShowsItsLineAtDepthSix) {
  EngineProcess engine(MORV_BINARY);
  start(engine);
  engine.send(ONE_MOVE);
  engine.send("go wtime 60000 btime 60000");
  const EngineProcess::Lines lines = engine.read_until("bestmove", 2000);
  ASSERT_TRUE(lines.found);
  const bool shown =
      std::any_of(lines.lines.begin(), lines.lines.end(), [](const std::string& line) {
        return std::regex_search(line, std::regex("^info depth 6 seldepth \\d+ score .* pv h1g1"));
      });
  EXPECT_TRUE(shown);
}

TEST(Protocol, MultiPvPrintsThreeNumberedLinesPerDepth) {
  EngineProcess engine(MORV_BINARY);
  start(engine);
  engine.send("setoption name MultiPV value 3");
  engine.send("position startpos moves e2e4");
  engine.send("go depth 6");
  const EngineProcess::Lines lines = engine.read_until("bestmove", 20000);
  ASSERT_TRUE(lines.found);
  // Group 1 is the line number and group 2 the depth: "info multipv 2 depth 5 score cp -20 ..." is
  // stored below as (5, 2). The moves allow a promotion letter, and at least one move is required.
  const std::regex pattern(
      "info multipv (\\d+) depth (\\d+) score (cp|mate) -?\\d+ nodes \\d+ nps \\d+ pv "
      "[a-h][1-8][a-h][1-8][qrbn]?( [a-h][1-8][a-h][1-8][qrbn]?)*");
  // A set, because the same depth and number may be printed several times as better moves turn up.
  // The loops below then look for all 18 pairs, depths 1 to 6 with numbers 1 to 3.
  std::set<std::pair<int, int>> seen;  // (depth, number)
  for (const std::string& line : lines.lines) {
    if (!begins(line, "info multipv")) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, pattern)) << line;
    const int number = std::stoi(m[1]);
    EXPECT_GE(number, 1);
    EXPECT_LE(number, 3) << line;
    seen.insert({std::stoi(m[2]), number});
  }
  for (int depth = 1; depth <= 6; ++depth)
    for (int number = 1; number <= 3; ++number)
      EXPECT_TRUE(seen.count({depth, number})) << "depth " << depth << " line " << number;
  // The three lines of a depth come as one block after each new kept move.
  for (std::size_t i = 0; i + 2 < lines.lines.size(); ++i) {
    // The loop bound keeps i + 2 inside the vector and, written as a sum, cannot wrap below zero
    // when there are fewer than two lines.
    if (!begins(lines.lines[i], "info multipv 1 ")) continue;
    EXPECT_TRUE(begins(lines.lines[i + 1], "info multipv 2 ")) << lines.lines[i + 1];
    EXPECT_TRUE(begins(lines.lines[i + 2], "info multipv 3 ")) << lines.lines[i + 2];
  }
}

// Uses its own start sequence, because start() would set the engine to one process. Reading for
// 700 ms both lets the shared search run and checks that it does not end by itself.
TEST(Protocol, StopEndsASearchSharedWithChildProcesses) {
  if constexpr (kRevision29) GTEST_SKIP() << "2.9 alpha runs as one process";
  EngineProcess engine(MORV_BINARY);
  ASSERT_TRUE(engine.started());
  engine.send("setoption name Threads value 3");
  engine.send("isready");
  ASSERT_TRUE(engine.read_until("readyok", 20000).found);
  engine.send("position startpos moves e2e4 e7e5 g1f3");
  engine.send("go infinite");
  for (const std::string& line : engine.read_for(700))
    EXPECT_FALSE(begins(line, "bestmove")) << line;
  engine.send("stop");
  EXPECT_TRUE(engine.read_until("bestmove", 1500).found);
  // A second search on the same position shows that the processes can be put to work again after a
  // stop, and that a timed search ends without one.
  engine.send("go movetime 200");
  EXPECT_TRUE(engine.read_until("bestmove", 1500).found);
}

}  // namespace
