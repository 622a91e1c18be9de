#include "platform/process_memory.h"

#include <cstdio>
#include <cstdlib>

void* take_zeroed_block(std::size_t bytes) { return std::calloc(1, bytes); }

void release_block(void* block) { std::free(block); }

void* take_required_block(std::size_t bytes, const char* what) {
  void* block = take_zeroed_block(bytes);
  if (block == nullptr) {
    std::fprintf(stderr, "no memory for the %s (%zu bytes)\n", what, bytes);
    std::exit(1);
  }
  return block;
}
