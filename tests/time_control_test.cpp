// The "go" keywords and the time policy, in-process: the limits a clock gives, the keyword
// rules (last one wins, a value missing at the end of the line, "searchmoves" and what ends
// it) and the stop rules of time_is_up.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "board/position.h"
#include "board/tables.h"
#include "control/hash_memory.h"
#include "control/new_game.h"
#include "control/options.h"
#include "control/position_command.h"
#include "control/search_control.h"
#include "control/uci.h"
#include "search/driver.h"

namespace {

class TimeControl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_tables();
    allocate_hash();
  }
  void SetUp() override {
    new_game(1);
    option_ponder = 0;
  }

  static void position(const char* text) {
    std::snprintf(command_line, COMMAND_LINE_SIZE, "%s", text);
    uci_position();
  }
  static void go(const char* text) {
    std::string line = text;  // split in place
    parse_go_line(line.data());
  }
};

TEST_F(TimeControl, ClockGivesSoftAndHardLimits) {
  struct Case {
    const char* position;
    int fifty;  // written into the root record after the set-up
    int ponder_option;
    const char* go;
    i64 hard, soft;
  } cases[] = {
      // 59,000 ms after the margin over 29 moves; a third of it at most for one move.
      {"position startpos", 0, 0, "go wtime 60000 btime 1000", 19666, 2440},
      // Near the fifty-move limit more moves are expected: 49.
      {"position startpos", 60, 0, "go wtime 60000 btime 1000", 19666, 1444},
      {"position startpos", 0, 0, "go wtime 1000 winc 100 movestogo 1", 500, 500},
      // Pondering leaves more time: the soft budget grows by a fifth.
      {"position startpos", 0, 1, "go wtime 60000", 19666, 2928},
      // Black reads its own clock.
      {"position startpos moves e2e4", 0, 0, "go wtime 1000 btime 60000 binc 0", 19666, 2440},
      // A counter far past 100 must not make the move count zero or negative.
      {"position startpos", 158, 0, "go wtime 10000", 9000, 9000},
      {"position startpos", 255, 0, "go wtime 10000", 9000, 9000},
      {"position startpos", 0, 0, "go movetime 3000", 3000, 300000},
      // 64-bit limits: a long fixed time stays a long fixed time.
      {"position startpos", 0, 0, "go movetime 600000", 600000, 60000000},
      // A value keyword at the end reads 0 and still sets a time limit.
      {"position startpos", 0, 0, "go wtime", 0, 0},
  };
  for (const Case& c : cases) {
    position(c.position);
    state_stack[0].fifty_counter = u8(c.fifty);
    option_ponder = c.ponder_option;
    go(c.go);
    EXPECT_EQ(hard_limit, c.hard) << c.go << " fifty " << c.fifty;
    EXPECT_EQ(soft_limit, c.soft) << c.go << " fifty " << c.fifty;
    EXPECT_EQ(no_time_limit, 0) << c.go;
  }
}

TEST_F(TimeControl, KeywordsSetTheModes) {
  struct Case {
    const char* go;
    int no_time_limit, movetime_mode, max_depth;
  } cases[] = {
      {"go", 1, 0, 128},
      {"go infinite", 1, 0, 128},
      {"go depth 5", 1, 0, 12},
      {"go depth 63", 1, 0, 128},  // the unlimited search
      {"go depth 2000000000", 1, 0, 128},
      {"go depth", 1, 0, 2},
      {"go ponder wtime 60000", 1, 0, 128},   // limits computed, applied after "ponderhit"
      {"go infinite wtime 1000", 0, 0, 128},  // the last keyword wins
      {"go wtime 1000 infinite", 1, 0, 128},
      {"go wtime 1000 depth 3", 1, 0, 8},
      {"go movetime 100", 0, 1, 128},
      {"go movetime", 0, 1, 128},
      {"gowtime 5", 1, 0, 128},  // one word, no keyword
      {"go  wtime   1000  ", 0, 0, 128},
  };
  for (const Case& c : cases) {
    position("position startpos");
    go(c.go);
    EXPECT_EQ(no_time_limit, c.no_time_limit) << c.go;
    EXPECT_EQ(movetime_mode, c.movetime_mode) << c.go;
    EXPECT_EQ(max_depth, c.max_depth) << c.go;
    EXPECT_EQ(stop_requested, 0) << c.go;
  }
}

