// The UCI surface of the engine: the "uci" reply byte for byte, "isready", the exit status at
// "quit" and at the end of input, and the "setoption" rules (prefix words, fixed value offsets,
// clamps, powers of two, restart decisions), the last in-process on the parsing function.
#include "control/uci.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "board/build_config.h"
#include "board/tables.h"
#include "control/hash_memory.h"
#include "control/options.h"
#include "control/process_state.h"
#include "control/search_control.h"
#include "engine_process.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "search/hash.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The engine as a process.

int expected_threads_max() {
  init_processor_list();
  return std::min(processor_list_count(), 16);
}

TEST(UciProcess, BannerFirstThenExactUciReply) {
  if constexpr (kRevision29) GTEST_SKIP() << "2.8 beta reply (single_process_test covers 2.9)";
  const EngineRun run = run_engine("uci\nquit\n");
  ASSERT_EQ(run.exit_status, 0);
  const std::vector<std::string> lines = output_lines(run.output);
  std::vector<std::string> expected = {
      kIs64Bit ? "Morv 2.8 beta x64" : "Morv 2.8 beta",
      kIs64Bit ? "id name Morv 2.8 beta x64" : "id name Morv 2.8 beta",
      "id author Harrowmondel",
      kIs64Bit ? "option name Hash type spin min 1 max 65536 default 16"
               : "option name Hash type spin min 1 max 1024 default 16",
      "option name Ponder type check default false",
      "option name MultiPV type spin min 1 max 64 default 1",
      "option name Clear Hash type button",
      "THREADS",
      "option name PV Hash type check default true",
      "option name Aspiration window type check default true",
  };
  if (kLargePages) expected.push_back("option name Large memory pages type check default true");
  expected.push_back("uciok");
  ASSERT_EQ(lines.size(), expected.size()) << run.output;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (expected[i] != "THREADS") {
      EXPECT_EQ(lines[i], expected[i]);
      continue;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m,
                                 std::regex("option name Threads type spin min 1 max (\\d+) "
                                            "default (\\d+)")))
        << lines[i];
    const int max = std::stoi(m[1]);
    const int def = std::stoi(m[2]);
    EXPECT_EQ(max, expected_threads_max());
    // The default is the processor count, or half of it with hyper-threading.
    EXPECT_TRUE(def == max || def == std::max(1, expected_threads_max() / 2)) << lines[i];
  }
}

TEST(UciProcess, RestartsKeepTheEngineAnswering) {
  if constexpr (kRevision29) GTEST_SKIP() << "2.9 alpha has no restart";
  // Each of these changes rebuilds the process group and the memory; the second "uci" shows the
  // new count as Threads' default.
  const EngineRun run = run_engine(
      "setoption name Threads value 3\nsetoption name Hash value 32\n"
      "setoption name Large memory pages value false\nsetoption name Hash value 32\n"
      "uci\nisready\nquit\n",
      EngineInput::SCRIPT, 60);
  ASSERT_EQ(run.exit_status, 0);
  EXPECT_NE(run.output.find("option name Threads type spin min 1 max " +
                            std::to_string(expected_threads_max()) + " default 3\n"),
            std::string::npos)
      << run.output;
  // The restart does not print the banner again.
  const std::vector<std::string> lines = output_lines(run.output);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(kBanner)), 1);
  EXPECT_NE(run.output.find("readyok\n"), std::string::npos);
}

TEST(UciProcess, ExitStatusZeroOnQuitAndAtEndOfInput) {
  struct Case {
    const char* script;
    EngineInput input;
    bool answers_isready;
  } cases[] = {
      {"isready\nquit\nisready\n", EngineInput::SCRIPT, true},  // nothing after "quit" runs
      {"isready\n", EngineInput::SCRIPT, true},                 // end of file
      {"", EngineInput::SCRIPT, false},
      {"isready", EngineInput::SCRIPT, false},  // a last line without a line feed is not run
      {"", EngineInput::CLOSED, false},         // a read error ends it too, no spinning
  };
  for (const Case& c : cases) {
    const EngineRun run = run_engine(c.script, c.input, 10);
    EXPECT_EQ(run.exit_status, 0) << c.script;
    EXPECT_EQ(run.output.rfind(kBanner, 0), 0u) << c.script;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), c.answers_isready ? 2 : 1)
        << run.output;
    if (c.answers_isready) {
      EXPECT_NE(run.output.find("\nreadyok\n"), std::string::npos);
    }
  }
}

