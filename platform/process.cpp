#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kMaxListedProcessors = CPU_SETSIZE;
int processor_list[kMaxListedProcessors];
int processor_count_listed = 0;
bool shared_cores = false;
cpu_set_t start_set;

// Reads a sysfs processor list such as "0-3,8,10-11" into a set. False when the file is missing.
bool read_cpu_list(const char* path, cpu_set_t* out) {
  CPU_ZERO(out);
  FILE* file = fopen(path, "re");
  if (file == nullptr) return false;
  char text[1024];
  bool ok = fgets(text, sizeof text, file) != nullptr;
  fclose(file);
  if (!ok) return false;
  const char* p = text;
  while (*p >= '0' && *p <= '9') {
    char* end = nullptr;
    long first = strtol(p, &end, 10);
    long last = first;
    p = end;
    if (*p == '-') {
      last = strtol(p + 1, &end, 10);
      p = end;
    }
    for (long c = first; c <= last && c < CPU_SETSIZE; ++c)
      if (c >= 0) CPU_SET(int(c), out);
    if (*p != ',') break;
    ++p;
  }
  return true;
}

bool read_siblings(int cpu, cpu_set_t* out) {
  char path[128];
  snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%d/topology/thread_siblings_list", cpu);
  return read_cpu_list(path, out);
}

}  // namespace

int current_process_id() { return int(getpid()); }
int parent_process_id() { return int(getppid()); }

int spawn_own_program(const char* command_line, const int* fds, int fd_count, int* error) {
  *error = 0;
  char program[1024];
  ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) length = 0;
  program[length] = 0;

  char words[1024];
  snprintf(words, sizeof words, "%s", command_line);
  char* argv[16];
  int argc = 0;
  argv[argc++] = length > 0 ? program : const_cast<char*>("morv");
  char* save = nullptr;
  for (char* w = strtok_r(words, " ", &save); w != nullptr && argc < 15;
       w = strtok_r(nullptr, " ", &save))
    argv[argc++] = w;
  argv[argc] = nullptr;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The controller's pipes stay with the main process alone.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The mappings go to 3, 4, ... by way of numbers above every source, so that moving one never
  // overwrites another that has yet to move.
  int staging = 3 + fd_count;
  for (int i = 0; i < fd_count; ++i)
    if (fds[i] >= staging) staging = fds[i] + 1;
  for (int i = 0; i < fd_count; ++i)
    posix_spawn_file_actions_adddup2(&actions, fds[i], staging + i);
  for (int i = 0; i < fd_count; ++i) posix_spawn_file_actions_adddup2(&actions, staging + i, 3 + i);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3 + fd_count);
  // Signal dispositions and mask as a fresh process has them.
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGCHLD);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // A child inherits the processors its parent may use; a pinned main process must not hand its
  // own single processor down, so it spawns with the set allowed at start-up.
  cpu_set_t own_set;
  const bool restore =
      processor_count_listed > 0 && sched_getaffinity(0, sizeof own_set, &own_set) == 0 &&
      !CPU_EQUAL(&own_set, &start_set) && sched_setaffinity(0, sizeof start_set, &start_set) == 0;
  pid_t pid = 0;
  int result = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv, environ);
  if (restore) sched_setaffinity(0, sizeof own_set, &own_set);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0 || pid <= 0) {
    *error = result != 0 ? result : EAGAIN;
    return 0;
  }
  return int(pid);
}

void kill_process(int pid) {
  if (pid > 0) kill(pid_t(pid), SIGKILL);
}

void reap_process(int pid) {
  if (pid <= 0) return;
  while (waitpid(pid_t(pid), nullptr, 0) < 0 && errno == EINTR) {
  }
}

bool child_has_exited(int pid) {
  if (pid <= 0) return true;
  siginfo_t info;
  memset(&info, 0, sizeof info);
  if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return errno == ECHILD;  // not our child (any more): as good as gone
  return info.si_pid == pid;
}

bool tie_to_parent(int parent_pid) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have ended before the call took effect.
  return parent_pid > 0 && int(getppid()) == parent_pid;
}

void lower_own_priority() { setpriority(PRIO_PROCESS, 0, 19); }

void exit_process_now(int status) { _exit(status); }

void init_processor_list() {
  CPU_ZERO(&start_set);
  processor_count_listed = 0;
  shared_cores = false;
  if (sched_getaffinity(0, sizeof start_set, &start_set) != 0 || CPU_COUNT(&start_set) == 0) {
    CPU_ZERO(&start_set);
    CPU_SET(0, &start_set);
  }
  // Core by core: each processor not yet listed brings its allowed siblings right after it.
  cpu_set_t listed;
  CPU_ZERO(&listed);
  bool first = true;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &start_set) || CPU_ISSET(cpu, &listed)) continue;
    cpu_set_t siblings;
    bool known = read_siblings(cpu, &siblings);
    if (first) shared_cores = known && CPU_COUNT(&siblings) > 1;
    first = false;
    processor_list[processor_count_listed++] = cpu;
    CPU_SET(cpu, &listed);
    if (!known) continue;
    for (int s = 0; s < CPU_SETSIZE; ++s) {
      if (s == cpu || !CPU_ISSET(s, &siblings) || !CPU_ISSET(s, &start_set) ||
          CPU_ISSET(s, &listed))
        continue;
      processor_list[processor_count_listed++] = s;
      CPU_SET(s, &listed);
    }
  }
}

int processor_list_count() { return processor_count_listed > 0 ? processor_count_listed : 1; }

bool processors_share_cores() { return shared_cores; }

void pin_to_processor(int k) {
  if (processor_count_listed <= 0) return;
  k %= processor_count_listed;
  if (k < 0) k += processor_count_listed;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(processor_list[k], &one);
  sched_setaffinity(0, sizeof one, &one);
}

void pin_to_all_processors() {
  if (processor_count_listed <= 0) return;
  sched_setaffinity(0, sizeof start_set, &start_set);
}
