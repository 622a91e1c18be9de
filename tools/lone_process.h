// The start-up of the search benchmarks: a main process alone, so that the tree they measure does
// not depend on the machine.
#pragma once

#include "board/build_config.h"
#include "board/tables.h"
#include "control/hash_memory.h"
#include "control/process_group.h"
#include "control/process_state.h"
#include "platform/cpu.h"
#include "platform/process.h"
#include "search/shared_block.h"

// CPU check, the identity of a main process, in the multi-process revision a group of one
// process (never pinned), then the tables and the hash.
inline void start_lone_main_process() {
  require_build_cpu_features();
  detect_cpu_features();
  process_index = 0;
  own_process_id = current_process_id();
  instance_id = own_process_id;
  if constexpr (!kRevision29) {  // the single-process revision has no process group
    start_main_process_group();
    process_count = 1;
    shared_block->process_count = 1;
    pin_to_all_processors();  // one process is never pinned
  }
  init_tables();
  allocate_hash();
}
