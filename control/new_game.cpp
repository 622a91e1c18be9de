#include "control/new_game.h"

#include <cstring>

#include "board/build_config.h"

#include "board/position.h"
#include "control/options.h"
#include "control/process_state.h"
#include "control/search_control.h"
#include "search/driver.h"
#include "search/hash.h"
#include "search/ordering_tables.h"

void new_game(i32 clear_hash) {
  // 1-2. Learned ordering: history to one try without cut-off, counter moves and gains to 0.
  reset_ordering_tables();

  // 3. Records above the root; record 0 is rewritten by the set-up.
  std::memset(&state_stack[1], 0, sizeof(StateRecord) * (STATE_STACK_SIZE - 1));

  // 4. Both hash tables, only by the main process (children share the same memory).
  if (clear_hash != 0) {
    hash_date = 0;
    if (is_main_process()) {
      hash_date = 1;
      clear_hash_tables();
    }
  }

  // 5. The start position (the set-up advances hash_date). The single-process revision's new
  // game keeps the date it had before the set-up: 0 after start-up, 1 after a clearing.
  const u16 date_before_setup = hash_date;
  set_position_fen(START_FEN);
  if constexpr (kRevision29) hash_date = date_before_setup;

  // 6. MultiPV starts at 1 only with the process; a restart keeps the option's value. The
  // single-process revision sets it back to 1 at every new game.
  if (kRevision29 || start_count == 0) multipv = 1;

  // 7-9. Search control and driver state: no_time_limit and info_output 1, max_depth and
  // last_depth 128, every limit, flag, counter and remembered result 0.
  reset_search_control();
  reset_driver_state();
  nodes = 0;
}
