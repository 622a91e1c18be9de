// The main hash in huge pages, seen from outside: "Large page hash" is printed exactly when the
// hash got them, the mapping really is made of them at every Hash size, searches run on it, and
// the pages are free again after "quit"; a build without the option never uses them. Needs huge
// pages reserved on the machine (vm.nr_hugepages): without enough free ones every test skips.
// The counts in /proc/meminfo belong to the whole machine, so these tests run alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/build_config.h"
#include "tests/engine_process.h"

namespace {

constexpr int kReplyMs = 20000;
constexpr long kLargestHashMb = 64;

// The huge-page counters of /proc/meminfo.
struct HugePages {
  long free = 0;
  long reserved = 0;  // promised to mappings, not yet touched
  long page_kb = 0;   // 0: the system has no huge pages
  long available() const { return free - reserved; }
};

HugePages huge_pages() {
  HugePages h;
  std::ifstream file("/proc/meminfo");
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string name;
    long value = 0;
    words >> name >> value;
    if (name == "HugePages_Free:") h.free = value;
    if (name == "HugePages_Rsvd:") h.reserved = value;
    if (name == "Hugepagesize:") h.page_kb = value;
  }
  return h;
}

// One mapping of a process, from /proc/<pid>/smaps.
struct Mapping {
  std::string header;  // address range, rights, offset, device, inode and name
  long size_kb = 0;
  long page_kb = 0;
};

std::vector<Mapping> mappings_of(int pid) {
  std::vector<Mapping> all;
  std::ifstream file("/proc/" + std::to_string(pid) + "/smaps");
  std::string line;
  while (std::getline(file, line)) {
    // A mapping's header begins with its address range, each of its fields with a word that ends
    // in ':'.
    const std::string first = line.substr(0, line.find(' '));
    if (first.empty()) continue;
    if (first.back() != ':') {
      all.push_back(Mapping{line});
      continue;
    }
    if (all.empty()) continue;
    const long value = std::atol(line.c_str() + first.size());
    if (first == "Size:") all.back().size_kb = value;
    if (first == "KernelPageSize:") all.back().page_kb = value;
  }
  return all;
}

// The main hash of the engine whose main process is pid; size 0 when there is no such mapping
// (the single-process revision keeps its hash in ordinary memory).
Mapping main_hash_mapping(int pid) {
  const std::string name = "/memfd:MORV_HASH_" + std::to_string(pid) + " ";
  for (const Mapping& m : mappings_of(pid))
    if (m.header.find(name) != std::string::npos) return m;
  return Mapping{};
}

// Kilobytes the process maps in pages of page_kb.
long mapped_in_pages_of(int pid, long page_kb) {
  long total = 0;
  for (const Mapping& m : mappings_of(pid))
    if (m.page_kb == page_kb) total += m.size_kb;
  return total;
}

// The lines up to the answer to "isready"; fails the test when it does not come.
std::vector<std::string> lines_until_ready(EngineProcess& engine) {
  engine.send("isready");
  EngineProcess::Lines lines = engine.read_until("readyok", kReplyMs);
  EXPECT_TRUE(lines.found) << "no readyok";
  return lines.lines;
}

int notices(const std::vector<std::string>& lines) {
  return int(std::count(lines.begin(), lines.end(), std::string(LARGE_PAGE_NOTICE)));
}

// A short search, whose lines go to `seen`; true when it answered.
bool search_answers(EngineProcess& engine, std::vector<std::string>* seen) {
  engine.send("position startpos moves e2e4 e7e5");
  engine.send("go depth 8");
  EngineProcess::Lines lines = engine.read_until("bestmove", kReplyMs);
  seen->insert(seen->end(), lines.lines.begin(), lines.lines.end());
  return lines.found;
}

class LargePages : public ::testing::Test {
 protected:
  void SetUp() override {
    before = huge_pages();
    const long page = std::max(before.page_kb, 1L);
    const long needed = (kLargestHashMb * 1024 + page - 1) / page;
    if (before.page_kb == 0 || before.available() < needed)
      GTEST_SKIP() << "needs " << needed << " free huge pages (vm.nr_hugepages); "
                   << before.available() << " free";
  }

