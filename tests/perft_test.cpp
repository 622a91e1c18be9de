// Perft: the leaf counts of the legal move tree, walked with the engine's own evaluation,
// generators, legality filter and make/unmake. A suite of published counts and special cases
// from tests/data/perft.epd, and a differential test against a reference engine run as a black
// box over UCI ("go perft") on positions reached by random playouts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "board/tables.h"
#include "control/position_command.h"
#include "engine_process.h"
#include "position_fen.h"
#include "reference_perft.h"
#include "search/ordering_tables.h"
#include "tools/perft_walk.h"

namespace {

// The suite's size: a truncated or damaged data file must not pass.
constexpr int SUITE_POSITIONS = 32;
// Counts the depth fields of all lines together, so adding a depth to an existing position changes
// this number but not SUITE_POSITIONS.
constexpr int SUITE_COUNTS = 153;

// The differential test is skipped, not failed, where this file cannot be opened.
constexpr const char* REFERENCE_ENGINE = "/usr/games/stockfish";

class PerftTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_tables();
    reset_ordering_tables();
  }
};

std::string text_of(Move m) {
  char text[8];
  move_to_text(m, text);
  return text;
}

// Splits the count of the current position by root move; the caller must have set the position.
// The static buffer is overwritten by each call, so the results are copied into a map keyed by
// move text, which makes the comparison independent of the order of generation.
PerftDivide our_divide(int depth) {
  static PerftDivideLine lines[PERFT_MOVES_MAX];
  const int n = perft_divide(depth, lines);
  PerftDivide result;
  for (int i = 0; i < n; ++i) result[text_of(lines[i].move)] = lines[i].nodes;
  return result;
}

TEST_F(PerftTest, SuiteOfKnownCounts) {
  std::ifstream in(std::string(MORV_TEST_DATA) + "/perft.epd");
  ASSERT_TRUE(in) << "cannot open perft.epd";
  int positions = 0, counts = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // A line is a FEN followed by fields such as ";D1 20 ;D2 400"; everything before the first
    // semicolon is the FEN.
    const std::size_t first = line.find(';');
    ASSERT_NE(first, std::string::npos) << "no counts: " << line;
    const std::string fen = line.substr(0, first);
    ++positions;
    std::istringstream fields(line.substr(first));
    std::string field;
    while (std::getline(fields, field, ';')) {
      // The text handed to the stream still begins with the semicolon, so its first field is
      // empty; a trailing semicolon or blanks are passed over in the same way.
      if (field.find_first_not_of(' ') == std::string::npos) continue;
      int depth = 0;
      unsigned long long expected = 0;
      ASSERT_EQ(std::sscanf(field.c_str(), " D%d %llu", &depth, &expected), 2) << line;
      // Set again for each depth, so that a walk which failed to restore the position cannot spoil
      // the counts after it.
      ASSERT_TRUE(set_position_fen(fen.c_str())) << fen;
      ++counts;
      const u64 got = perft_any(depth);
      // A wrong count is reported without ending the test, so one run shows all depths and
      // positions that differ.
      if (got != expected)
        ADD_FAILURE() << fen << " depth " << depth << ": " << got << " leaves, expected "
                      << expected;
    }
  }
  EXPECT_EQ(positions, SUITE_POSITIONS);
  EXPECT_EQ(counts, SUITE_COUNTS);
}