TEST(UciProcess, LinesThatMatchNothingGetNoReply) {
  // Of two carriage returns only one is dropped, so "isready" is no whole-line match; "ucix",
  // "Uci", an empty line and a lone carriage return match nothing either. "stop" without a
  // search since the start prints only the node line.
  const EngineRun run =
      run_engine("isready\r\r\nucix\nUci\n\n   \n\r\nstop\nisready\n");
  ASSERT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, std::string(kBanner) + "\ninfo nodes 0 score cp 0\nreadyok\n");
}

TEST(UciProcess, OverLongLinesAreHandledInPieces) {
  // 200,000 bytes without a line feed, then a line of 65,535 bytes, then real commands. The
  // pieces of the long lines match no command; a piece that begins with "isready" is a line.
  std::string script(200000, 'x');
  script += "\n";
  script += std::string(65535, 'p') + "\n";
  script += std::string(65535, 'y') + "isready\n";
  script += "setoption name MultiPV value " + std::string(70000, '9') + "\n";
  script += "position startpos moves " + std::string(70000, 'e') + "\n";
  script += "isready\nquit\n";
  const EngineRun run = run_engine(script);
  EXPECT_EQ(run.exit_status, 0);
  const std::vector<std::string> lines = output_lines(run.output);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "readyok"), 2) << run.output.substr(0, 500);
}

// ---------------------------------------------------------------------------------------------
// "setoption" in-process.

class SetOption : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_tables();
    allocate_hash();
  }

  void SetUp() override {
    if constexpr (kRevision29) GTEST_SKIP() << "2.8 beta option rules (single_process_test: 2.9)";
    saved_entries = hash_entries;
    saved_mask = hash_mask;
    saved_process_count = process_count;
    process_count = 1;
    requested_process_count = 0;
    multipv = 1;
    option_ponder = 0;
    option_pv_hash = 1;
    option_aspiration = 1;
    option_large_pages = 1;
    search_running = 0;
    stop_requested = 0;
    hash_realloc = 7;  // neither value, so a test sees whether a rule wrote it
  }

  void TearDown() override {
    if constexpr (kRevision29) return;  // SetUp skipped before saving anything
    hash_entries = saved_entries;
    hash_mask = saved_mask;
    process_count = saved_process_count;
    search_running = 0;
    stop_requested = 0;
    multipv = 1;
    option_large_pages = 1;
  }

  // Runs the line as the dispatcher gets it: in command_line, over whatever an earlier line
  // left in the buffer.
  OptionEffect apply(const std::string& line) {
    std::memset(command_line, '7', sizeof command_line);
    std::memcpy(command_line, line.c_str(), line.size() + 1);
    return apply_setoption(command_line);
  }

  u64 saved_entries = 0;
  u64 saved_mask = 0;
  int saved_process_count = 1;
};

constexpr u64 MB = 65536;  // entries per megabyte

