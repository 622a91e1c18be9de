// The process group seen from outside: how many children run after each Threads value, that
// none outlives the main process however it ends, that a dead child or a failed start does not
// stop the engine, and that several processes find the same mates as one.
#include "board/build_config.h"
#if MORV_REVISION_29
// The single-process revision has no process group: nothing here exists in its builds.
#include <gtest/gtest.h>
TEST(ProcessGroup, OnlyInTheMultiProcessRevision) {
  GTEST_SKIP() << "2.9 alpha runs as one process";
}
#else
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <regex>
#include <string>
#include <vector>

#include "control/process_group.h"
#include "tests/engine_process.h"
#include "tests/smp_process.h"

using smp_test::engine_children;
using smp_test::SharedBlockView;
using smp_test::wait_for_child_count;

namespace {

constexpr int kReplyMs = 20000;

bool ready(EngineProcess& engine) {
  engine.send("isready");
  return engine.read_until("readyok", kReplyMs).found;
}

void set_threads(EngineProcess& engine, int count) {
  engine.send("setoption name Threads value " + std::to_string(count));
}

// The score words ("mate 3", "cp 20") of the last "info depth" line before "bestmove".
std::string final_score(const EngineProcess::Lines& lines) {
  static const std::regex score(" score ((mate|cp) -?[0-9]+)");
  std::string last;
  for (const std::string& line : lines.lines) {
    std::smatch m;
    if (line.rfind("info depth", 0) == 0 && std::regex_search(line, m, score)) last = m[1];
  }
  return last;
}

TEST(ProcessGroupRules, DefaultCountAndPinning) {
  struct Count {
    int processors;
    bool hyper_threading;
    int processes;
  };
  for (const Count& c :
       {Count{1, false, 1}, Count{1, true, 1}, Count{2, true, 1}, Count{8, true, 4},
        Count{8, false, 8}, Count{15, false, 15}, Count{40, false, 16}, Count{64, true, 16}})
    EXPECT_EQ(default_process_count_for(c.processors, c.hyper_threading), c.processes)
        << c.processors << (c.hyper_threading ? " with" : " without") << " hyper-threading";

  // Eight processors: one core each for the first half of the indexes, then the siblings.
  const int eight[] = {0, 2, 4, 6, 1, 3, 5, 7};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pinned_processor(i, 8), eight[i]) << i;
  // An odd count goes by index and wraps.
  const int three[] = {0, 1, 2, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pinned_processor(i, 3), three[i]) << i;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pinned_processor(i, 1), 0);
}

TEST(ProcessGroup, ThreadsValueGivesThatManyProcesses) {
  EngineProcess engine(MORV_BINARY);
  ASSERT_TRUE(engine.started());
  ASSERT_TRUE(ready(engine));
  SharedBlockView view(engine.pid());
  ASSERT_NE(view.block(), nullptr);

  struct Case {
    int threads;
    int children;
  };
  for (const Case& c : {Case{4, 3}, Case{2, 1}, Case{1, 0}, Case{3, 2}}) {
    SCOPED_TRACE("Threads " + std::to_string(c.threads));
    set_threads(engine, c.threads);
    ASSERT_TRUE(ready(engine));
    EXPECT_EQ(wait_for_child_count(engine.pid(), c.children, 5000), c.children);
    EXPECT_EQ(view.block()->process_count, c.threads);
    // The controller's pipes stay with the main process.
    for (int child : engine_children(engine.pid()))
      for (int fd = 0; fd < 3; ++fd)
        EXPECT_EQ(smp_test::descriptor_target(child, fd), "/dev/null") << "fd " << fd;
  }
}

