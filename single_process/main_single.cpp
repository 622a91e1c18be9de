// Entry of the single-process revision: one process reads the commands, searches and writes
// the output. No process roles, no shared memory, no child processes and no restart.

#include "board/tables.h"
#include "control/hash_memory.h"
#include "control/new_game.h"
#include "control/uci.h"
#include "platform/console.h"
#include "platform/cpu.h"

int main() {
  // A closed standard descriptor must not be taken by anything the engine opens.
  guard_standard_descriptors();

  // 1. Processor features: the popcount variant of the evaluation (a bit-extract build stops
  // here on a processor without the instructions it was built for).
  require_build_cpu_features();
  detect_cpu_features();

  // 2. to 4. Start-up tables, the default hash (16 MB), and the start position. The blocks are
  // fresh and zero, so the new game clears nothing and the hash date stays where it is.
  init_tables();
  allocate_hash();
  new_game(0);

  // 5. to 7. Terminal input flushed, unbuffered streams, the banner.
  prepare_console_and_print_banner();

  // 8. The command loop, for ever; "quit" and the end of input end the process.
  for (;;) uci_loop_step(0);
}
