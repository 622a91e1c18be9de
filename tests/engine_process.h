// A UCI engine (ours, or an opponent) run as a child process over pipes, for the tests that drive
// a built program from outside: write command lines, read reply lines with timeouts.
//
// The helper is test code, not engine code: it talks to the operating system directly.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

// Printed at start-up and after each Hash change when the machine has huge pages reserved (builds
// with the large-page option): the one line that depends on the machine, not on the input. The
// readers below leave it out unless asked to keep it; the large-page tests count it.
constexpr const char* LARGE_PAGE_NOTICE = "Large page hash";

class EngineProcess {
 public:
  // Starts `path` with `args` (argv[1] on); standard error stays the test's.
  explicit EngineProcess(const std::string& path, const std::vector<std::string>& args = {}) {
    signal(SIGPIPE, SIG_IGN);  // a dead engine must fail a test, not kill it
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0) return;
    if (pipe2(from_child, O_CLOEXEC) != 0) {
      ::close(to_child[0]);
      ::close(to_child[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    input_ = to_child[1];
    output_ = from_child[0];
  }

  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  ~EngineProcess() {
    close_input();
    if (pid_ > 0 && wait_exit(2000) == NOT_EXITED) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }

  bool started() const { return pid_ > 0; }
  void keep_large_page_notice() { keep_notice_ = true; }
  int pid() const { return pid_; }

  // Writes one line (the line feed is added). False when the engine no longer reads.
  bool send(const std::string& line) { return send_text(line + "\n"); }

  // Writes `text` as it is, for a line that arrives in parts.
  bool send_text(const std::string& text) {
    if (input_ < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(input_, text.data() + done, text.size() - done);
      if (n <= 0) return false;
      done += std::size_t(n);
    }
    return true;
  }

  // The next line without its line feed, or nothing when none is complete within timeout_ms
  // (or the engine closed its output).
  std::optional<std::string> read_line(int timeout_ms) {
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const std::size_t feed = buffer_.find('\n');
      if (feed != std::string::npos) {
        std::string line = buffer_.substr(0, feed);
        buffer_.erase(0, feed + 1);
        if (!keep_notice_ && line == LARGE_PAGE_NOTICE) continue;
        return line;
      }
      if (output_ < 0) return std::nullopt;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd fd{output_, POLLIN, 0};
      if (poll(&fd, 1, int(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(output_, chunk, sizeof chunk);
      if (n <= 0) {
        ::close(output_);
        output_ = -1;
        continue;
      }
      buffer_.append(chunk, std::size_t(n));
    }
  }

  struct Lines {
    std::vector<std::string> lines;  // every line read, the matching one last
    bool found = false;
  };

  // Reads until a line begins with `prefix`, at most timeout_ms in all.
  Lines read_until(const std::string& prefix, int timeout_ms) {
    Lines result;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
      std::optional<std::string> line = read_line(int(left > 0 ? left : 0));
      if (!line) return result;
      result.lines.push_back(*line);
      if (line->compare(0, prefix.size(), prefix) == 0) {
        result.found = true;
        return result;
      }
    }
  }

  // Every line that arrives within `ms`.
  std::vector<std::string> read_for(int ms) {
    std::vector<std::string> lines;
    const auto deadline = clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
      if (left <= 0) return lines;
      std::optional<std::string> line = read_line(int(left));
      if (!line) return lines;
      lines.push_back(*line);
    }
  }

  void close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  static constexpr int NOT_EXITED = -1000;

  // The exit status (or -signal) once the process has ended, NOT_EXITED after timeout_ms.
  int wait_exit(int timeout_ms) {
    if (pid_ <= 0) return NOT_EXITED;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
      if (clock::now() >= deadline) return NOT_EXITED;
      usleep(5000);
    }
  }

 private:
  using clock = std::chrono::steady_clock;
  pid_t pid_ = 0;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
  bool keep_notice_ = false;
};

// ---------------------------------------------------------------------------------------------
// A whole run: the script written to standard input, which then ends; everything the engine
// prints until it exits (but the large-page notice).

enum class EngineInput {
  SCRIPT,  // the script, then end of file
  CLOSED,  // descriptor 0 closed: every read fails
};

struct EngineRun {
  int exit_status = EngineProcess::NOT_EXITED;  // or -signal; NOT_EXITED after the timeout
  std::string output;
};

// Runs `path` (the built engine by default) on `script`; kills it after timeout_seconds.
inline EngineRun run_engine(const std::string& script, EngineInput input = EngineInput::SCRIPT,
                            int timeout_seconds = 30, const std::string& path = MORV_BINARY) {
  EngineRun run;
  signal(SIGPIPE, SIG_IGN);
  int to_child[2] = {-1, -1}, from_child[2];
  if (input == EngineInput::SCRIPT && pipe2(to_child, O_CLOEXEC) != 0) return run;
  if (pipe2(from_child, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input == EngineInput::SCRIPT)
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  else
    posix_spawn_file_actions_addclose(&actions, 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (to_child[0] >= 0) ::close(to_child[0]);
  ::close(from_child[1]);
  int in = to_child[1], out = from_child[0];
  if (spawned != 0) {
    if (in >= 0) ::close(in);
    ::close(out);
    return run;
  }
  if (in >= 0) fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_NONBLOCK);
  std::size_t written = 0;
  if (in >= 0 && script.empty()) {
    ::close(in);
    in = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  // Writing and reading go together: a long script must not block on a full output pipe.
  while (out >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    pollfd fds[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
    if (poll(fds, in >= 0 ? 2 : 1, int(left)) <= 0) continue;
    if (fds[0].revents) {
      char chunk[65536];
      const ssize_t n = ::read(out, chunk, sizeof chunk);
      if (n <= 0) {
        ::close(out);
        out = -1;
      } else {
        run.output.append(chunk, std::size_t(n));
      }
    }
    if (in >= 0 && fds[1].revents) {
      const ssize_t n = ::write(in, script.data() + written, script.size() - written);
      if (n > 0) written += std::size_t(n);
      if (n < 0 || written == script.size()) {
        ::close(in);
        in = -1;
      }
    }
  }
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  const std::string notice = std::string(LARGE_PAGE_NOTICE) + "\n";
  for (std::size_t at = 0; (at = run.output.find(notice, at)) != std::string::npos;) {
    if (at == 0 || run.output[at - 1] == '\n')
      run.output.erase(at, notice.size());
    else
      at += notice.size();
  }
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(2000);
  }
  return run;
}

// The output split into lines (line feeds removed; a last unterminated piece counts as a line).
inline std::vector<std::string> output_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t feed = output.find('\n', start);
    if (feed == std::string::npos) feed = output.size();
    lines.push_back(output.substr(start, feed - start));
    start = feed + 1;
  }
  return lines;
}

// Milliseconds since `start`.
inline long long elapsed_ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}
