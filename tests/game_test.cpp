// Short games against a real opponent (Debian's stockfish at a low skill level, a black box over
// UCI, which also lists the legal moves of every position through "go perft 1"): every
// "bestmove" is legal, no game is lost on time, and every "info" line has one of the engine's
// forms with depths that rise one at a time and bound words only where a window can fail.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "engine_process.h"
#include "reference_perft.h"

namespace {

constexpr const char* OPPONENT = "/usr/games/stockfish";

bool begins(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

bool opponent_available() { return access(OPPONENT, X_OK) == 0; }

// The legal moves of a position (the keys), from the opponent's move-path count at depth 1.
PerftDivide legal_moves(EngineProcess& oracle, const std::string& position) {
  PerftDivide moves;
  EXPECT_TRUE(reference_divide(oracle, position, 1, &moves, 10000));
  return moves;
}

#define MOVE "[a-h][1-8][a-h][1-8][qrbn]?"
// Every "info" line the engine prints, as one pattern; groups: 1 bare depth; 2 depth, 3 score
// kind, 4 score, 5 bound of a PV line.
const std::regex INFO_LINE(
    "info depth (\\d+)"
    "|info depth (\\d+) seldepth \\d+ score (cp|mate) (-?\\d+)"
    "( lowerbound| upperbound)? nodes \\d+ nps \\d+ pv " MOVE "( " MOVE
    ")*"
    "|info currmove " MOVE
    " currmovenumber \\d+"
    "|info nodes \\d+ score cp -?\\d+");
#undef MOVE

// The lines of one search, up to and including "bestmove".
void check_search_output(const std::vector<std::string>& lines, const std::string& context) {
  int bare_depth = 0;  // latest "info depth N" line alone, 0 before the first
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!begins(line, "info")) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, INFO_LINE)) << context << ": " << line;
    if (m[1].matched) {
      const int depth = std::stoi(m[1]);
      // An aspiration re-search repeats a depth; a fail high moves on one ply.
      if (bare_depth != 0) {
        EXPECT_TRUE(depth == bare_depth || depth == bare_depth + 1)
            << context << ": depth " << bare_depth << " then " << depth;
      }
      bare_depth = depth;
    } else if (m[2].matched) {
      const int depth = std::stoi(m[2]);
      const bool forced_move_line = depth == 6 && bare_depth == 2;  // searched at 2, shown at 6
      // A line before any iteration is the stored result that the search starts from.
      if (bare_depth != 0 && !forced_move_line) {
        EXPECT_EQ(depth, bare_depth) << context << ": " << line;
      }
      // Below 7 plies, and for stored and forced lines, the window is full: nothing can fail.
      if (m[5].matched) {
        EXPECT_GE(bare_depth, 7) << context << ": bound from a full window: " << line;
      }
      if (m[3] == "mate") { EXPECT_NE(std::stoi(m[4]), 0) << context << ": " << line; }
    } else if (begins(line, "info nodes")) {
      ASSERT_LT(i + 1, lines.size());
      EXPECT_TRUE(begins(lines[i + 1], "bestmove")) << context << ": " << lines[i + 1];
    }
  }
}

struct GameSetup {
  const char* name;
  bool engine_white;
  int skill;
  int base_ms;  // clock per side; 0 with movetime
  int inc_ms;
  int movetime_ms;  // 0 with a clock
  int max_plies;
  int threads;
};

void PrintTo(const GameSetup& g, std::ostream* os) { *os << g.name; }

class Game : public ::testing::TestWithParam<GameSetup> {};

TEST_P(Game, LegalMovesInTimeAndWellFormedInfo) {
  if (!opponent_available()) GTEST_SKIP() << OPPONENT << " is not installed";
  const GameSetup& g = GetParam();

  EngineProcess engine(MORV_BINARY);
  EngineProcess opponent(OPPONENT);
  ASSERT_TRUE(engine.started());
  ASSERT_TRUE(opponent.started());
  engine.send("setoption name Threads value " + std::to_string(g.threads));
  engine.send("ucinewgame");
  engine.send("isready");
  ASSERT_TRUE(engine.read_until("readyok", 20000).found);
  opponent.send("uci");
  opponent.send("setoption name Skill Level value " + std::to_string(g.skill));
  opponent.send("setoption name Threads value 1");
  opponent.send("setoption name Hash value 16");
  opponent.send("isready");
  ASSERT_TRUE(opponent.read_until("readyok", 20000).found);

  std::string moves;
  long long clock[2] = {g.base_ms, g.base_ms};  // White, Black
  for (int ply = 0; ply < g.max_plies; ++ply) {
    const std::string position = "position startpos" + (moves.empty() ? "" : " moves" + moves);
    const PerftDivide legal = legal_moves(opponent, position);
    if (legal.empty()) break;  // mate or stalemate

    const int side = ply & 1;
    const bool engine_moves = (side == 0) == g.engine_white;
    EngineProcess& mover = engine_moves ? engine : opponent;
    std::string go;
    if (g.movetime_ms > 0) {
      go = "go movetime " + std::to_string(g.movetime_ms);
    } else {
      go = "go wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]) +
           " winc " + std::to_string(g.inc_ms) + " binc " + std::to_string(g.inc_ms);
    }
    mover.send(position);
    const auto start = std::chrono::steady_clock::now();
    mover.send(go);
    const int patience = int(g.movetime_ms > 0 ? g.movetime_ms + 2000 : clock[side] + 2000);
    EngineProcess::Lines lines = mover.read_until("bestmove", patience);
    const long long used = elapsed_ms(start);
    const std::string context = std::string(g.name) + " ply " + std::to_string(ply + 1);
    ASSERT_TRUE(lines.found) << context << ": no bestmove from "
                             << (engine_moves ? "the engine" : "the opponent");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines.lines.back(), m, std::regex("^bestmove (\\S+)")))
        << lines.lines.back();
    const std::string move = m[1];
    if (engine_moves) {
      EXPECT_TRUE(legal.count(move))
          << context << ": illegal bestmove " << move << " after" << position;
      check_search_output(lines.lines, context);
      if (g.movetime_ms > 0) {
        EXPECT_LE(used, g.movetime_ms + 500) << context;
      } else {
        EXPECT_LT(used, clock[side]) << context << ": lost on time";
      }
    }
    if (g.movetime_ms == 0) clock[side] += g.inc_ms - used;
    if (clock[side] < 1) clock[side] = 1;  // the opponent may overstep; keep the game going
    if (!legal.count(move)) break;
    moves += " " + move;
  }
  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(5000), 0);
}

const GameSetup GAMES[] = {
    {"WhiteClockWithIncrement", true, 1, 4000, 50, 0, 60, 1},
    {"BlackClockWithIncrement", false, 3, 2000, 100, 0, 50, 1},
    {"WhiteFixedMovetime", true, 0, 0, 0, 100, 40, 1},
    {"BlackFixedMovetimeTwoProcesses", false, 2, 0, 0, 100, 40, 2},
};

INSTANTIATE_TEST_SUITE_P(Stockfish, Game, ::testing::ValuesIn(GAMES),
                         [](const ::testing::TestParamInfo<GameSetup>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
