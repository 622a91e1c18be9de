#include "control/search_control.h"

#include <csetjmp>
#include <cstdio>

#include "control/process_state.h"
#include "control/uci.h"
#include "platform/console.h"

i32 search_running = 0;
i32 stop_requested = 0;
i32 no_time_limit = 1;
i32 movetime_mode = 0;
i64 hard_limit = 0;
i64 soft_limit = 0;
u64 start_time = 0;
u64 last_info_time = 0;
i32 max_depth = MAX_DEPTH_LIMIT;

u16 searchmoves[MAX_SEARCHMOVES];
i32 searchmoves_count = 0;
i32 searchmoves_active = 0;

i32 input_polling = 1;
i32 info_output = 1;

char currmove_text[CURRMOVE_TEXT_SIZE];

void reset_search_control() {
  no_time_limit = 1;
  info_output = 1;
  max_depth = MAX_DEPTH_LIMIT;
  searchmoves_active = 0;
  hard_limit = 0;
  soft_limit = 0;
  search_running = 0;
  stop_requested = 0;
}

// The rules are ordered from the most to the least urgent; each later one needs the iteration
// to look more settled before it gives up part of the budget.
int time_is_up(const IterationFlags* flags, i64 elapsed, int hard_only) {
  if (no_time_limit) return 0;
  if (elapsed > hard_limit) return 1;
  if (hard_only) return 0;
  if (2 * elapsed > hard_limit && !movetime_mode) return 1;
  if (flags->score_dropped) return 0;
  if (elapsed > soft_limit) return 1;
  if (flags->best_changed || flags->first_failed_low) return 0;
  if (100 * elapsed > 70 * soft_limit) return 1;
  if (!flags->unchallenged) return 0;
  if (100 * elapsed > 60 * soft_limit) return 1;
  if (flags->singular_level < 1) return 0;
  if (100 * elapsed > 30 * soft_limit) return 1;
  return flags->singular_level >= 2 && 100 * elapsed > 20 * soft_limit;
}

int input_available() {
  // A console is never polled: what is typed there waits until the search is over.
  if (!input_polling || stdin_is_console) return 0;
  return standard_input_waiting() ? 1 : 0;
}

void abort_search() {
  stop_requested = 1;
  std::longjmp(search_abort_point, 1);
}

namespace {

// Steps shared by both polls: waiting commands, then the deferred currmove line. Returns now.
u64 poll_input_and_currmove() {
  if (stop_requested) abort_search();
  while (input_available()) {
    uci_loop_step(1);
    if (stop_requested) abort_search();
  }
  const u64 now = tick_ms();
  const i64 elapsed = i64(now - start_time);
  if (info_output && elapsed > CURRMOVE_DELAY_MS &&
      i64(now - last_info_time) > CURRMOVE_REPEAT_MS) {
    last_info_time = now;
    if (currmove_text[0] != 0) {
      std::printf("%s", currmove_text);
      currmove_text[0] = 0;
      std::fflush(stdout);
    }
  }
  return now;
}

}  // namespace

void poll_in_search() {
  const u64 now = poll_input_and_currmove();
  if (time_is_up(&iteration_flags, i64(now - start_time), 1)) abort_search();
}

void poll_at_iteration_end() {
  const i64 elapsed = iteration_elapsed;  // as the driver has just recorded it
  poll_input_and_currmove();
  if (time_is_up(&iteration_flags, elapsed, 0)) abort_search();
}