  // Waits up to two seconds for the machine's counters to be back at their values before the
  // test: the memory file goes with its last holder, and the children die just after the main
  // process.
  void expect_pages_back() {
    HugePages now = huge_pages();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while ((now.free != before.free || now.reserved != before.reserved) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      now = huge_pages();
    }
    EXPECT_EQ(now.free, before.free) << "HugePages_Free";
    EXPECT_EQ(now.reserved, before.reserved) << "HugePages_Rsvd";
  }

  HugePages before;
};

TEST_F(LargePages, HashLivesInHugePagesAtEverySize) {
  if constexpr (!kLargePages) GTEST_SKIP() << "a build without the large-page option";
  EngineProcess engine(MORV_BINARY);
  ASSERT_TRUE(engine.started());
  engine.keep_large_page_notice();
  // A child maps the hash as well.
  engine.send("setoption name Threads value 2");
  std::vector<std::string> lines = lines_until_ready(engine);
  // At the start only: the Threads restart keeps the hash.
  EXPECT_EQ(notices(lines), 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), LARGE_PAGE_NOTICE) << "printed as the hash is made, before the banner";

  struct Step {
    const char* command;  // nullptr: the start-up's hash of 16 MB
    long size_kb;         // the mapping: whole huge pages
  };
  const long page = before.page_kb;
  for (const Step& step :
       {Step{nullptr, 16 * 1024}, Step{"setoption name Hash value 64", 64 * 1024},
        Step{"setoption name Hash value 1", std::max(1024L, page)}}) {
    SCOPED_TRACE(step.command != nullptr ? step.command : "start");
    if (step.command != nullptr) {
      engine.send(step.command);
      lines = lines_until_ready(engine);
      EXPECT_EQ(notices(lines), 1);
    }
    const Mapping hash = main_hash_mapping(engine.pid());
    EXPECT_EQ(hash.page_kb, page);
    EXPECT_EQ(hash.size_kb, (step.size_kb + page - 1) / page * page);
    EXPECT_EQ(mapped_in_pages_of(engine.pid(), page), hash.size_kb) << "the hash alone";
    std::vector<std::string> seen;
    EXPECT_TRUE(search_answers(engine, &seen));
    EXPECT_EQ(notices(seen), 0);
  }

  // Switched off: the restart maps ordinary pages and says nothing.
  engine.send("setoption name Large memory pages value false");
  lines = lines_until_ready(engine);
  EXPECT_EQ(notices(lines), 0);
  EXPECT_GT(main_hash_mapping(engine.pid()).size_kb, 0);
  EXPECT_EQ(mapped_in_pages_of(engine.pid(), page), 0);
  std::vector<std::string> seen;
  EXPECT_TRUE(search_answers(engine, &seen));

  engine.send("setoption name Large memory pages value true");
  EXPECT_EQ(notices(lines_until_ready(engine)), 1);
  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(5000), 0);
  expect_pages_back();
}

TEST_F(LargePages, BuildWithoutTheOptionNeverUsesThem) {
  if constexpr (kLargePages) GTEST_SKIP() << "a build with the large-page option";
  EngineProcess engine(MORV_BINARY);
  ASSERT_TRUE(engine.started());
  engine.keep_large_page_notice();
  std::vector<std::string> lines;
  // The 2.8 beta builds without the option still take the option's setoption (and restart); the
  // 2.9 alpha builds know neither it nor Threads.
  for (const char* command :
       {"setoption name Threads value 2", "setoption name Large memory pages value true",
        "setoption name Hash value 64", "setoption name Large memory pages value false",
        "setoption name Large memory pages value true", "setoption name Hash value 16"}) {
    engine.send(command);
    const std::vector<std::string> ready = lines_until_ready(engine);
    lines.insert(lines.end(), ready.begin(), ready.end());
    EXPECT_TRUE(search_answers(engine, &lines)) << command;
    EXPECT_EQ(mapped_in_pages_of(engine.pid(), before.page_kb), 0) << command;
  }
  EXPECT_EQ(notices(lines), 0);
  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(5000), 0);
  expect_pages_back();
}

}  // namespace
