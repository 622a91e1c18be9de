// The memory of the two transposition tables: the main hash (hash_entries x 16 bytes) and the PV
// hash (fixed 25,165,824 bytes). In the process group they are the named mappings "MORV_HASH_%d"
// (in huge pages where the build and the system allow) and "MORV_PV_HASH_%d": the main process
// creates both, child processes open them. The single-process revision takes blocks of its own
// memory instead. The tables' formats and the views hash_table / pv_hash_table are in
// search/hash.h.
#pragma once

#include "board/types.h"
#include "platform/shared_memory.h"

// The process group's mappings.
extern SharedMapping hash_mapping;
extern SharedMapping pv_hash_mapping;
extern i32 hash_allocated;  // 1 once the first allocate_hash has completed

// Main process: (re)creates the main hash for the current hash_entries and, on the first call,
// the PV hash. Child process: opens both. Single process: takes the main hash again (halving a
// size the system refuses, down to 1 MB), the PV hash on the first call, and clears the PV hash.
// Sets hash_table, pv_hash_table and hash_mask.
void allocate_hash();

// The main hash's size in bytes for a number of entries, computed in 64 bits.
constexpr u64 main_hash_bytes(u64 entries) { return entries * 16; }
constexpr u64 MIN_HASH_ENTRIES = 65536;  // 1 MB

// A Hash value larger than the machine can hold would be mapped happily and then fail when its
// pages are first touched. The largest power of two of entries, not above `entries` and not
// below 1 MB, whose table fits in half of the memory this process may use.
u64 fit_hash_entries_to_memory(u64 entries);
