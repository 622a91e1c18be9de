// The memory of the two hash tables in the single-process revision: blocks of this process's
// own memory. The PV hash is taken once and never changes size; the main hash is taken again at
// every call, for the current hash_entries, after the previous block has been given back.
#include <cstring>

#include "control/hash_memory.h"
#include "platform/shared_memory.h"
#include "search/hash.h"
#include "single_process/process_memory_single.h"

u64 fit_hash_entries_to_memory(u64 entries) {
  const u64 limit = usable_memory_bytes() / 2;
  while (entries > MIN_HASH_ENTRIES && main_hash_bytes(entries) > limit) entries /= 2;
  return entries;
}

void allocate_hash() {
  if (hash_table != nullptr) {
    release_block(hash_table);
    hash_table = nullptr;
  }
  if (pv_hash_table == nullptr)
    pv_hash_table = static_cast<PvHashEntry*>(take_required_block(PV_HASH_BYTES, "PV hash"));

  // A size the system refuses is halved until it is granted: the engine keeps playing with a
  // smaller table rather than with none. Only the last megabyte is required.
  for (;;) {
    if (hash_entries <= MIN_HASH_ENTRIES) {
      hash_entries = MIN_HASH_ENTRIES;
      hash_table =
          static_cast<HashEntry*>(take_required_block(main_hash_bytes(hash_entries), "hash"));
      break;
    }
    hash_table = static_cast<HashEntry*>(take_zeroed_block(main_hash_bytes(hash_entries)));
    if (hash_table != nullptr) break;
    hash_entries /= 2;
  }
  hash_mask = hash_entries - HASH_BUCKET_SIZE;
  std::memset(static_cast<void*>(pv_hash_table), 0, PV_HASH_BYTES);
}