TEST_F(SetOption, HashIsClampedToPowersOfTwoAndRestartsOnlyOnChange) {
  struct Case {
    const char* line;
    u64 entries;
  } cases[] = {
      {"setoption name Hash value 100", 64 * MB},
      {"setoption name Hash value 64", 64 * MB},
      {"setoption name Hash value 1", 1 * MB},
      {"setoption name Hash value 0", 1 * MB},
      {"setoption name Hash value -5", 1 * MB},
      {"setoption name Hash value abc", 1 * MB},
      {"setoption name Hash value", 1 * MB},  // no value: 0, clamped
      {"setoption name Hash", 1 * MB},
      {"setoption name Hash value 100000", u64(MAX_HASH_MB) * MB},
      {"setoption name Hash value 99999999999999999999", u64(MAX_HASH_MB) * MB},
      {"setoption name Hash value 1023", 512 * MB},
      {"setoption name Hash value 32\r", 32 * MB},
      {"setoption name Hash value  32", 32 * MB},  // strtol skips the extra blank
  };
  for (Case c : cases) {
    // On a machine with less memory a large value comes down to what fits.
    c.entries = fit_hash_entries_to_memory(c.entries);
    hash_entries = 16 * MB;
    hash_mask = saved_mask;
    hash_realloc = 7;
    const bool change = c.entries != 16 * MB;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(apply(c.line), change ? OptionEffect::RESTART : OptionEffect::NONE) << c.line;
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(hash_entries, c.entries) << c.line;
    EXPECT_EQ(hash_mask, change ? c.entries - 4 : saved_mask) << c.line;
    EXPECT_EQ(hash_realloc, change ? 1 : 7) << c.line;
  }
  if (kIs64Bit) {
    EXPECT_EQ(main_hash_bytes(u64(MAX_HASH_MB) * MB), u64(1) << 36);  // sizes need 64 bits
  }
  EXPECT_EQ(fit_hash_entries_to_memory(1 * MB), 1 * MB);
  EXPECT_EQ(fit_hash_entries_to_memory(u64(1) << 40), fit_hash_entries_to_memory(u64(1) << 39));
  EXPECT_LE(main_hash_bytes(fit_hash_entries_to_memory(u64(1) << 40)), usable_memory_bytes() / 2);
  // The size already in use restarts nothing.
  hash_entries = 16 * MB;
  EXPECT_EQ(apply("setoption name Hash value 16"), OptionEffect::NONE);
}

TEST_F(SetOption, ThreadsComparesTheRawValueAndClampsToSixteen) {
  struct Case {
    const char* line;
    int process_count;
    OptionEffect effect;
    int requested;
  } cases[] = {
      {"setoption name Threads value 3", 1, OptionEffect::RESTART, 3},
      {"setoption name Threads value 40", 4, OptionEffect::RESTART, 16},
      {"setoption name Threads value 0", 1, OptionEffect::RESTART, 1},  // 0 != 1: restarts
      {"setoption name Threads value 1", 1, OptionEffect::NONE, 0},
      {"setoption name Threads value 4", 4, OptionEffect::NONE, 0},
      {"setoption name Threads", 1, OptionEffect::RESTART, 1},
  };
  for (const Case& c : cases) {
    process_count = c.process_count;
    requested_process_count = 0;
    hash_realloc = 7;
    EXPECT_EQ(apply(c.line), c.effect) << c.line;
    EXPECT_EQ(requested_process_count, c.requested) << c.line;
    EXPECT_EQ(hash_realloc, c.effect == OptionEffect::RESTART ? 0 : 7) << c.line;
    EXPECT_EQ(process_count, c.process_count) << "applied only by the restart";
  }
}

TEST_F(SetOption, ValuesWithoutRestart) {
  struct Case {
    const char* line;
    i32* value;
    int expected;
  } cases[] = {
      {"setoption name MultiPV value 3", &multipv, 3},
      {"setoption name MultiPV value 100", &multipv, 64},
      {"setoption name MultiPV value 0", &multipv, 1},
      {"setoption name MultiPV value", &multipv, 1},
      {"setoption name MultiPV", &multipv, 1},  // never the '7's an earlier line left
      {"setoption name Ponder value true", &option_ponder, 1},
      {"setoption name Ponder value false", &option_ponder, 0},
      {"setoption name Ponder value TRUE", &option_ponder, 0},
      {"setoption name Ponder", &option_ponder, 0},
      {"setoption name PV Hash value false", &option_pv_hash, 0},
      {"setoption name PV Hash value true", &option_pv_hash, 1},
      {"setoption name Aspiration window value false", &option_aspiration, 0},
      {"setoption name Aspiration window value true", &option_aspiration, 1},
      {"setoption name Aspiration window value", &option_aspiration, 0},
  };
  for (const Case& c : cases) {
    const u64 entries = hash_entries;
    EXPECT_EQ(apply(c.line), OptionEffect::NONE) << c.line;
    EXPECT_EQ(*c.value, c.expected) << c.line;
    EXPECT_EQ(hash_entries, entries) << c.line;
    EXPECT_EQ(hash_realloc, 7) << c.line;
  }
  // MultiPV also stops a running search at its next poll.
  stop_requested = 0;
  apply("setoption name MultiPV value 2");
  EXPECT_EQ(stop_requested, 1);
}

