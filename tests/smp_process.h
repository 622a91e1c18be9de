// Helpers of the process-group tests: finding the child processes of a running engine through
// /proc, looking into its shared block, and starting the engine in a chosen directory or with a
// process limit. Test code, not engine code: it talks to the operating system directly.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "search/shared_block.h"
#include "tests/engine_process.h"

namespace smp_test {

// The words of a process's command line; empty when it is gone.
inline std::vector<std::string> command_words(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> words;
  std::string word;
  while (std::getline(file, word, '\0')) words.push_back(word);
  return words;
}

// 'R', 'S', 'Z' ... of /proc/<pid>/stat; 0 when the process is gone.
inline char process_state(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() ? text[paren + 2] : 0;
}

// Live (not zombie) child processes of the engine instance whose main process is main_pid,
// found by their command line "<program> child <main_pid> <index>" wherever they were reparented.
inline std::vector<int> engine_children(int main_pid) {
  std::vector<int> pids;
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return pids;
  const std::string instance = std::to_string(main_pid);
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != 0) continue;
    const std::vector<std::string> words = command_words(int(pid));
    if (words.size() >= 4 && words[1] == "child" && words[2] == instance) {
      const char state = process_state(int(pid));
      if (state != 0 && state != 'Z' && state != 'X') pids.push_back(int(pid));
    }
  }
  closedir(dir);
  return pids;
}

// Waits up to timeout_ms for the number of children to become `expected`; returns the last count.
inline int wait_for_child_count(int main_pid, int expected, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int count = int(engine_children(main_pid).size());
  while (count != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    count = int(engine_children(main_pid).size());
  }
  return count;
}

// Where descriptor fd of a process points ("/dev/null", "pipe:[123]", ...).
inline std::string descriptor_target(int pid, int fd) {
  char target[512];
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

// A read-only view of the shared block of a running engine, opened through its descriptor.
class SharedBlockView {
 public:
  explicit SharedBlockView(int main_pid) {
    const std::string wanted = "/memfd:MORV_SHARED_" + std::to_string(main_pid) + " (deleted)";
    for (int fd = 3; fd < 256 && block_ == nullptr; ++fd) {
      if (descriptor_target(main_pid, fd) != wanted) continue;
      const std::string path = "/proc/" + std::to_string(main_pid) + "/fd/" + std::to_string(fd);
      const int own = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (own < 0) continue;
      void* address = mmap(nullptr, sizeof(SharedBlock), PROT_READ, MAP_SHARED, own, 0);
      close(own);
      if (address != MAP_FAILED) block_ = static_cast<const SharedBlock*>(address);
    }
  }
  ~SharedBlockView() {
    if (block_ != nullptr) munmap(const_cast<SharedBlock*>(block_), sizeof(SharedBlock));
  }
  SharedBlockView(const SharedBlockView&) = delete;
  SharedBlockView& operator=(const SharedBlockView&) = delete;

  const SharedBlock* block() const { return block_; }

  // What an idle engine must not have left set: a busy flag, a split-mask bit, a held lock or an
  // active split point. Empty when everything is clear.
  std::string leftovers() const {
    std::string found;
    const SharedBlock& b = *block_;
    for (int s = 0; s < MAX_PROCESSES; ++s) {
      const ProcessSlot& slot = b.slots[s];
      const std::string name = "slot " + std::to_string(s);
      if (__atomic_load_n(&slot.busy, __ATOMIC_ACQUIRE) != 0) found += name + " busy; ";
      if (__atomic_load_n(&slot.split_mask[0], __ATOMIC_ACQUIRE) != 0 ||
          __atomic_load_n(&slot.split_mask[1], __ATOMIC_ACQUIRE) != 0)
        found += name + " split mask; ";
      for (int p = 0; p < SPLIT_POINTS_PER_PROCESS; ++p) {
        const SplitPoint& sp = slot.split_points[p];
        if (__atomic_load_n(&sp.spin_lock, __ATOMIC_ACQUIRE) != 0)
          found += name + " lock " + std::to_string(p) + "; ";
        if (__atomic_load_n(&sp.active, __ATOMIC_ACQUIRE) != 0)
          found += name + " active " + std::to_string(p) + "; ";
      }
    }
    return found;
  }

 private:
  const SharedBlock* block_ = nullptr;
};

// Waits up to timeout_ms for the block to show nothing left set; returns what is still set.
inline std::string wait_for_clear_block(const SharedBlockView& view, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string left = view.leftovers();
  while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    left = view.leftovers();
  }
  return left;
}

// Shell-quoted text for /bin/sh -c.
inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The engine started in `directory` (exec keeps the process id, so pid() is the engine's).
inline std::vector<std::string> in_directory_args(const std::string& directory) {
  return {"-c", "cd " + quoted(directory) + " && exec " + quoted(MORV_BINARY)};
}

// A fresh directory under the system's temporary directory, removed with its files at the end.
class TempDirectory {
 public:
  TempDirectory() {
    char pattern[] = "/tmp/morv_smp_XXXXXX";
    if (char* made = mkdtemp(pattern)) path_ = made;
  }
  ~TempDirectory() {
    if (path_.empty()) return;
    for (const std::string& name : files_) unlink((path_ + "/" + name).c_str());
    rmdir(path_.c_str());
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(path_ + "/" + name, std::ios::binary) << text;
    files_.push_back(name);
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

}  // namespace smp_test
