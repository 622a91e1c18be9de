#include "control/hash_memory.h"

#include <cstdio>
#include <cstring>

#include "board/build_config.h"
#include "control/options.h"
#include "control/process_state.h"
#include "platform/process_memory.h"
#include "platform/shared_memory.h"
#include "search/hash.h"

SharedMapping hash_mapping;
SharedMapping pv_hash_mapping;
i32 hash_allocated = 0;

namespace {

bool create_in_huge_pages(const char* name, u64 size) {
  const u64 page = huge_page_size();
  if (page == 0) return false;
  // The object must be a whole number of huge pages; a smaller hash simply uses the first part.
  const u64 rounded = (size + page - 1) / page * page;
  return create_shared_mapping(name, std::size_t(rounded), &hash_mapping, true);
}

// The process group: named mappings, created by the main process (the main hash again at every
// call, the PV hash once) and opened by a child.
void map_hash_tables() {
  char hash_name[40];
  char pv_name[40];
  std::snprintf(hash_name, sizeof hash_name, "MORV_HASH_%d", instance_id);
  std::snprintf(pv_name, sizeof pv_name, "MORV_PV_HASH_%d", instance_id);

  if (is_main_process()) {
    if (hash_allocated) {
      release_shared_mapping(&hash_mapping);
      hash_table = nullptr;
    }
    const u64 size = main_hash_bytes(hash_entries);
    bool mapped = false;
    if (kLargePages && option_large_pages == 1 && create_in_huge_pages(hash_name, size)) {
      std::printf("Large page hash\n");
      mapped = true;
    }
    // A fresh memory file is zero-filled, so neither table needs a clearing pass here.
    if (!mapped) create_shared_mapping(hash_name, std::size_t(size), &hash_mapping);
    if (!hash_allocated) create_shared_mapping(pv_name, PV_HASH_BYTES, &pv_hash_mapping);
  } else {
    if (!open_shared_mapping(hash_name, std::size_t(main_hash_bytes(hash_entries)), &hash_mapping))
      fatal_mapping_error(hash_name);
    if (!hash_allocated && !open_shared_mapping(pv_name, PV_HASH_BYTES, &pv_hash_mapping))
      fatal_mapping_error(pv_name);
  }

  hash_table = static_cast<HashEntry*>(hash_mapping.address);
  if (!hash_allocated) pv_hash_table = static_cast<PvHashEntry*>(pv_hash_mapping.address);
  hash_allocated = 1;
}

// The single process: blocks of its own memory. The PV hash is taken once; the main hash is
// taken again at every call, after the previous block has been given back.
void take_hash_blocks() {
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
  // Taken once, the PV hash is cleared here at every call.
  std::memset(static_cast<void*>(pv_hash_table), 0, PV_HASH_BYTES);
}

}  // namespace

u64 fit_hash_entries_to_memory(u64 entries) {
  const u64 limit = usable_memory_bytes() / 2;
  while (entries > MIN_HASH_ENTRIES && main_hash_bytes(entries) > limit) entries /= 2;
  return entries;
}

void allocate_hash() {
  if constexpr (kRevision29)
    take_hash_blocks();
  else
    map_hash_tables();
  hash_mask = hash_entries - HASH_BUCKET_SIZE;
}