TEST(ProcessGroup, NoChildOutlivesTheMainProcess) {
  enum class End { QUIT, END_OF_INPUT, KILLED };
  for (End end : {End::QUIT, End::END_OF_INPUT, End::KILLED}) {
    SCOPED_TRACE(int(end));
    EngineProcess engine(MORV_BINARY);
    ASSERT_TRUE(engine.started());
    set_threads(engine, 4);
    ASSERT_TRUE(ready(engine));
    const int main_pid = engine.pid();
    ASSERT_EQ(wait_for_child_count(main_pid, 3, 5000), 3);
    if (end == End::QUIT) engine.send("quit");
    if (end == End::END_OF_INPUT) engine.close_input();
    if (end == End::KILLED) kill(main_pid, SIGKILL);
    const int status = engine.wait_exit(5000);
    EXPECT_EQ(status, end == End::KILLED ? -SIGKILL : 0);
    EXPECT_EQ(wait_for_child_count(main_pid, 0, 1000), 0);
    // The shared memory went with the processes: nothing named after the instance remains.
    if (DIR* shm = opendir("/dev/shm")) {
      while (dirent* entry = readdir(shm))
        EXPECT_EQ(std::string(entry->d_name).find(std::to_string(main_pid)), std::string::npos)
            << entry->d_name;
      closedir(shm);
    }
  }
}

// The child index (third argument after the program) of a live child.
std::string child_index(int child) {
  const std::vector<std::string> words = smp_test::command_words(child);
  return words.size() >= 4 ? words[3] : std::string();
}

// The live child with that index, 0 when there is none.
int child_with_index(int main_pid, const std::string& index) {
  for (int child : engine_children(main_pid))
    if (child_index(child) == index) return child;
  return 0;
}

