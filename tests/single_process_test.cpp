// The single-process revision's own behaviour: its banner and option lines, the commands it
// drops, the hash memory and option rules, its capture-ordering and key tables, the scores of its
// generators, its staged picker, the root list order, the quiescence margin steps, and whole
// searches through the driver (mates with exact scores, draws, repeatable node counts).
// Everything here exists only in the builds of revision 2.9 alpha.
#include "board/build_config.h"

#if !MORV_REVISION_29
#include <gtest/gtest.h>
TEST(SingleProcess, OnlyInTheSingleProcessRevision) {
  GTEST_SKIP() << "2.8 beta builds have no single-process revision";
}
#else

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"
#include "control/hash_memory.h"
#include "control/new_game.h"
#include "control/options.h"
#include "control/position_command.h"
#include "control/search_control.h"
#include "control/uci.h"
#include "engine_process.h"
#include "eval/evaluate.h"
#include "platform/cpu.h"
#include "platform/shared_memory.h"
#include "search/driver.h"
#include "search/hash.h"
#include "search/move_tests.h"
#include "search/ordering_tables.h"
#include "search/search.h"
#include "single_process/move_picker_single.h"
#include "single_process/root_single.h"
#include "search/search_internal.h"

namespace {

constexpr int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

std::string text_of(u32 m) {
  char text[8];
  move_to_text(m, text);
  return text;
}

// ---------------------------------------------------------------------------------------------
// The program over its standard streams.

TEST(SingleProcessUci, BannerAndOptionLines) {
  const EngineRun run = run_engine("uci\nquit\n");
  ASSERT_EQ(run.exit_status, 0);
  const std::vector<std::string> expected = {
      kIs64Bit ? "Morv 2.9 alpha x64" : "Morv 2.9 alpha",
      kIs64Bit ? "id name Morv 2.9 alpha x64" : "id name Morv 2.9 alpha",
      "id author Harrowmondel",
      "option name Hash type spin min 1 max 65536 default 16",  // also in the 32-bit build
      "option name Ponder type check default false",
      "option name MultiPV type spin min 1 max 64 default 1",
      "option name Clear Hash type button",
      "option name PV Hash type check default true",
      "option name Aspiration window type check default true",
      "uciok",
  };
  EXPECT_EQ(output_lines(run.output), expected);
}

TEST(SingleProcessUci, CommandsOfTheMultiProcessRevisionGetNoReply) {
  const EngineRun run = run_engine(
      "setoption name Threads value 3\nsetoption name Large memory pages value false\n"
      "epd 3\nepd\nisready\nquit\n");
  ASSERT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, std::string(kBanner) + "\nreadyok\n");
}

TEST(SingleProcessUci, QuitEndsASearchAtOnce) {
  EngineProcess engine(MORV_BINARY);
  ASSERT_TRUE(engine.started());
  engine.send("position startpos");
  engine.send("go infinite");
  engine.read_for(300);
  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(2000), 0);
}

TEST(SingleProcessUci, PonderhitWithASingleLegalMoveStopsTheSearch) {
  EngineProcess engine(MORV_BINARY);
  ASSERT_TRUE(engine.started());
  // The White king on h1 has only h2: the ponder search runs until "ponderhit" stops it.
  engine.send("position fen k5r1/8/8/8/8/8/8/7K w - - 0 1");
  engine.send("go ponder wtime 100000 btime 100000");
  for (const std::string& line : engine.read_for(400))
    EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
  engine.send("ponderhit");
  const EngineProcess::Lines got = engine.read_until("bestmove", 2000);
  ASSERT_TRUE(got.found);
  EXPECT_EQ(got.lines.back().rfind("bestmove h1h2", 0), 0u) << got.lines.back();
}

