// Entry of every process of the engine. The process the controller starts is the main process:
// it alone reads commands and writes output. A first argument beginning with "child" makes the
// process one of the children that the main process starts to share its search.
#include <csetjmp>
#include <cstring>

#include "board/tables.h"
#include "control/hash_memory.h"
#include "control/new_game.h"
#include "control/process_group.h"
#include "control/process_state.h"
#include "control/uci.h"
#include "platform/console.h"
#include "platform/cpu.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  // 1. Processor features: a bit-extract build stops here, before any of its instructions can
  // run, on a processor without them.
  require_build_cpu_features();
  detect_cpu_features();

  // A closed standard descriptor must not be taken by a shared mapping.
  guard_standard_descriptors();

  // 2. Role. The child's whole life is in the process-group code.
  if (argc >= 2 && std::strncmp(argv[1], "child", 5) == 0) run_child_process(argc, argv);
  process_index = 0;
  own_process_id = current_process_id();
  instance_id = own_process_id;

  // 3-6. Processor count, default process count, pinning, the shared block.
  start_main_process_group();

  // 7. Start-up tables, the shared ones into their mappings.
  init_tables();

  // 8. Restart point: a change of Hash, Threads or Large memory pages jumps back here, the
  // process group is rebuilt, and the sequence goes on from the hash memory.
  if (setjmp(restart_point) != 0) restart_process_group();

  // 10-12. Hash memory (when it has to be mapped again), new game, child processes.
  if (hash_realloc) allocate_hash();
  new_game(hash_realloc);
  start_child_processes();

  // 13. Once per process lifetime: terminal input flushed, unbuffered streams, the banner.
  if (start_count == 0) prepare_console_and_print_banner();

  // 14-15. The command loop, for ever; "quit" and the end of input end the process.
  ++start_count;
  for (;;) uci_loop_step(0);
}
