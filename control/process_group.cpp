// The process group: how many processes run, where they run, the shared block, starting and
// ending children, and the restart that rebuilds the group.
#include "control/process_group.h"

#include <cstdio>

#include "board/build_config.h"
#include "board/tables.h"
#include "control/hash_memory.h"
#include "control/new_game.h"
#include "control/options.h"
#include "control/process_state.h"
#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/parse.h"
#include "platform/process.h"
#include "search/hash.h"
#include "search/shared_block.h"
#include "search/split_point.h"

i32 processor_count = 1;
int child_pids[MAX_PROCESSES];
SharedMapping shared_block_mapping;

namespace {

// Exit status of a process started as a child with arguments that name no live main process.
constexpr int INVALID_CHILD_START = 1;

// Own default count (the probe only in the main process), for the pinning and the Threads default.
int default_process_count(bool probe_hyper_threading) {
  return default_process_count_for(processor_count, probe_hyper_threading && kIs64Bit &&
                                                        cpu_has_htt && processors_share_cores());
}

void pin_own_process(int default_count) {
  if (!kLargePages || default_count <= 1) return;
  pin_to_processor(pinned_processor(process_index, processor_count));
}

void format_shared_name(char* name, int size) {
  std::snprintf(name, size, "MORV_SHARED_%d", instance_id);
}

// A main-hash size a child may map: a power of two of 1 MB or more, within the Hash range.
bool valid_hash_entries(u64 entries) {
  const u64 most = u64(MAX_HASH_MB) * 65536;
  return entries >= 65536 && entries <= most && (entries & (entries - 1)) == 0;
}

}  // namespace

int default_process_count_for(int processors, bool hyper_threading) {
  int count = processors < MAX_PROCESSES ? processors : MAX_PROCESSES;
  if (hyper_threading) {
    const int half = processors / 2;
    count = count < half ? count : half;
  }
  return count < 1 ? 1 : count;
}

int pinned_processor(int index, int processors) {
  const int n = processors < 1 ? 1 : processors;
  int cpu = (n & 1) ? index : 2 * index;
  if (cpu >= n) cpu = (cpu + 1) % n;
  return cpu < n - 1 ? cpu : n - 1;
}

int processor_count_for_threads() {
  return processor_count < MAX_PROCESSES ? processor_count : MAX_PROCESSES;
}

void start_main_process_group() {
  init_processor_list();
  processor_count = processor_list_count();
  process_count = default_process_count(true);
  pin_own_process(process_count);

  char name[40];
  format_shared_name(name, sizeof name);
  create_shared_mapping(name, sizeof(SharedBlock), &shared_block_mapping);
  // A fresh memory file is zero-filled: only the header needs writing.
  shared_block = static_cast<SharedBlock*>(shared_block_mapping.address);
  shared_block->hash_entries = hash_entries;
  shared_block->process_count = process_count;
}

int spawn_child_process(int index) {
  char command[1024];
  std::snprintf(command, sizeof command, " child %d %d", own_process_id, index);
  int fds[16];
  const int fd_count = shared_mapping_fds(fds, 16);
  int error = 0;
  const int pid = spawn_own_program(command, fds, fd_count, &error);
  if (pid == 0) std::printf("Error %d\n", error);
  return pid;
}

void start_child_processes() {
  // The hash memory may have settled on another size than the one the restart wrote.
  shared_block->hash_entries = hash_entries;
  shared_block->process_count = process_count;
  for (int i = 1; i < process_count && i < MAX_PROCESSES; ++i)
    child_pids[i] = spawn_child_process(i);
}

void restart_process_group() {
  // 1. Nothing of the abandoned search stays published.
  release_split_points_from(0);
  atomic_exchange(&process_slot(0).busy, 0);

  // 2. Wait until every child is idle. One that has died counts as idle and ends the wait: a
  // busy one may be spinning on a split-point lock the dead one held, and all are ended next and
  // their slots reset anyway.
  for (;;) {
    bool busy = false;
    bool died = false;
    for (int i = 1; i < process_count && i < MAX_PROCESSES; ++i) {
      if (child_pids[i] > 0 && child_has_exited(child_pids[i]))
        died = true;
      else if (atomic_load(&process_slot(i).busy) != 0)
        busy = true;
    }
    if (died || !busy) break;
    sleep_ms(1);
  }

  // 3-4. End and reap the children.
  for (int i = 1; i < process_count && i < MAX_PROCESSES; ++i) {
    send_message(i, MSG_TERMINATE);
    kill_process(child_pids[i]);
  }
  for (int i = 1; i < process_count && i < MAX_PROCESSES; ++i) {
    reap_process(child_pids[i]);
    child_pids[i] = 0;
  }

  // 5. Reset every slot (no child runs now, so plain stores do).
  for (ProcessSlot& slot : shared_block->slots) {
    slot.busy = 0;
    slot.messages = 0;
    slot.split_mask[0] = slot.split_mask[1] = 0;
    for (SplitPoint& sp : slot.split_points) {
      sp.spin_lock = 0;
      sp.active = 0;
    }
  }

  // 6. The header.
  if (requested_process_count != 0) process_count = requested_process_count;
  shared_block->hash_entries = hash_entries;
  shared_block->process_count = process_count;

  // 7. The main process alone on processor 0 while children run, else anywhere.
  if (kLargePages) {
    if (process_count > 1)
      pin_to_processor(0);
    else
      pin_to_all_processors();
  }
}

bool child_process_has_died(int index) {
  return index < 1 || index >= MAX_PROCESSES || child_has_exited(child_pids[index]);
}

bool a_child_process_has_died() {
  for (int i = 1; i < process_count && i < MAX_PROCESSES; ++i)
    if (child_pids[i] > 0 && child_has_exited(child_pids[i])) return true;
  return false;
}

void terminate_child_processes() {
  for (int i = 1; i < process_count && i < MAX_PROCESSES; ++i) {
    send_message(i, MSG_TERMINATE);
    kill_process(child_pids[i]);
    child_pids[i] = 0;
  }
}

void run_child_process(int argc, char** argv) {
  // Check what we are given before touching anything: a valid index, and a main process that
  // is our parent.
  if (argc < 4) exit_process_now(INVALID_CHILD_START);
  const int instance = parse_int32(argv[2]);
  const int index = parse_int32(argv[3]);
  if (index < 1 || index >= MAX_PROCESSES) exit_process_now(INVALID_CHILD_START);
  if (!tie_to_parent(instance)) exit_process_now(INVALID_CHILD_START);
  process_index = index;
  instance_id = instance;
  own_process_id = current_process_id();
  lower_own_priority();

  // Own default count, only for the pinning; the real one comes from the shared block.
  init_processor_list();
  processor_count = processor_list_count();
  pin_own_process(default_process_count(false));

  char name[40];
  format_shared_name(name, sizeof name);
  if (!open_shared_mapping(name, sizeof(SharedBlock), &shared_block_mapping))
    fatal_mapping_error(name);
  SharedBlock* block = static_cast<SharedBlock*>(shared_block_mapping.address);
  const int count = block->process_count;
  const u64 entries = block->hash_entries;
  if (count < 2 || count > MAX_PROCESSES || index >= count || !valid_hash_entries(entries))
    exit_process_now(INVALID_CHILD_START);
  shared_block = block;

  init_tables();
  hash_entries = entries;
  hash_mask = entries - HASH_BUCKET_SIZE;
  process_count = count;
  allocate_hash();
  new_game(1);
  ++start_count;
  for (;;) poll_messages_and_work(0);
}
