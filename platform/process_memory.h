// Blocks of this process's own memory, for the large tables of the single-process revision: the
// material table, the slider attack table and both hash tables. Nothing is shared with another
// process there, so plain zero-filled blocks serve where the process group maps shared memory.
#pragma once

#include <cstddef>

// A zero-filled block of `bytes` that starts on a 64-byte line, or nullptr when the system
// refuses it. Aligned, a main-hash bucket (four 16-byte entries) fills exactly one cache line.
void* take_zeroed_block(std::size_t bytes);
// Gives back a block of take_zeroed_block or take_required_block; nullptr is ignored.
void release_block(void* block);
// A block the engine cannot start without: on refusal one line on stderr names it, and the
// process ends with status 1.
void* take_required_block(std::size_t bytes, const char* what);