// The child indexes of the live children, sorted.
std::vector<std::string> child_indexes(int main_pid) {
  std::vector<std::string> indexes;
  for (int child : engine_children(main_pid)) {
    const std::string index = child_index(child);
    if (!index.empty()) indexes.push_back(index);
  }
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

TEST(ProcessGroup, ChildKilledDuringSearchDoesNotHangTheRestart) {
  EngineProcess engine(MORV_BINARY);
  ASSERT_TRUE(engine.started());
  set_threads(engine, 4);
  ASSERT_TRUE(ready(engine));
  ASSERT_EQ(wait_for_child_count(engine.pid(), 3, 5000), 3);
  engine.send("position startpos");
  engine.send("go infinite");
  usleep(500 * 1000);
  // The first child is the one most likely to be inside a split-point move.
  const int first = child_with_index(engine.pid(), "1");
  ASSERT_GT(first, 0);
  kill(first, SIGKILL);
  usleep(200 * 1000);
  engine.send("stop");
  EXPECT_TRUE(engine.read_until("bestmove", kReplyMs).found);
  set_threads(engine, 2);
  ASSERT_TRUE(ready(engine));
  EXPECT_EQ(wait_for_child_count(engine.pid(), 1, 5000), 1);
  engine.send("go depth 6");
  EXPECT_TRUE(engine.read_until("bestmove", kReplyMs).found);
}

TEST(ProcessGroup, ThreadsSetAgainReplacesADeadChild) {
  EngineProcess engine(MORV_BINARY);
  ASSERT_TRUE(engine.started());
  set_threads(engine, 4);
  ASSERT_TRUE(ready(engine));
  ASSERT_EQ(wait_for_child_count(engine.pid(), 3, 5000), 3);
  // With every child alive the current value restarts nothing.
  const std::vector<int> before = engine_children(engine.pid());
  set_threads(engine, 4);
  ASSERT_TRUE(ready(engine));
  EXPECT_EQ(engine_children(engine.pid()), before);

  // As the out-of-memory killer would: child 2 ends without a word. It has ended when it is a
  // zombie (its command line vanishes a little earlier, while it still exits).
  const int victim = child_with_index(engine.pid(), "2");
  ASSERT_GT(victim, 0);
  kill(victim, SIGKILL);
  for (int i = 0; i < 500 && smp_test::process_state(victim) != 'Z'; ++i) usleep(10 * 1000);
  ASSERT_EQ(smp_test::process_state(victim), 'Z');
  ASSERT_EQ(wait_for_child_count(engine.pid(), 2, 5000), 2);
  set_threads(engine, 4);
  ASSERT_TRUE(ready(engine));
  EXPECT_EQ(wait_for_child_count(engine.pid(), 3, 5000), 3);
  EXPECT_EQ(child_indexes(engine.pid()), (std::vector<std::string>{"1", "2", "3"}));
  engine.send("position startpos");
  engine.send("go depth 8");
  EXPECT_TRUE(engine.read_until("bestmove", kReplyMs).found);
  EXPECT_EQ(engine_children(engine.pid()).size(), 3u);
}

// The main process's split-point locks of plies 1 to 40 as a child leaves them when it is killed
// inside its few locked steps: held, with that child's mark (1 + its index) in the lock word.
void hold_locks_as_dead_child(int main_pid, int index) {
  const std::string wanted = "/memfd:MORV_SHARED_" + std::to_string(main_pid) + " (deleted)";
  for (int fd = 3; fd < 256; ++fd) {
    if (smp_test::descriptor_target(main_pid, fd) != wanted) continue;
    const std::string path = "/proc/" + std::to_string(main_pid) + "/fd/" + std::to_string(fd);
    const int own = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(own, 0);
    void* address = mmap(nullptr, sizeof(SharedBlock), PROT_READ | PROT_WRITE, MAP_SHARED, own, 0);
    close(own);
    ASSERT_NE(address, MAP_FAILED);
    SharedBlock* block = static_cast<SharedBlock*>(address);
    for (int ply = 1; ply <= 40; ++ply)
      __atomic_store_n(&block->slots[0].split_points[ply].spin_lock, 1 + index, __ATOMIC_RELEASE);
    munmap(address, sizeof(SharedBlock));
    return;
  }
  FAIL() << "no shared block";
}

TEST(ProcessGroup, LockOfAChildKilledWhileHoldingItHangsNeitherSearchNorRestart) {
  EngineProcess engine(MORV_BINARY);
  ASSERT_TRUE(engine.started());
  set_threads(engine, 3);
  ASSERT_TRUE(ready(engine));
  ASSERT_EQ(wait_for_child_count(engine.pid(), 2, 5000), 2);
  for (int child : engine_children(engine.pid())) {
    const std::vector<std::string> words = smp_test::command_words(child);
    if (words.size() >= 4 && words[3] == "1") kill(child, SIGKILL);
  }
  ASSERT_EQ(wait_for_child_count(engine.pid(), 1, 5000), 1);
  hold_locks_as_dead_child(engine.pid(), 1);
  engine.send("position startpos");
  engine.send("go depth 10");
  EXPECT_TRUE(engine.read_until("bestmove", kReplyMs).found);
  set_threads(engine, 2);
  ASSERT_TRUE(ready(engine));
  EXPECT_EQ(wait_for_child_count(engine.pid(), 1, 5000), 1);
  SharedBlockView view(engine.pid());
  ASSERT_NE(view.block(), nullptr);
  EXPECT_EQ(view.leftovers(), "");
  engine.send("go depth 8");
  EXPECT_TRUE(engine.read_until("bestmove", kReplyMs).found);
}

TEST(ProcessGroup, FailedChildStartIsReportedAndTheEngineGoesOn) {
  // One process allowed for the user the engine runs as: every child start fails. Root is
  // exempt from the limit, so as root the engine runs as "nobody".
  std::vector<std::string> args = {"--nproc=1"};
  if (geteuid() == 0)
    args.insert(args.end(),
                {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  args.push_back(MORV_BINARY);
  if (access("/usr/bin/prlimit", X_OK) != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "prlimit and setpriv are needed to make the child start fail";
  EngineProcess engine("/usr/bin/prlimit", args);
  ASSERT_TRUE(engine.started());
  set_threads(engine, 3);
  engine.send("isready");
  const EngineProcess::Lines lines = engine.read_until("readyok", kReplyMs);
  ASSERT_TRUE(lines.found);
  int errors_after_banner = 0;
  bool banner = false;
  static const std::regex error_line("Error [0-9]+");
  for (const std::string& line : lines.lines) {
    if (line.rfind("Morv", 0) == 0) banner = true;
    if (banner && std::regex_match(line, error_line)) ++errors_after_banner;
  }
  EXPECT_TRUE(banner);
  EXPECT_EQ(errors_after_banner, 2);  // children 1 and 2 of the restart
  EXPECT_EQ(engine_children(engine.pid()).size(), 0u);
  engine.send("position startpos");
  engine.send("go depth 6");
  EXPECT_TRUE(engine.read_until("bestmove", kReplyMs).found);
}

TEST(ProcessGroup, HandStartedChildExitsAtOnce) {
  const std::vector<std::vector<std::string> > starts = {
      {"child", "1", "99"}, {"child", "0", "1"}, {"child"}, {"child", "99999", "16"}};
  for (const std::vector<std::string>& args : starts) {
    SCOPED_TRACE(args.size() > 1 ? args[1] + " " + args[2] : "bare");
    EngineProcess engine(MORV_BINARY, args);
    ASSERT_TRUE(engine.started());
    EXPECT_FALSE(engine.read_line(1000).has_value());  // prints nothing
    EXPECT_EQ(engine.wait_exit(1000), 1);
  }
}

TEST(ProcessGroup, StoppedSearchesLeaveNothingSet) {
  EngineProcess engine(MORV_BINARY);
  ASSERT_TRUE(engine.started());
  set_threads(engine, 4);
  ASSERT_TRUE(ready(engine));
  SharedBlockView view(engine.pid());
  ASSERT_NE(view.block(), nullptr);
  const char* positions[] = {
      "startpos", "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
  for (const char* position : positions) {
    SCOPED_TRACE(position);
    engine.send(std::string("position ") + position);
    engine.send("go infinite");
    usleep(400 * 1000);
    engine.send("stop");
    ASSERT_TRUE(engine.read_until("bestmove", kReplyMs).found);
    EXPECT_EQ(smp_test::wait_for_clear_block(view, 1000), "");
  }
}

// Mates as a second opinion gave them; depth in plies.
struct MateCase {
  const char* fen;
  int depth;
  const char* score;
};
const MateCase kMates[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 8, "mate 1"},
    {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 10, "mate 3"},
    {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 10, "mate 3"},
    {"5rk1/1b3ppp/8/2RN4/8/8/2Q2PPP/6K1 w - - 0 1", 10, "mate 3"},
    {"8/8/8/8/8/2k5/8/K6Q w - - 0 1", 14, "mate 6"},
};

TEST(ProcessGroup, FourProcessesFindTheMatesOfOne) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE("Threads " + std::to_string(threads));
    EngineProcess engine(MORV_BINARY);
    ASSERT_TRUE(engine.started());
    set_threads(engine, threads);
    ASSERT_TRUE(ready(engine));
    SharedBlockView view(engine.pid());
    ASSERT_NE(view.block(), nullptr);
    for (const MateCase& c : kMates) {
      SCOPED_TRACE(c.fen);
      engine.send("ucinewgame");
      engine.send(std::string("position fen ") + c.fen);
      engine.send("go depth " + std::to_string(c.depth));
      const EngineProcess::Lines lines = engine.read_until("bestmove", 60000);
      ASSERT_TRUE(lines.found);
      EXPECT_EQ(final_score(lines), c.score);
      // After the search nothing of the group's bookkeeping is left set.
      EXPECT_EQ(smp_test::wait_for_clear_block(view, 1000), "");
    }
    // No child died on the way (under the sanitizers a fault ends the child at once).
    EXPECT_EQ(engine_children(engine.pid()).size(), std::size_t(threads - 1));
  }
}

}  // namespace
#endif  // MORV_REVISION_29