// Mate distances confirmed by an exhaustive search over the legal moves; the "info nodes" line
// before "bestmove" reports the root score as centipawns: 32760 minus the plies to the mate.
TEST(SingleProcessUci, MatesAreFoundWithExactScores) {
  struct Case {
    const char* fen;
    int moves;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
      {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2},
      {"K7/8/2k5/8/8/8/8/7r b - - 0 1", 2},
      {"k7/8/8/3K4/8/8/8/7R w - - 0 1", 3},
  };
  EngineProcess engine(MORV_BINARY);
  ASSERT_TRUE(engine.started());
  for (const Case& c : cases) {
    engine.send("ucinewgame");
    engine.send(std::string("position fen ") + c.fen);
    engine.send("go depth 8");
    const EngineProcess::Lines got = engine.read_until("bestmove", 20000);
    ASSERT_TRUE(got.found) << c.fen;
    ASSERT_GE(got.lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(
        got.lines[got.lines.size() - 2],
        std::regex("info nodes \\d+ score cp " + std::to_string(MATE_SCORE - (2 * c.moves - 1)))))
        << c.fen << ": " << got.lines[got.lines.size() - 2];
  }
}

// ---------------------------------------------------------------------------------------------
// In-process: the tables, the hash memory and the option rules.

class SingleProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    detect_cpu_features();
    init_tables();
    if (hash_table == nullptr) allocate_hash();
  }

  void SetUp() override {
    saved_popcnt = cpu_has_popcnt;
    new_game(1);
    info_output = 0;
    input_polling = 0;
  }

  void TearDown() override {
    cpu_has_popcnt = saved_popcnt;
    search_running = 0;
    stop_requested = 0;
    searchmoves_active = 0;
    input_polling = 1;
    info_output = 1;
  }

  static void setup(const char* fen) {
    const char* reason = nullptr;
    ASSERT_TRUE(set_position_fen(fen, &reason)) << fen << ": " << (reason ? reason : "");
    evaluate_position();
  }

  static OptionEffect apply(const std::string& line) {
    std::snprintf(command_line, COMMAND_LINE_SIZE, "%s", line.c_str());
    return apply_setoption(command_line);
  }

  // "go" as the dispatcher runs it, without output or input.
  static void go(const std::string& line) {
    std::snprintf(command_line, COMMAND_LINE_SIZE, "%s", line.c_str());
    uci_go();
    ASSERT_EQ(search_running, 0);
  }

  bool saved_popcnt = false;
};

TEST_F(SingleProcess, CaptureScoreCells) {
  // Rows: attacker none, pawn, knight, bishop, rook, queen, king; columns: victim pawn, knight,
  // bishop, rook, queen or king. Each entry is value << 26.
  constexpr int VALUES[7][5] = {{0, 6, 7, 18, 24},   {5, 15, 16, 23, 29}, {4, 13, 14, 22, 28},
                                {3, 11, 12, 21, 27}, {2, 9, 10, 20, 26},  {1, 7, 8, 19, 25},
                                {6, 17, 18, 24, 30}};
  constexpr int ROW_OF[16] = {0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 6, 6};
  constexpr int COLUMN_OF[16] = {-1, -1, 0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4, 4, 4};
  for (int a = 0; a < 16; ++a)
    for (int v = 0; v < 16; ++v) {
      const i32 expected = COLUMN_OF[v] < 0 ? 0 : i32(VALUES[ROW_OF[a]][COLUMN_OF[v]] << 26);
      EXPECT_EQ(CAPTURE_SCORE[a][v], expected) << "attacker " << a << " victim " << v;
    }
  EXPECT_EQ(CAPTURE_SCORE[WHITE_KING][BLACK_KING], 2013265920);  // the largest stays positive
}

