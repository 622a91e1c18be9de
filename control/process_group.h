// The process group of an engine instance: one main process and up to 15 child processes of the
// same program, sharing the mappings named with the instance id. Here: the processor count and
// the default number of processes, pinning (large-page builds), the shared block
// "MORV_SHARED_%d", starting children, the child's start-up, the restart that rebuilds the group
// after a change of Hash, Threads or Large memory pages, and ending the group on "quit".
#pragma once

#include "board/types.h"
#include "platform/shared_memory.h"

extern i32 processor_count;  // logical processors this process may use
extern int child_pids[16];   // by child index 1 to 15; 0 when that start failed
extern SharedMapping shared_block_mapping;

// Processes by default: one per logical processor (at most 16), or one per core when the
// processors are hardware threads sharing cores.
int default_process_count_for(int processors, bool hyper_threading);
// Large-page builds run each process on a processor of its own, by process index: the list of
// processors goes core by core, so with an even count the first half of the indexes get one core
// each and the second half their siblings; with an odd count the index itself, wrapping.
int pinned_processor(int index, int processors);

// The largest Threads value the "uci" reply announces: min(processor_count, 16).
int processor_count_for_threads();

// Main process, start-up steps 3 to 6 in one: processor count, hyper-threading probe, default
// process_count, pinning, and the shared block created and headed. Needs instance_id.
void start_main_process_group();

// Starts one child (index 1 to 15) and returns its process id, or 0 after printing "Error %d".
int spawn_child_process(int index);
// Main process, start-up step 12: children 1 to process_count - 1, in ascending order.
void start_child_processes();

// Main process, the restart after a long jump to restart_point (steps 1 to 7: release the split
// points, wait for idle children, end and reap them, reset the slots, rewrite the header, re-pin).
// The caller then goes on with the hash memory, new_game and start_child_processes.
void restart_process_group();

// True when child `index` has ended (or was never started): a split-point lock it holds is never
// given back.
bool child_process_has_died(int index);

// True when a child that was started has ended since (killed from outside, say): the group runs
// short of its count. Never waits and collects nothing, so the restart can still reap it.
bool a_child_process_has_died();

// "quit": sends every child the terminate message and ends it, without waiting for it to finish
// its work.
void terminate_child_processes();

// Entry of a child process (the first argument begins with "child"): checks its arguments,
// ties itself to the main process, opens the instance's mappings and runs the split-point work
// loop for ever. Exits at once, touching nothing, when started with arguments that do not name a
// live main process and a valid index.
[[noreturn]] void run_child_process(int argc, char** argv);
