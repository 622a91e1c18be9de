// The "go" command: search parameters, the clock turned into a soft and a hard time limit, and
// the call of the driver for the side to move.
#include <cstring>

#include "board/build_config.h"
#include "board/position.h"
#include "control/command_words.h"
#include "control/options.h"
#include "control/position_command.h"
#include "control/process_state.h"
#include "control/search_control.h"
#include "control/uci.h"
#include "eval/evaluate.h"
#include "platform/atomics.h"
#include "platform/parse.h"
#include "search/driver.h"
#include "search/move_tests.h"
#include "search/shared_block.h"

namespace {

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }

// A "searchmoves" word starts with a square and has at least four characters; any other word ends
// the list (and is then read as a keyword).
bool is_move_word(const char* word) {
  return std::strlen(word) >= 4 && is_file(word[0]) && is_rank(word[1]);
}

template <int Us>
bool legal_at_root(u32 m) {
  return m != 0 && is_pseudo_legal<Us>(m) && move_is_legal<Us>(m);
}

// Adds a listed move when it is a legal root move not listed yet; the list can therefore never
// exceed the moves of a position, and a longer or repeated list cannot overrun it.
void add_searchmove(const char* word) {
  // A word whose target is no square stays in the list but names no move: converting it would
  // land on some other square.
  if (!is_file(word[2]) || !is_rank(word[3])) return;
  std::memcpy(pv_text, word, 4);
  pv_text[4] = word[4];  // the promotion letter, or the end of the word
  pv_text[5] = 0;
  const Move m = text_to_move();
  const bool legal =
      current_state->side_to_move == WHITE ? legal_at_root<WHITE>(m) : legal_at_root<BLACK>(m);
  if (!legal) return;
  for (int i = 0; i < searchmoves_count; ++i)
    if (searchmoves[i] == m) return;
  if (searchmoves_count < MAX_SEARCHMOVES) searchmoves[searchmoves_count++] = m;
}

i64 min64(i64 a, i64 b) { return a < b ? a : b; }
i64 max64(i64 a, i64 b) { return a > b ? a : b; }

}  // namespace

void parse_go_line(char* line) {
  // 1. Defaults.
  max_depth = MAX_DEPTH_LIMIT;
  movetime_mode = 0;
  searchmoves_active = 0;
  no_time_limit = 1;
  searchmoves_count = 0;
  soft_limit = 0;
  hard_limit = 0;
  stop_requested = 0;
  i64 wtime = 0, btime = 0, winc = 0, binc = 0, movestogo = 0, movetime = 0;
  bool ponder = false;

  // The legality tests of the searchmoves list read the root's attack maps.
  current_state = state_stack;
  evaluate_position();

  // 2. The keywords, in order; a value keyword at the end of the line reads 0 and ends the scan.
  char* cursor = line;
  next_word(&cursor);  // "go"
  char* word = next_word(&cursor);
  while (word != nullptr) {
    i64* value_slot = nullptr;
    if (!std::strcmp(word, "wtime")) {
      value_slot = &wtime;
    } else if (!std::strcmp(word, "btime")) {
      value_slot = &btime;
    } else if (!std::strcmp(word, "winc")) {
      value_slot = &winc;
    } else if (!std::strcmp(word, "binc")) {
      value_slot = &binc;
    } else if (!std::strcmp(word, "movestogo")) {
      value_slot = &movestogo;
    } else if (!std::strcmp(word, "movetime")) {
      value_slot = &movetime;
      movetime_mode = 1;
    } else if (!std::strcmp(word, "depth")) {
      char* value = next_word(&cursor);
      const i64 n = value ? parse_int32(value) : 0;
      // A depth of 63 or more is the unlimited search; the limit never passes 128.
      max_depth = int(max64(0, min64(2 * n + 2, MAX_DEPTH_LIMIT)));
      no_time_limit = 1;
      if (!value) break;
    } else if (!std::strcmp(word, "infinite")) {
      no_time_limit = 1;
    } else if (!std::strcmp(word, "ponder")) {
      ponder = true;
    } else if (!std::strcmp(word, "searchmoves")) {
      std::memset(searchmoves, 0, sizeof(searchmoves));
      searchmoves_count = 0;  // a second list replaces the first
      searchmoves_active = 1;
      word = next_word(&cursor);
      while (word != nullptr && is_move_word(word)) {
        add_searchmove(word);
        word = next_word(&cursor);
      }
      continue;  // the word that ended the list is read as a keyword
    }
    if (value_slot != nullptr) {
      char* value = next_word(&cursor);
      *value_slot = value ? parse_int32(value) : 0;
      no_time_limit = 0;
      if (!value) break;
    }
    word = next_word(&cursor);
  }
  if (ponder) no_time_limit = 1;

  // 3. The clock of the side to move.
  const bool white = state_stack[0].side_to_move == WHITE;
  i64 time = white ? wtime : btime;
  const i64 inc = white ? winc : binc;

  // 4. Moves to go; near the fifty-move limit fewer moves remain to be played. A counter far
  // past 100 would make the count negative, so it never drops below 1.
  i64 mtg;
  if (movestogo != 0) {
    mtg = min64(max64(movestogo - 1, 1), 29);
  } else {
    const i64 f = state_stack[0].fifty_counter;
    mtg = 29 + (f > 40 ? min64(f - 40, (100 - f) / 2) : 0);
    mtg = max64(mtg, 1);
  }

  // 5. Safety margin.
  time -= min64(time / 2, 1000);
  if (time <= 0) time = 0;

  // 6. to 9. The limits.
  const i64 total = time + mtg * inc;
  hard_limit = min64(time, total / min64(mtg, 3));
  soft_limit = min64(time, min64(time, total / mtg) * 120 / 100);
  if (option_ponder == 1) soft_limit = soft_limit * 120 / 100;
  if (movetime_mode == 1) {
    hard_limit = movetime;
    soft_limit = 100 * movetime;
  }
}

void uci_go() {
  parse_go_line(command_line);

  // 10. The search runs.
  start_time = tick_ms();
  last_info_time = start_time;
  search_running = 1;
  if constexpr (!kRevision29)  // the single-process revision has no process slot
    if (shared_block != nullptr) atomic_exchange(&process_slot(process_index).busy, 1);

  // 11. A timed search shows one line.
  if (no_time_limit == 0) multipv = 1;

  // 12.
  iterative_deepening_for_side_to_move();
}
