#include "platform/process_memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::uintptr_t kLine = 64;
// calloc's blocks are aligned at least for a pointer, so the first line boundary that leaves room
// for the pointer release_block needs lies at most kLine bytes in.
static_assert(sizeof(void*) <= 8 && alignof(std::max_align_t) >= sizeof(void*));

}  // namespace

void* take_zeroed_block(std::size_t bytes) {
  // calloc rather than an aligned allocation and a clearing pass: a large block then comes as
  // fresh zero pages that are only touched when used.
  if (bytes > SIZE_MAX - kLine) return nullptr;
  void* raw = std::calloc(1, bytes + kLine);
  if (raw == nullptr) return nullptr;
  const std::uintptr_t start =
      (reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*) + kLine - 1) & ~(kLine - 1);
  void** block = reinterpret_cast<void**>(start);
  block[-1] = raw;
  return block;
}

void release_block(void* block) {
  if (block != nullptr) std::free(static_cast<void**>(block)[-1]);
}

void* take_required_block(std::size_t bytes, const char* what) {
  void* block = take_zeroed_block(bytes);
  if (block == nullptr) {
    std::fprintf(stderr, "no memory for the %s (%zu bytes)\n", what, bytes);
    std::exit(1);
  }
  return block;
}