TEST_F(SingleProcess, KeysHaveNoBaseConstant) {
  for (u64 k : ZOBRIST_PIECE[0]) EXPECT_EQ(k, 0u);
  // The draws run as in the multi-process revision but skip its row 0, so rows 1 to 15 hold
  // what rows 0 to 14 hold there.
  EXPECT_EQ(ZOBRIST_SIDE, 0x6fac86b3e19955cdull);
  EXPECT_EQ(ZOBRIST_EP[0], 0x76b481e6b53451edull);
  EXPECT_EQ(ZOBRIST_CASTLE[0], 0x85946ad4c1b94e3aull);
  EXPECT_EQ(ZOBRIST_PIECE[1][0], 0x9053e5c0033cfc94ull);
  std::vector<u64> keys{ZOBRIST_SIDE};
  for (u64 k : ZOBRIST_EP) keys.push_back(k);
  for (u64 k : ZOBRIST_CASTLE) keys.push_back(k);
  for (int code = 1; code < 16; ++code)
    for (u64 k : ZOBRIST_PIECE[code]) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "drawn keys distinct";
  // A position's key is the sum of its parts alone.
  setup("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
  EXPECT_EQ(current_state->key, ZOBRIST_SIDE ^ ZOBRIST_CASTLE[0] ^
                                    ZOBRIST_PIECE[WHITE_KING][sq("e1")] ^
                                    ZOBRIST_PIECE[BLACK_KING][sq("e8")]);
}

TEST_F(SingleProcess, NewGameResetsHistoryMultiPvAndTheHashDate) {
  history_table[WHITE_KNIGHT][sq("f3")] = 0x2040;
  multipv = 3;
  hash_table[9].lock = 77;
  const u16 date = hash_date;
  new_game(0);  // no clearing, and the new game's set-up starts no generation
  EXPECT_EQ(hash_date, date);
  EXPECT_EQ(multipv, 1);
  EXPECT_EQ(hash_table[9].lock, 77u);
  for (const auto& row : history_table)
    for (u16 h : row) ASSERT_EQ(h, 0x0101);
  new_game(1);
  EXPECT_EQ(hash_table[9].lock, 0u);
  EXPECT_EQ(hash_date, 1);
  // A "position" command's set-up does advance it.
  setup("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(hash_date, 2);
}

TEST_F(SingleProcess, HashSizeChangesAtOnceWithinItsLimits) {
  constexpr u64 MB = 65536;
  struct Case {
    const char* value;
    u64 entries;
  } cases[] = {
      {"2000", 1024 * MB}, {"1024", 1024 * MB}, {"3", 2 * MB},    {"0", 1 * MB},
      {"-5", 1 * MB},      {"abc", 1 * MB},     {"100", 64 * MB},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(apply("setoption name Hash value 16"), OptionEffect::NONE);
    ASSERT_EQ(hash_entries, 16 * MB);
    hash_table[3].lock = 5;
    pv_hash_table[4].lock = 6;
    const u16 date = hash_date;
    const u64 expected = fit_hash_entries_to_memory(c.entries);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(apply(std::string("setoption name Hash value ") + c.value), OptionEffect::NONE);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(hash_entries, expected) << c.value;
    EXPECT_EQ(hash_mask, expected - 4) << c.value;
    EXPECT_EQ(hash_table[3].lock, 0u) << "a new size comes back empty";
    EXPECT_EQ(pv_hash_table[4].lock, 0u);
    EXPECT_EQ(hash_date, date);
  }
  // The size in use changes nothing; a search in progress keeps the size.
  apply("setoption name Hash value 16");
  hash_table[3].lock = 5;
  apply("setoption name Hash value 16");
  EXPECT_EQ(hash_table[3].lock, 5u);
  search_running = 1;
  apply("setoption name Hash value 64");
  EXPECT_EQ(hash_entries, 16 * MB);
  EXPECT_EQ(hash_table[3].lock, 5u);
}

TEST_F(SingleProcess, OptionValuesAndTheOptionsThatAreNone) {
  EXPECT_EQ(apply("setoption name MultiPV value 3"), OptionEffect::NONE);
  EXPECT_EQ(multipv, 3);
  EXPECT_EQ(stop_requested, 1) << "a MultiPV change stops a running search";
  apply("setoption name MultiPV value 100");
  EXPECT_EQ(multipv, 64);
  new_game(1);
  EXPECT_EQ(multipv, 1);

  hash_table[2].lock = 4;
  const u64 entries = hash_entries;
  apply("setoption name PV Hash value false");
  EXPECT_EQ(option_pv_hash, 0);
  EXPECT_EQ(hash_entries, entries);
  EXPECT_EQ(hash_table[2].lock, 4u);
  apply("setoption name PV Hash value true");
  apply("setoption name Ponder value true");
  EXPECT_EQ(option_ponder, 1);
  apply("setoption name Ponder value false");
  apply("setoption name Aspiration window value false");
  EXPECT_EQ(option_aspiration, 0);
  apply("setoption name Aspiration window value true");

  // "Threads" and "Large memory pages" select nothing: the scan passes over them.
  for (const char* line : {"setoption name Threads value 4", "setoption name Large memory pages"})
    EXPECT_EQ(apply(line), OptionEffect::NONE);
  EXPECT_EQ(hash_entries, entries);
  EXPECT_EQ(hash_table[2].lock, 4u);
  apply("setoption name Clear Hash");
  EXPECT_EQ(hash_table[2].lock, 0u);
}

// ---------------------------------------------------------------------------------------------
// The generators' scores: "move:score" words, score = the entry's upper 16 bits in hex
// (value << 10 for a cell of value << 26).

enum Generator { CAPTURES, QUIET_CHECKS, EVASIONS };

std::string listed(const char* fen, Generator g, u64 targets) {
  EXPECT_TRUE(set_position_fen(fen)) << fen;
  evaluate_position();
  const int them = current_state->side_to_move ^ 1;
  current_state->capture_targets = targets == 1 ? board.piece_bitboards[them] : targets;
  const bool white = current_state->side_to_move == WHITE;
  MoveListEntry* list = current_state->move_list;
  MoveListEntry* end = list;
  switch (g) {
    case CAPTURES:
      end = white ? generate_captures<WHITE>(list) : generate_captures<BLACK>(list);
      break;
    case QUIET_CHECKS:
      end = white ? generate_quiet_checks<WHITE>(list) : generate_quiet_checks<BLACK>(list);
      break;
    case EVASIONS:
      end = white ? generate_evasions<WHITE>(list) : generate_evasions<BLACK>(list);
      break;
  }
  std::string text;
  for (MoveListEntry* e = list; e != end; ++e) {
    char score[16];
    std::snprintf(score, sizeof score, ":%x", *e >> 16);
    text += (text.empty() ? "" : " ") + text_of(entry_move(*e)) + score;
  }
  return text;
}

TEST_F(SingleProcess, GeneratorScores) {
  constexpr u64 ENEMY = 1, ALL = ~u64(0);
  struct Case {
    const char* what;
    const char* fen;
    Generator g;
    u64 targets;
    const char* expected;
  } cases[] = {
      {"queen promotion push (25) before the capture of a rook (28); no knight promotion",
       "k6r/6P1/8/8/8/8/8/4K3 w - - 0 1", CAPTURES, ENEMY, "g7g8q:6400 g7h8q:7000"},
      {"a checking knight promotion push is a knight taking a knight (13)",
       "7r/6P1/5k2/8/8/8/8/4K3 w - - 0 1", CAPTURES, ENEMY, "g7g8q:6400 g7g8n:3400 g7h8q:7000"},
      {"the same for Black", "4k3/8/8/8/8/5K2/6p1/7R b - - 0 1", CAPTURES, ENEMY,
       "g2g1q:6400 g2g1n:3400 g2h1q:7000"},
      {"a checking knight promotion that takes a rook scores as the king taking it (24)",
       "r7/1Pk5/8/8/8/8/8/4K3 w - - 0 1", CAPTURES, ENEMY, "b7b8q:6400 b7a8q:7000 b7a8n:6000"},
      {"queen promotion captures of minor pieces score 26 in both directions",
       "1n1b4/2P5/8/8/8/8/8/k3K3 w - - 0 1", CAPTURES, ENEMY, "c7c8q:6400 c7d8q:6800 c7b8q:6800"},
      {"a queen promotion capture of a queen scores 30", "q7/1P6/8/8/8/8/8/4K2k w - - 0 1",
       CAPTURES, ENEMY, "b7b8q:6400 b7a8q:7800"},
      {"en passant is a pawn taking a pawn (5)", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", CAPTURES, 0,
       "e5d6:1400"},
      {"a discovered-check pawn push scores 1", "4k3/8/2P5/8/B7/8/8/4K3 w - - 0 1", QUIET_CHECKS,
       ENEMY, "c6c7:400"},
      {"discovered knight moves to empty squares score 0", "4k3/8/2N5/8/B7/8/8/4K3 w - - 0 1",
       QUIET_CHECKS, ENEMY, "c6b4:0 c6d4:0 c6a5:0 c6e5:0 c6a7:0 c6e7:0 c6b8:0 c6d8:0"},
      {"a discovered-check capture outside the targets scores as the king taking the victim",
       "4k3/8/2N5/8/Bp6/8/8/4K3 w - - 0 1", QUIET_CHECKS, 0,
       "c6b4:1800 c6d4:0 c6a5:0 c6e5:0 c6a7:0 c6e7:0 c6b8:0 c6d8:0"},
      {"king moves out of check onto empty squares score 0", "4k3/8/8/8/4r3/8/8/4K3 w - - 0 1",
       EVASIONS, ALL, "e1d1:0 e1f1:0 e1d2:0 e1f2:0"},
      {"the same for Black", "4k3/8/8/4R3/8/8/8/4K3 b - - 0 1", EVASIONS, ALL,
       "e8d7:0 e8f7:0 e8d8:0 e8f8:0"},
      {"capturing the checker by a queen promotion: a bishop victim gives 26",
       "6b1/5P1K/8/8/8/8/8/k7 w - - 0 1", EVASIONS, 0, "f7g8q:6800"},
      {"an interposing queen promotion push scores 25", "r6K/3P4/8/8/8/8/2R5/4k3 w - - 0 1",
       EVASIONS, ENEMY, "d7d8q:6400"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(listed(c.fen, c.g, c.targets), c.expected) << c.what << "\n  " << c.fen;
}

// ---------------------------------------------------------------------------------------------
// The staged picker.

struct Picked {
  std::string move;
  int stage;
};

std::vector<Picked> run_picker(int stage, u16 hash_move, u8 flags = 0) {
  StateRecord* st = current_state;
  start_picker(st, stage, flags);
  record_hash_move(st) = hash_move;
  std::vector<Picked> out;
  const bool white = st->side_to_move == WHITE;
  while (out.size() < 300) {
    const Move m = white ? next_move<WHITE>() : next_move<BLACK>();
    if (m == 0) break;
    out.push_back({text_of(m), st->pick_stage});
  }
  const Move again = white ? next_move<WHITE>() : next_move<BLACK>();
  EXPECT_EQ(again, 0) << "an exhausted node stays exhausted";
  return out;
}

std::string moves_of_stage(const std::vector<Picked>& picked, int stage) {
  std::string text;
  for (const Picked& p : picked)
    if (p.stage == stage) text += (text.empty() ? "" : " ") + p.move;
  return text;
}

TEST_F(SingleProcess, PickerStagesInOrder) {
  // e4xd5 wins its exchange, Rd1xd5 loses the rook for a pawn.
  setup("4k3/8/2p5/3p4/4P3/8/7P/3RK3 w - - 0 1");
  StateRecord* st = current_state;
  st->killers[0] = make_move_code(sq("d1"), sq("d4"));
  st->killers[1] = make_move_code(sq("d1"), sq("d5"));  // its target is occupied now
  st->counter_moves[0] = st->killers[0];                // listed once
  st->counter_moves[1] = make_move_code(sq("e1"), sq("d2"));
  const std::vector<Picked> picked = run_picker(STAGE_START, make_move_code(sq("h2"), sq("h3")));
  ASSERT_GE(picked.size(), 6u);
  EXPECT_EQ(moves_of_stage(picked, STAGE_HASH_MOVE), "h2h3");
  EXPECT_EQ(moves_of_stage(picked, STAGE_CAPTURES), "e4d5");
  EXPECT_EQ(moves_of_stage(picked, STAGE_KILLERS), "d1d4 e1d2");
  EXPECT_EQ(moves_of_stage(picked, STAGE_BAD_CAPTURES), "d1d5");
  EXPECT_EQ(picked.back().move, "d1d5");
  // The quiet stage: every quiet move but the killers and counter moves, best entry first (the
  // hash move comes again: only the search skips it).
  std::vector<std::string> quiets;
  for (const Picked& p : picked)
    if (p.stage == STAGE_QUIETS) quiets.push_back(p.move);
  EXPECT_EQ(quiets.size(), 11u);
  EXPECT_EQ(std::count(quiets.begin(), quiets.end(), "h2h3"), 1);
  EXPECT_EQ(std::count(quiets.begin(), quiets.end(), "d1d4"), 0);
  EXPECT_EQ(std::count(quiets.begin(), quiets.end(), "e1d2"), 0);
  EXPECT_EQ(quiets.front(), "e4e5") << "equal history: the larger entry (move code) first";
}

TEST_F(SingleProcess, PickerWithoutHashMoveAndWithUnsortedBadCaptures) {
  // Three queens can take the pawn on d5, and each loses itself to the pawns behind it.
  setup("4k3/8/2p1p3/3p4/8/8/Q7/3QK2Q w - - 0 1");
  const std::vector<Picked> sorted = run_picker(STAGE_START, 0);
  ASSERT_FALSE(sorted.empty());
  EXPECT_EQ(sorted.front().stage, STAGE_QUIETS) << "no hash move, no passing capture, no killer";
  EXPECT_EQ(moves_of_stage(sorted, STAGE_CAPTURES), "");
  // Equal scores: sorted, the larger entries (move codes) first; unsorted, the order the
  // partition left them in (each failing entry swapped to the front in turn).
  EXPECT_EQ(moves_of_stage(sorted, STAGE_BAD_CAPTURES), "a2d5 h1d5 d1d5");
  const std::vector<Picked> unsorted = run_picker(STAGE_START, 0, PICK_BAD_CAPTURES_UNSORTED);
  EXPECT_EQ(moves_of_stage(unsorted, STAGE_BAD_CAPTURES), "a2d5 d1d5 h1d5");
}

TEST_F(SingleProcess, PickerEvasionAndTacticalSequences) {
  // In check: the hash move, then every evasion by key (killers above history), then nothing.
  setup("4k3/8/8/8/4r3/8/8/4K3 w - - 0 1");
  current_state->killers[0] = make_move_code(sq("e1"), sq("f2"));
  current_state->killers[1] = make_move_code(sq("e1"), sq("d2"));
  const std::vector<Picked> evasions =
      run_picker(STAGE_EVASION_START, make_move_code(sq("e1"), sq("d1")));
  ASSERT_EQ(evasions.size(), 5u);
  EXPECT_EQ(evasions[0].move, "e1d1");
  EXPECT_EQ(evasions[0].stage, STAGE_EVASION_HASH_MOVE);
  EXPECT_EQ(moves_of_stage(evasions, STAGE_EVASIONS), "e1f2 e1d2 e1f1 e1d1");
  EXPECT_EQ(current_state->pick_stage, STAGE_EVASION_END);

  // Captures and checks: the captures of the targets, losing ones too, best first, then the
  // quiet checks.
  setup("4k3/8/2p5/3p4/4P3/8/7Q/3RK3 w - - 0 1");
  current_state->capture_targets = board.piece_bitboards[BLACK];
  const std::vector<Picked> tactical = run_picker(STAGE_TACTICAL_START, 0);
  EXPECT_EQ(moves_of_stage(tactical, STAGE_TACTICAL_CAPTURES), "e4d5 d1d5");
  int checks = 0;
  for (const Picked& p : tactical) {
    if (p.stage != STAGE_QUIET_CHECKS) continue;
    ++checks;
    EXPECT_TRUE(move_gives_check<WHITE>(make_move_code(sq(p.move.c_str()), sq(p.move.c_str() + 2))))
        << p.move;
  }
  EXPECT_GT(checks, 0);
  EXPECT_EQ(current_state->pick_stage, STAGE_TACTICAL_END);
}

// ---------------------------------------------------------------------------------------------
// The root list and the searches.

TEST_F(SingleProcess, RootSortKeysCarryTheOrder) {
  // After an iteration in which move 5 became best and move 3 only failed high in its zero-window
  // search: move 5 (key 8), the former first move (2), move 3 (1), the others as they were.
  const u32 moves[] = {101, 102, 103, 104, 105, 106, 107};
  const int keys[] = {2, 0, 1, 0, 8, 0, 0};
  for (int i = 0; i < 7; ++i) compact_root_list[i] = make_root_entry(keys[i], moves[i]);
  compact_root_list[7] = 0;
  sort_root_moves(&compact_root_list[7]);
  const u32 expected[] = {105, 101, 103, 102, 104, 106, 107};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(root_entry_move(compact_root_list[i]), expected[i]) << i;
  EXPECT_EQ(compact_root_list[7], 0u);
}

TEST_F(SingleProcess, RootListPutsTheDeeperStoredMoveFirst) {
  setup("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  const u32 main_move = make_move_code(sq("f1"), sq("c4"));
  const u32 pv_move = make_move_code(sq("f1"), sq("b5"));
  hash_store_lower(main_move, 10, 6);
  pv_hash_store(pv_move, 20, 8, 0, 0, 0);
  build_root_moves<WHITE>();
  EXPECT_EQ(root_entry_move(compact_root_list[0]), pv_move);
  int count = 0, listed_pv = 0;
  for (; compact_root_list[count]; ++count) listed_pv += compact_root_list[count] == pv_move;
  EXPECT_EQ(count, 27);
  EXPECT_EQ(listed_pv, 1) << "the hash move is listed once";

  // A stored move that does not fit the position is not used.
  new_game(1);
  setup("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  hash_store_lower(make_move_code(sq("f1"), sq("f5")), 10, 6);  // f1f5 is blocked
  build_root_moves<WHITE>();
  EXPECT_NE(root_entry_move(compact_root_list[0]), make_move_code(sq("f1"), sq("f5")));

  // A hash move outside "searchmoves" is not listed at all.
  new_game(1);
  setup("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  pv_hash_store(pv_move, 20, 8, 0, 0, 0);
  searchmoves_active = 1;
  searchmoves_count = 1;
  searchmoves[0] = u16(main_move);
  build_root_moves<WHITE>();
  EXPECT_EQ(root_entry_move(compact_root_list[0]), main_move);
  EXPECT_EQ(compact_root_list[1], 0u);
}

TEST_F(SingleProcess, TwoHundredEighteenRootMovesAndTheirMultiPvCopy) {
  setup("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
  build_root_moves<WHITE>();
  int count = 0;
  while (compact_root_list[count]) ++count;
  EXPECT_EQ(count, 218);
  multipv = 3;
  ::testing::internal::CaptureStdout();  // the MultiPV loop prints its depth lines always
  go("go depth 1");
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(multipv_list[218], 0u);
  EXPECT_NE(multipv_list[217] & 0xffff, 0u);
}

TEST_F(SingleProcess, DeepEnoughPvHashEntriesAnswerAtOnce) {
  setup("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  const u32 stored = make_move_code(sq("f1"), sq("b5"));
  // The PV search trusts the entry whatever the fifty-move counters: stored at 10, probed at 60.
  current_state->fifty_counter = 10;
  pv_hash_store(stored, 77, 10, 0, 0, 0);
  current_state->fifty_counter = 60;
  EXPECT_EQ(search_pv<WHITE>(-MATE_SCORE, MATE_SCORE, 8, 0), 77);
  EXPECT_EQ(current_state->best_move, stored);
  option_pv_hash = 0;
  EXPECT_NE(search_pv<WHITE>(-100, 100, 4, 0), 77) << "with PV Hash off it searches";
  option_pv_hash = 1;

  // The root search returns the stored score and leaves the reported move alone.
  current_state->fifty_counter = 0;
  build_root_moves<WHITE>();
  root_best_move = make_move_code(sq("d2"), sq("d4"));
  const u64 before = nodes;
  EXPECT_EQ(search_root<WHITE>(-MATE_SCORE, MATE_SCORE, 8), 77);
  EXPECT_EQ(nodes, before) << "no move is searched";
  EXPECT_EQ(root_best_move, make_move_code(sq("d2"), sq("d4")));
  EXPECT_EQ(root_entry_key(compact_root_list[0]), 2) << "the list is sorted and re-keyed first";
}

template <int Us>
int pv_search(int depth) {
  return search_pv<Us>(-MATE_SCORE, MATE_SCORE, depth, 0);
}

TEST_F(SingleProcess, DriverSearchesLeaveTheRootAndRepeatTheirNodeCounts) {
  const char* fen = "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 1 7";
  const std::string position = std::string("position fen ") + fen + " moves h2h3 h7h6";
  std::snprintf(command_line, COMMAND_LINE_SIZE, "%s", position.c_str());
  uci_position();
  const Board board_before = board;
  const u64 key = state_stack[0].key;
  const i32 key_index = key_history_index;
  go("go depth 8");
  const u64 first = nodes;
  EXPECT_GT(first, 0u);
  EXPECT_NE(root_best_move, 0u);
  EXPECT_EQ(std::memcmp(&board, &board_before, sizeof board), 0);
  EXPECT_EQ(current_state, state_stack);
  EXPECT_EQ(state_stack[0].key, key);
  EXPECT_EQ(key_history_index, key_index);

  for (bool hardware : {true, false}) {
    if (hardware && !saved_popcnt) continue;
    cpu_has_popcnt = hardware;
    new_game(1);
    info_output = 0;
    std::snprintf(command_line, COMMAND_LINE_SIZE, "%s", position.c_str());
    uci_position();
    go("go depth 8");
    EXPECT_EQ(nodes, first) << (hardware ? "hardware" : "software") << " popcount";
  }
}

TEST_F(SingleProcess, DrawsScoreZero) {
  // Stalemate: the searches score it 0 and store it at depth 127.
  setup("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(pv_search<BLACK>(6), 0);
  const HashEntry* e = hash_find(current_state->key);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->lower_depth, 127);
  EXPECT_EQ(e->upper_depth, 127);
  // The root search of a stalemate returns 0 as well.
  build_root_moves<BLACK>();
  EXPECT_EQ(compact_root_list[0], 0u);
  EXPECT_EQ(search_root<BLACK>(-MATE_SCORE, MATE_SCORE, 6), 0);

  // A repetition: the knights went out and came back, so the position repeats.
  std::snprintf(command_line, COMMAND_LINE_SIZE,
                "position fen 4k3/8/8/8/8/8/8/4K1N1 w - - 0 1 moves g1f3 e8d8 f3g1 d8e8");
  uci_position();
  evaluate_position();
  make_move<WHITE>(make_move_code(sq("g1"), sq("f3")));
  evaluate_position();
  EXPECT_EQ(search_scout<BLACK>(1, 6, FLAG_PROBE_HASH | FLAG_CHECK_DRAWS | FLAG_EVALUATE), 0)
      << "the position after g1f3 has been seen four plies back";
  unmake_move<WHITE>(make_move_code(sq("g1"), sq("f3")));
}

// ---------------------------------------------------------------------------------------------
// The quiescence margin steps: a class leaves the capture targets only while eval + margin stays
// below alpha, and only when the side to move attacks one of its units.

TEST_F(SingleProcess, QuiescenceDropsOnlyAttackedClasses) {
  // White attacks the Black knight on d5 (with its knight on c3) but no Black pawn, rook or
  // queen; nothing of White's can be taken back.
  setup("r3k3/p7/8/3n4/8/2N5/8/4K3 w - - 0 1");
  const int eval = current_state->eval;
  const u64 black = board.piece_bitboards[BLACK];
  const u64 knights = board.piece_bitboards[BLACK_KNIGHT];

  // alpha = eval + 600: the pawns stay (none attacked), the minor pieces go (best eval + 500),
  // the rook stays (700 is not below 600).
  search_quiescence<WHITE>(eval + 600, eval + 601, -3, 0);
  EXPECT_EQ(state_stack[0].capture_targets, black & ~knights);

  // alpha = eval + 200: the steps end at once; every unit stays a target.
  search_quiescence<WHITE>(eval + 200, eval + 201, -3, 0);
  EXPECT_EQ(state_stack[0].capture_targets, black);

  // Far below alpha with no unit attacked: every unit stays, best stays the stand pat.
  setup("r3k3/p7/8/8/8/8/8/4K3 w - - 0 1");
  const int quiet_eval = current_state->eval;
  EXPECT_EQ(search_quiescence<WHITE>(quiet_eval + 3000, quiet_eval + 3001, -3, 0), quiet_eval + 3);
  EXPECT_EQ(state_stack[0].capture_targets, board.piece_bitboards[BLACK]);
}

TEST_F(SingleProcess, SingularLevelsGiveTheExtensionsOfTheMultiProcessRevision) {
  // parent extension 0: levels 1 and 2 give 2 and 3; 1: 1 and 2; 2 or more: 1 and 1.
  const int expected[4][2] = {{2, 3}, {1, 2}, {1, 1}, {1, 1}};
  for (int parent = 0; parent < 4; ++parent)
    for (int level = 1; level <= 2; ++level)
      EXPECT_EQ(singular_extension_of(level, parent), expected[parent][level - 1])
          << "parent " << parent << " level " << level;
}

}  // namespace

#endif  // MORV_REVISION_29