TEST_F(TimeControl, SearchmovesKeepOnlyLegalRootMovesOnce) {
  position("position startpos");
  // e2e5 is no move; the repeat counts once; "zz" is too short for a move and ends the list, so
  // d2d4 after it is no longer listed and wtime is read as a keyword.
  go("go searchmoves e2e4 e2e5 g1f3 e2e4 zz d2d4 wtime 5000");
  EXPECT_EQ(searchmoves_active, 1);
  ASSERT_EQ(searchmoves_count, 2);
  EXPECT_EQ(searchmoves[0], make_move_code(12, 28));
  EXPECT_EQ(searchmoves[1], make_move_code(6, 21));
  EXPECT_EQ(no_time_limit, 0);
  EXPECT_EQ(hard_limit, 1333);

  // A word that starts with a square is part of the list even when it names no move: d2d4 after
  // e2x5 still counts.
  go("go searchmoves e2e4 e2x5 d2d4");
  ASSERT_EQ(searchmoves_count, 2);
  EXPECT_EQ(searchmoves[1], make_move_code(11, 27));

  // A list far longer than any position's moves cannot overrun the table.
  std::string line = "go searchmoves";
  for (int i = 0; i < 1000; ++i) line += i % 2 ? " b1c3" : " a7a8q";
  line += " depth 4";
  go(line.c_str());
  EXPECT_EQ(searchmoves_count, 1);
  EXPECT_EQ(max_depth, 10);

  // A pinned piece's move is no root move.
  position("position fen 4k3/8/8/8/1b6/8/3N4/4K3 w - - 0 1");
  go("go searchmoves d2f3 e1f2");
  ASSERT_EQ(searchmoves_count, 1);
  EXPECT_EQ(searchmoves[0], make_move_code(4, 13));
}

TEST_F(TimeControl, TimeIsUpRules) {
  IterationFlags settled{};  // nothing dropped, changed or failed; not unchallenged
  IterationFlags unchallenged{};
  unchallenged.unchallenged = 1;
  IterationFlags singular1 = unchallenged, singular2 = unchallenged;
  singular1.singular_level = 1;
  singular2.singular_level = 2;
  IterationFlags dropped = singular2;
  dropped.score_dropped = 1;
  IterationFlags changed = singular2;
  changed.best_changed = 1;
  IterationFlags failed_low = singular2;
  failed_low.first_failed_low = 1;

  struct Case {
    const IterationFlags* flags;
    int movetime_mode;
    i64 hard, soft, elapsed;
    int hard_only;
    int expected;
    const char* why;
  } cases[] = {
      {&dropped, 0, 1000, 400, 1001, 0, 1, "past the hard limit always"},
      {&dropped, 0, 1000, 400, 1000, 1, 0, "the hard limit is strict"},
      {&singular2, 0, 1000, 400, 999, 1, 0, "in the search only the hard limit counts"},
      {&dropped, 0, 1000, 400, 501, 0, 1, "half the hard limit ends a clock search"},
      {&dropped, 1, 1000, 400, 999, 0, 0, "but not a fixed-time one; a dropped score waits"},
      {&changed, 0, 1000, 400, 401, 0, 1, "past the soft limit"},
      {&changed, 0, 1000, 400, 399, 0, 0, "a new best move waits"},
      {&failed_low, 0, 1000, 400, 399, 0, 0, "a failing first move waits"},
      {&settled, 0, 1000, 400, 281, 0, 1, "70 % when settled"},
      {&settled, 0, 1000, 400, 280, 0, 0, "strictly above 70 %"},
      {&unchallenged, 0, 1000, 400, 241, 0, 1, "60 % when unchallenged"},
      {&unchallenged, 0, 1000, 400, 200, 0, 0, "not at 50 %"},
      {&singular1, 0, 1000, 400, 121, 0, 1, "30 % with a singular first move"},
      {&singular1, 0, 1000, 400, 100, 0, 0, "level 1 does not allow 20 %"},
      {&singular2, 0, 1000, 400, 81, 0, 1, "20 % with a clearly singular first move"},
      {&singular2, 0, 1000, 400, 80, 0, 0, "strictly above 20 %"},
      // 64-bit: 100 x 1,000 is not above 70 x 60,000,000.
      {&settled, 1, 600000, 60000000, 1000, 0, 0, "a long fixed time is not cut short"},
  };
  no_time_limit = 0;
  for (const Case& c : cases) {
    movetime_mode = c.movetime_mode;
    hard_limit = c.hard;
    soft_limit = c.soft;
    EXPECT_EQ(time_is_up(c.flags, c.elapsed, c.hard_only), c.expected) << c.why;
  }
  no_time_limit = 1;
  EXPECT_EQ(time_is_up(&settled, 1 << 30, 0), 0) << "no time limit: never";
}

}  // namespace
