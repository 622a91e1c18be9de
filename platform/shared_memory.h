// Named shared mappings: anonymous memory files (memfd) labelled with the object's name. The main
// process creates them; child processes inherit the descriptors and find theirs by the label.
// A memory file vanishes with its last holder, so a crashed engine leaves nothing behind, and no
// process outside the group can reach it.
#pragma once

#include <cstddef>

struct SharedMapping {
  void* address = nullptr;
  std::size_t size = 0;
  int fd = -1;
};

// Main process: creates a memfd labelled `name`, sizes and maps it (MAP_SHARED), zero-filled.
// huge_pages: try MFD_HUGETLB first; returns false only for that attempt (caller falls back).
// A normal-page mapping that cannot be made ends the process (fatal_mapping_error).
bool create_shared_mapping(const char* name, std::size_t size, SharedMapping* out,
                           bool huge_pages = false);
// As create_shared_mapping, but returns false on any failure instead of ending the process.
bool try_create_shared_mapping(const char* name, std::size_t size, SharedMapping* out,
                               bool huge_pages = false);
// Child process: finds the inherited descriptor whose memfd label is `name`, checks its size, maps
// it. False when there is no such descriptor, it is smaller than `size` or the mapping fails (the
// caller then calls fatal_mapping_error). An object rounded up to whole huge pages is mapped
// whole; out->size tells the mapped size.
bool open_shared_mapping(const char* name, std::size_t size, SharedMapping* out);
void release_shared_mapping(SharedMapping* m);
// Prints one line on stderr naming the object and exits with a non-zero status.
[[noreturn]] void fatal_mapping_error(const char* name);
// Descriptors of every live mapping, for passing to children.
int shared_mapping_fds(int* fds, int max_count);

// The system's huge-page size in bytes (0 when the system has none).
std::size_t huge_page_size();
// Memory this process may use at most: the physical memory, or a smaller control-group limit.
unsigned long long usable_memory_bytes();
