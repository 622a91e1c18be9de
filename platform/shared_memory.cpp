#include "platform/shared_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MFD_HUGETLB
#define MFD_HUGETLB 0x0004U
#endif

namespace {

// Descriptors of the live mappings, so the process group can hand them to its children.
constexpr int kMaxMappings = 16;
int live_fds[kMaxMappings];
int live_count = 0;

void remember_fd(int fd) {
  if (live_count < kMaxMappings) live_fds[live_count++] = fd;
}

void forget_fd(int fd) {
  for (int i = 0; i < live_count; ++i) {
    if (live_fds[i] == fd) {
      live_fds[i] = live_fds[--live_count];
      return;
    }
  }
}

bool map_descriptor(int fd, std::size_t size, SharedMapping* out) {
  void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) return false;
  out->address = address;
  out->size = size;
  out->fd = fd;
  remember_fd(fd);
  return true;
}

}  // namespace

bool try_create_shared_mapping(const char* name, std::size_t size, SharedMapping* out,
                               bool huge_pages) {
  unsigned flags = MFD_CLOEXEC | (huge_pages ? MFD_HUGETLB : 0u);
  int fd = memfd_create(name, flags);
  if (fd < 0) return false;
  // A memory file starts out zero-filled; ftruncate only sets its size.
  if (ftruncate(fd, off_t(size)) != 0 || !map_descriptor(fd, size, out)) {
    close(fd);
    return false;
  }
  return true;
}

bool create_shared_mapping(const char* name, std::size_t size, SharedMapping* out,
                           bool huge_pages) {
  if (try_create_shared_mapping(name, size, out, huge_pages)) return true;
  if (huge_pages) return false;
  fatal_mapping_error(name);
}

bool open_shared_mapping(const char* name, std::size_t size, SharedMapping* out) {
  char wanted[300];
  if (snprintf(wanted, sizeof wanted, "/memfd:%s (deleted)", name) >= int(sizeof wanted))
    return false;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return false;
  int dir_fd = dirfd(dir);
  int found = -1;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    long fd = strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != 0 || fd == dir_fd) continue;
    char path[64];
    char target[300];
    snprintf(path, sizeof path, "/proc/self/fd/%ld", fd);
    ssize_t length = readlink(path, target, sizeof target - 1);
    if (length <= 0) continue;
    target[length] = 0;
    if (strcmp(target, wanted) == 0) {
      found = int(fd);
      break;
    }
  }
  closedir(dir);
  if (found < 0) return false;
  struct stat info;
  if (fstat(found, &info) != 0 || info.st_size < 0 || std::size_t(info.st_size) < size)
    return false;
  // An inherited descriptor must not leak further into programs this process might start. The
  // mapping gets a descriptor of its own, so that releasing it never closes one held elsewhere.
  fcntl(found, F_SETFD, FD_CLOEXEC);
  const int own = fcntl(found, F_DUPFD_CLOEXEC, 3);
  if (own < 0) return false;
  // The creator may have rounded the object up to whole huge pages: map all of it, so that the
  // view can be unmapped again in one piece.
  if (map_descriptor(own, std::size_t(info.st_size), out)) return true;
  close(own);
  return false;
}

void release_shared_mapping(SharedMapping* m) {
  if (m->address != nullptr) munmap(m->address, m->size);
  if (m->fd >= 0) {
    forget_fd(m->fd);
    close(m->fd);
  }
  m->address = nullptr;
  m->size = 0;
  m->fd = -1;
}

void fatal_mapping_error(const char* name) {
  fprintf(stderr, "cannot create or map the shared memory object %s\n", name);
  fflush(stderr);
  _exit(2);
}

int shared_mapping_fds(int* fds, int max_count) {
  int n = live_count < max_count ? live_count : max_count;
  for (int i = 0; i < n; ++i) fds[i] = live_fds[i];
  return n;
}

std::size_t huge_page_size() {
  FILE* file = fopen("/proc/meminfo", "re");
  if (file == nullptr) return 0;
  char line[256];
  std::size_t size = 0;
  while (fgets(line, sizeof line, file) != nullptr) {
    unsigned long kb = 0;
    if (sscanf(line, "Hugepagesize: %lu kB", &kb) == 1) {
      size = std::size_t(kb) * 1024;
      break;
    }
  }
  fclose(file);
  return size;
}

unsigned long long usable_memory_bytes() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page = sysconf(_SC_PAGESIZE);
  unsigned long long limit =
      pages > 0 && page > 0 ? (unsigned long long)pages * (unsigned long long)page : ~0ull;
  // Containers often grant less than the machine has.
  const char* files[] = {"/sys/fs/cgroup/memory.max",
                         "/sys/fs/cgroup/memory/memory.limit_in_bytes"};
  for (const char* path : files) {
    FILE* file = fopen(path, "re");
    if (file == nullptr) continue;
    unsigned long long value = 0;
    if (fscanf(file, "%llu", &value) == 1 && value > 0 && value < limit) limit = value;
    fclose(file);
  }
  return limit;
}