TEST_F(SetOption, LargePagesRestartsOnlyWhenTheFlagChanges) {
  option_large_pages = 1;
  EXPECT_EQ(apply("setoption name Large memory pages value true"), OptionEffect::NONE);
  EXPECT_EQ(hash_realloc, 7);
  EXPECT_EQ(apply("setoption name Large memory pages value false"), OptionEffect::RESTART);
  EXPECT_EQ(option_large_pages, 0);
  EXPECT_EQ(hash_realloc, 1);
  hash_realloc = 7;
  EXPECT_EQ(apply("setoption name Large memory pages value false"), OptionEffect::NONE);
  EXPECT_EQ(hash_realloc, 7);
  EXPECT_EQ(apply("setoption name Large memory pages"), OptionEffect::NONE);  // no value: false
  EXPECT_EQ(apply("setoption name Large memory pages value true"), OptionEffect::RESTART);
  EXPECT_EQ(option_large_pages, 1);
}

TEST_F(SetOption, WordsSelectByPrefixFirstMatchDecides) {
  struct Case {
    const char* line;
    int multipv;
    int ponder;
    OptionEffect effect;
  } cases[] = {
      // "Hashes" begins with "Hash": the value is read 11 characters after its "H".
      {"setoption name Hashes value 2", 1, 0, OptionEffect::RESTART},
      {"setoption name multipv value 3", 1, 0, OptionEffect::NONE},  // case-sensitive
      {"setoption name Nothing value 3", 1, 0, OptionEffect::NONE},
      {"setoption", 1, 0, OptionEffect::NONE},
      {"setoption ", 1, 0, OptionEffect::NONE},
      {"setoptionMultiPV value 4", 1, 0, OptionEffect::NONE},  // the first word is skipped
      // The first selecting word decides; "Ponder" after it is never looked at.
      {"setoption name MultiPV value 5 Ponder value true", 5, 0, OptionEffect::NONE},
      // Values at fixed offsets from the option's word: blanks before it move both alike,
      // an extra blank behind it moves the value away.
      {"setoption name  Ponder value true", 1, 1, OptionEffect::NONE},
      {"setoption name Ponder  value true", 1, 0, OptionEffect::NONE},
      {"setoption name MultiPV value 3 and more", 3, 0, OptionEffect::NONE},
  };
  for (const Case& c : cases) {
    hash_entries = 16 * MB;
    multipv = 1;
    option_ponder = 0;
    EXPECT_EQ(apply(c.line), c.effect) << c.line;
    EXPECT_EQ(multipv, c.multipv) << c.line;
    EXPECT_EQ(option_ponder, c.ponder) << c.line;
  }
}

TEST_F(SetOption, SizeAndGroupChangesAreIgnoredWhileSearching) {
  search_running = 1;
  hash_entries = 16 * MB;
  option_large_pages = 1;
  EXPECT_EQ(apply("setoption name Hash value 64"), OptionEffect::NONE);
  EXPECT_EQ(apply("setoption name Threads value 5"), OptionEffect::NONE);
  EXPECT_EQ(apply("setoption name Large memory pages value false"), OptionEffect::NONE);
  EXPECT_EQ(hash_entries, 16 * MB);
  EXPECT_EQ(requested_process_count, 0);
  EXPECT_EQ(option_large_pages, 1);
  EXPECT_EQ(hash_realloc, 7);
  // "Clear Hash" is refused too; the other options still take effect.
  hash_table[5].lock = 99;
  apply("setoption name Clear Hash");
  EXPECT_EQ(hash_table[5].lock, 99u);
  apply("setoption name Ponder value true");
  EXPECT_EQ(option_ponder, 1);
}

TEST_F(SetOption, ClearHashEmptiesBothTables) {
  hash_table[5].lock = 99;
  pv_hash_table[7].lock = 98;
  EXPECT_EQ(apply("setoption name Clear Hash"), OptionEffect::NONE);
  EXPECT_EQ(hash_table[5].lock, 0u);
  EXPECT_EQ(pv_hash_table[7].lock, 0u);
  EXPECT_EQ(hash_date, 2);  // cleared to 1, then advanced by the start position's set-up
}

}  // namespace