// The walker leaves the position as it found it.
TEST_F(PerftTest, WalkRestoresPosition) {
  ASSERT_TRUE(set_position_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"));
  const Board before = board;
  const StateRecord root = *current_state;
  perft_any(3);
  EXPECT_EQ(std::memcmp(&before, &board, sizeof(Board)), 0);
  // Every make must have been matched by an unmake: a leftover state would leave the pointer off
  // the base of the stack even if the board happened to agree.
  EXPECT_EQ(current_state, &state_stack[0]);
  EXPECT_EQ(key_history_index, 0);
  EXPECT_EQ(current_state->key, root.key);
}

// Positions along random legal playouts from several starts, with a fixed seed.
std::vector<std::string> playout_positions() {
  static const char* const STARTS[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      "4k3/1P6/8/8/8/8/K5p1/8 w - - 0 1",
      "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1",
  };
  // A playout that runs its full length is sampled at plies 5, 11, ... 47, eight times. The 8
  // starts with 6 playouts each thus give 8 * 6 * 8 = 384 positions if none ends early.
  constexpr int PLAYOUTS = 6;
  constexpr int PLIES = 48;
  constexpr int EVERY = 6;
  // The generator lives across all playouts, so those from one start differ. The standard fixes
  // the output of mt19937, and taking the remainder avoids library distributions, whose results
  // may vary. The positions still depend on the order of the legal moves, so a change in
  // generation order yields another sample.
  std::mt19937 random(20240611);
  std::vector<std::string> fens;
  for (const char* start : STARTS) {
    for (int p = 0; p < PLAYOUTS; ++p) {
      if (!set_position_fen(start)) {
        ADD_FAILURE() << "start refused: " << start;
        break;
      }
      Move played[PLIES];
      int ply = 0;
      for (; ply < PLIES; ++ply) {
        // Sampled before the move is made. If the game ends on such a ply, the same FEN is stored
        // again below.
        if (ply % EVERY == EVERY - 1) fens.push_back(current_position_fen());
        Move moves[PERFT_MOVES_MAX];
        const int n = perft_legal_moves_any(moves);
        if (n == 0) {
          fens.push_back(current_position_fen());  // mate or stalemate
          break;
        }
        played[ply] = moves[random() % unsigned(n)];
        make_move_any(played[ply]);
      }
      while (ply > 0) unmake_move_any(played[--ply]);
    }
  }
  return fens;
}

// The first pass finds moves the reference lacks or counts differently, the second those that only
// the reference has. Equal maps give an empty text.
std::string divide_difference(const PerftDivide& ours, const PerftDivide& reference) {
  std::string text;
  for (const auto& [move, n] : ours) {
    const auto it = reference.find(move);
    if (it == reference.end())
      text += "  " + move + ": " + std::to_string(n) + " (reference: no such move)\n";
    else if (it->second != n)
      text += "  " + move + ": " + std::to_string(n) +
              " (reference: " + std::to_string(it->second) + ")\n";
  }
  for (const auto& [move, n] : reference)
    if (!ours.count(move))
      text += "  " + move + ": missing (reference: " + std::to_string(n) + ")\n";
  return text;
}

TEST_F(PerftTest, MatchesReferenceEngineOnPlayouts) {
  if (std::FILE* f = std::fopen(REFERENCE_ENGINE, "rb"))
    std::fclose(f);
  else
    GTEST_SKIP() << REFERENCE_ENGINE << " is not installed";
  EngineProcess engine(REFERENCE_ENGINE);
  ASSERT_TRUE(engine.started());

  const std::vector<std::string> fens = playout_positions();
  // Guards against a run that passes on a handful of positions because starts were refused or
  // playouts ended early.
  ASSERT_GE(fens.size(), 300u);
  int mismatches = 0;
  for (const std::string& fen : fens) {
    // Shallow depths come first and the first difference ends the position, so the report shows
    // the smallest depth at which the trees part.
    for (int depth = 1; depth <= 3; ++depth) {
      PerftDivide reference;
      ASSERT_TRUE(reference_divide(engine, "position fen " + fen, depth, &reference))
          << "no reply for " << fen;
      ASSERT_TRUE(set_position_fen(fen.c_str())) << "refused: " << fen;
      const PerftDivide ours = our_divide(depth);
      // Compares move by move rather than by total, so errors that cancel out in the sum are still
      // found.
      if (ours != reference) {
        ADD_FAILURE() << fen << " depth " << depth << ":\n" << divide_difference(ours, reference);
        ++mismatches;
        break;
      }
    }
    if (mismatches >= 5) break;  // enough to go on with
  }
  engine.send("quit");
}

// The tool's two forms: divide lines and a total for one FEN argument; one total per line of
// standard input, with a refused line answered by an error line.
TEST(PerftTool, OutputForms) {
  const std::string tool = std::string(MORV_TOOLS_DIR) + "/perft";
  {
    // Both a depth and a FEN as arguments select the divide form.
    EngineProcess perft(tool, {"2", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"});
    ASSERT_TRUE(perft.started());
    const EngineProcess::Lines out = perft.read_until("nodes ", 10000);
    ASSERT_TRUE(out.found);
    // The 20 first moves of the start position and the line with the total. Black has 20 replies
    // to each, hence 20 * 20 = 400 at the end.
    ASSERT_EQ(out.lines.size(), 21u);
    EXPECT_EQ(out.lines[0], "a2a4: 20");
    EXPECT_EQ(out.lines[19], "g1h3: 20");
    EXPECT_EQ(out.lines[20], "nodes 400");
  }
  {
    // With the depth alone the positions are read from standard input, one per line.
    EngineProcess perft(tool, {"1"});
    ASSERT_TRUE(perft.started());
    perft.send("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    perft.send("not a position");
    // The tail after the semicolon is in the suite's format; the line must be accepted with it.
    perft.send("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - ;D1 48");
    // The end of input tells the tool that no more positions follow.
    perft.close_input();
    const std::vector<std::string> lines = perft.read_for(3000);
    // Three answers to three lines: the refused one takes its place in the order and does not stop
    // the tool.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "nodes 20");
    EXPECT_EQ(lines[1].rfind("error: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "nodes 48");
  }
}

}  // namespace
