// The command loop: one line of standard input at a time, matched against the command words in a
// fixed order (some must be the whole line, others only its beginning), the first match carried
// out, anything else ignored without a reply. The single-process revision has the same loop
// without the process group: no Threads or Large memory pages options, no restart, no "epd".
#include "control/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/build_config.h"
#include "control/command_words.h"
#include "control/epd.h"
#include "control/hash_memory.h"
#include "control/new_game.h"
#include "control/options.h"
#include "control/output.h"
#include "control/position_command.h"
#include "control/process_group.h"
#include "control/process_state.h"
#include "control/search_control.h"
#include "platform/console.h"
#include "platform/parse.h"
#include "search/driver.h"
#include "search/hash.h"
#include "search/root.h"
#include "search/shared_block.h"
#include "search/split_point.h"

char command_line[COMMAND_LINE_SIZE];
i32 hash_realloc = 1;
std::jmp_buf restart_point;

i32 option_ponder = 0;
i32 multipv = 1;
i32 requested_process_count = 0;
i32 option_pv_hash = 1;
i32 option_aspiration = 1;
i32 option_large_pages = 1;

namespace {

bool line_is(const char* line, const char* word) { return std::strcmp(line, word) == 0; }
bool line_starts(const char* line, const char* prefix) {
  return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

int clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// Reads of a "setoption" value: the value stands at a fixed distance from the start of the
// option's word. A position at or past the end of the line means no value (spin 0, check
// false), so nothing beyond the current line is ever read.
struct OptionLine {
  char* text;
  std::size_t length;  // before the words were cut

  int spin_at(const char* word, int offset) const {
    std::size_t pos = std::size_t(word - text) + std::size_t(offset);
    return pos < length ? parse_int32(text + pos) : 0;
  }
  int check_at(const char* word, int offset) const {
    std::size_t pos = std::size_t(word - text) + std::size_t(offset);
    return pos < length && text[pos] == 't' ? 1 : 0;
  }
};

enum OptionId {
  OPT_HASH,
  OPT_THREADS,
  OPT_MULTIPV,
  OPT_PONDER,
  OPT_CLEAR,
  OPT_PV,
  OPT_LARGE,
  OPT_ASPIRATION,
  OPT_COUNT
};

struct OptionWord {
  const char* prefix;
  int value_offset;  // where the value stands behind "<name> value " with single blanks
  bool offered;      // the single-process revision has no Threads and no Large memory pages
};

constexpr OptionWord OPTION_WORDS[OPT_COUNT] = {
    {"Hash", 11, true},          {"Threads", 14, !kRevision29},
    {"MultiPV", 14, true},       {"Ponder", 13, true},
    {"Clear", 0, true},          {"PV", 14, true},
    {"Large", 25, !kRevision29}, {"Aspiration", 24, true},
};

// A word that names an option this revision does not offer selects nothing: the scan goes on.
int select_option(const char* word) {
  for (int i = 0; i < OPT_COUNT; ++i)
    if (OPTION_WORDS[i].offered && line_starts(word, OPTION_WORDS[i].prefix)) return i;
  return -1;
}

int largest_power_of_two_at_most(int v) {
  int p = 1;
  while (p <= v / 2) p *= 2;
  return p;
}

// "ponderhit": the pondering search goes on under the time limits its "go" already computed,
// and ends at its next poll when there is only one root move or the time is already used up.
int ponderhit_stop() {
  int stop = stop_requested;
  if (root_has_single_move()) stop = 1;
  no_time_limit = 0;
  if (!iteration_flags.score_dropped && !iteration_flags.first_failed_low &&
      time_is_up(&iteration_flags_snapshot, iteration_elapsed, 0))
    stop = 1;
  return stop;
}

void quit_engine() {
  if constexpr (!kRevision29) terminate_child_processes();
  std::exit(0);
}

}  // namespace

void prepare_console_and_print_banner() {
  stdin_is_console = stdin_is_terminal() ? 1 : 0;
  if (stdin_is_console) flush_terminal_input();
  make_standard_streams_unbuffered();
  std::printf("%s\n", kBanner);
}

void print_uci_reply() {
  std::printf("id name %s\n", kBanner);
  std::printf("id author Harrowmondel\n");
  std::printf("option name Hash type spin min 1 max %d default 16\n", ANNOUNCED_HASH_MB);
  std::printf("option name Ponder type check default false\n");
  std::printf("option name MultiPV type spin min 1 max 64 default 1\n");
  std::printf("option name Clear Hash type button\n");
  if constexpr (!kRevision29)
    std::printf("option name Threads type spin min 1 max %d default %d\n",
                processor_count_for_threads(), process_count);
  std::printf("option name PV Hash type check default true\n");
  std::printf("option name Aspiration window type check default true\n");
  if constexpr (kLargePages)
    std::printf("option name Large memory pages type check default true\n");
  std::printf("uciok\n");
  std::fflush(stdout);
}

OptionEffect apply_setoption(char* line) {
  const OptionLine values{line, std::strlen(line)};
  char* cursor = line;
  next_word(&cursor);  // "setoption"
  while (char* word = next_word(&cursor)) {
    const int option = select_option(word);
    if (option < 0) continue;
    const int offset = OPTION_WORDS[option].value_offset;
    switch (option) {
      case OPT_HASH: {
        if (search_running) break;
        const int mb =
            largest_power_of_two_at_most(clamp(values.spin_at(word, offset), 1, MAX_HASH_MB));
        const u64 entries = fit_hash_entries_to_memory(u64(mb) * 65536);
        if (entries != u64(mb) * 65536)
          std::printf("info string Hash %d MB is more than this machine has; using %d MB\n", mb,
                      int(entries / 65536));
        if (entries == hash_entries) break;
        hash_entries = entries;
        hash_mask = entries - HASH_BUCKET_SIZE;
        // One process takes the new table at once (both tables come back empty; the hash date,
        // the position and the learned tables stay). The process group maps it at the restart.
        if constexpr (kRevision29) {
          allocate_hash();
          break;
        } else {
          hash_realloc = 1;
          return OptionEffect::RESTART;
        }
      }
      case OPT_THREADS: {
        if (search_running) break;
        // Compared before clamping: a value of 0 restarts even with one process running.
        const int value = values.spin_at(word, offset);
        if (value == process_count && !a_child_process_has_died()) break;
        requested_process_count = clamp(value, 1, MAX_PROCESSES);
        hash_realloc = 0;
        return OptionEffect::RESTART;
      }
      case OPT_MULTIPV:
        multipv = clamp(values.spin_at(word, offset), 1, 64);
        stop_requested = 1;
        break;
      case OPT_PONDER:
        option_ponder = values.check_at(word, offset);
        break;
      case OPT_CLEAR:
        if (!search_running) new_game(1);
        break;
      case OPT_PV:
        option_pv_hash = values.check_at(word, offset);
        break;
      case OPT_LARGE: {
        if (search_running) break;
        const int value = values.check_at(word, offset);
        if (value == option_large_pages) break;
        option_large_pages = value;
        hash_realloc = 1;
        return OptionEffect::RESTART;
      }
      case OPT_ASPIRATION:
        option_aspiration = values.check_at(word, offset);
        break;
    }
    break;  // the first option word decides
  }
  return OptionEffect::NONE;
}

void execute_command_line() {
  char* line = command_line;
  // A controller that ends its lines with CR LF: one carriage return is no part of the command.
  const std::size_t length = std::strlen(line);
  if (length > 0 && line[length - 1] == '\r') line[length - 1] = 0;
  if (line_is(line, "uci")) {
    print_uci_reply();
    if (!search_running) new_game(1);
  } else if (line_is(line, "ucinewgame")) {
    if (!search_running) {
      stop_requested = 0;
      new_game(1);
    }
  } else if (line_is(line, "isready")) {
    std::printf("readyok\n");
    std::fflush(stdout);
  } else if (line_starts(line, "position")) {
    if (!search_running) uci_position();
  } else if (line_starts(line, "go")) {
    if (!search_running) uci_go();
  } else if (line_starts(line, "setoption")) {
    if (apply_setoption(line) == OptionEffect::RESTART) std::longjmp(restart_point, 1);
  } else if (line_is(line, "stop")) {
    stop_requested = 1;
    if (!search_running) print_bestmove();
  } else if (line_is(line, "ponderhit")) {
    stop_requested = ponderhit_stop();
    if (!search_running) print_bestmove();
  } else if (line_is(line, "quit")) {
    quit_engine();
  } else if constexpr (!kRevision29) {
    // The depth starts at the fifth character; a line that ends before it has none.
    if (line_starts(line, "epd") && !search_running)
      run_epd_benchmark(std::strlen(line) > 4 ? parse_int32(line + 4) : 0);
  }
}

void uci_loop_step(int from_poll) {
  if constexpr (!kRevision29) {
    if (is_child_process()) {
      poll_messages_and_work(from_poll);
      return;
    }
  }
  if (!read_input_line(command_line, COMMAND_LINE_SIZE)) std::exit(0);
  if (char* feed = std::strchr(command_line, '\n')) *feed = 0;
  execute_command_line();
}
