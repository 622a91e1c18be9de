// The command loop of the single-process revision: one line of standard input at a time, matched
// against the command words in a fixed order (some must be the whole line, others only its
// beginning), the first match carried out, anything else (an "epd" line included) ignored without
// a reply. During a search the input poll runs the same dispatcher, which then ignores the
// commands that would change the board or the hash memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/build_config.h"
#include "control/hash_memory.h"
#include "control/new_game.h"
#include "control/options.h"
#include "control/output.h"
#include "control/position_command.h"
#include "control/search_control.h"
#include "control/uci.h"
#include "platform/console.h"
#include "platform/parse.h"
#include "search/driver.h"
#include "search/hash.h"
#include "search/root.h"

char command_line[COMMAND_LINE_SIZE];

i32 option_ponder = 0;
i32 multipv = 1;
i32 option_pv_hash = 1;
i32 option_aspiration = 1;

namespace {

// Announced like the multi-process revision's 64-bit builds; at most this much is used.
constexpr int ANNOUNCED_HASH_MB = 65536;
constexpr int USABLE_HASH_MB = 1024;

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
    const std::size_t pos = std::size_t(word - text) + std::size_t(offset);
    return pos < length ? parse_int32(text + pos) : 0;
  }
  int check_at(const char* word, int offset) const {
    const std::size_t pos = std::size_t(word - text) + std::size_t(offset);
    return pos < length && text[pos] == 't' ? 1 : 0;
  }
};

// Word scan with the semantics of strtok on blanks: runs of blanks separate, and the blank after
// each word is overwritten by the end of the string as the scan reaches it.
char* next_word(char** cursor) {
  char* p = *cursor;
  while (*p == ' ') ++p;
  if (*p == 0) {
    *cursor = p;
    return nullptr;
  }
  char* word = p;
  while (*p != 0 && *p != ' ') ++p;
  if (*p == ' ') *p++ = 0;
  *cursor = p;
  return word;
}

enum OptionId { OPT_HASH, OPT_MULTIPV, OPT_PONDER, OPT_CLEAR, OPT_PV, OPT_ASPIRATION, OPT_COUNT };

struct OptionWord {
  const char* prefix;
  int value_offset;  // where the value stands behind "<name> value " with single blanks
};

constexpr OptionWord OPTION_WORDS[OPT_COUNT] = {
    {"Hash", 11}, {"MultiPV", 14}, {"Ponder", 13}, {"Clear", 0}, {"PV", 14}, {"Aspiration", 24},
};

int select_option(const char* word) {
  for (int i = 0; i < OPT_COUNT; ++i)
    if (line_starts(word, OPTION_WORDS[i].prefix)) return i;
  return -1;
}

int largest_power_of_two_at_most(int v) {
  int p = 1;
  while (p <= v / 2) p *= 2;
  return p;
}

// A Hash change takes effect at once: both tables come back empty; the hash date, the position
// and the learned tables stay as they are.
void change_hash_size(int value) {
  const int mb = largest_power_of_two_at_most(clamp(value, 1, USABLE_HASH_MB));
  const u64 entries = fit_hash_entries_to_memory(u64(mb) * 65536);
  if (entries != u64(mb) * 65536)
    std::printf("info string Hash %d MB is more than this machine has; using %d MB\n", mb,
                int(entries / 65536));
  if (entries == hash_entries) return;
  hash_entries = entries;
  hash_mask = entries - HASH_BUCKET_SIZE;
  allocate_hash();
}

// "ponderhit": the pondering search now runs on the limits its "go" computed, and ends at its next
// poll when the root has at most one legal move or the time of the last iteration end is up.
void ponderhit() {
  if (root_has_single_move()) stop_requested = 1;
  no_time_limit = 0;
  if (!iteration_flags.score_dropped && !iteration_flags.first_failed_low &&
      time_is_up(&iteration_flags_snapshot, iteration_elapsed, 0))
    stop_requested = 1;
}

}  // namespace

void print_uci_reply() {
  std::printf("id name %s\n", kBanner);
  std::printf("id author Harrowmondel\n");
  std::printf("option name Hash type spin min 1 max %d default 16\n", ANNOUNCED_HASH_MB);
  std::printf("option name Ponder type check default false\n");
  std::printf("option name MultiPV type spin min 1 max 64 default 1\n");
  std::printf("option name Clear Hash type button\n");
  std::printf("option name PV Hash type check default true\n");
  std::printf("option name Aspiration window type check default true\n");
  std::printf("uciok\n");
  std::fflush(stdout);
}

// No option of this revision restarts anything: a Hash change re-takes the main hash at once,
// and "Threads" and "Large memory pages" are no options here.
OptionEffect apply_setoption(char* line) {
  const OptionLine values{line, std::strlen(line)};
  char* cursor = line;
  next_word(&cursor);  // "setoption"
  while (char* word = next_word(&cursor)) {
    const int option = select_option(word);
    if (option < 0) continue;
    const int offset = OPTION_WORDS[option].value_offset;
    switch (option) {
      case OPT_HASH:
        if (!search_running) change_hash_size(values.spin_at(word, offset));
        break;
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
    apply_setoption(line);
  } else if (line_is(line, "stop")) {
    stop_requested = 1;
    if (!search_running) print_bestmove();
  } else if (line_is(line, "ponderhit")) {
    ponderhit();
    if (!search_running) print_bestmove();
  } else if (line_is(line, "quit")) {
    std::exit(0);
  }
}

// The argument tells whether a poll inside a search called; one process reads the same way
// either way.
void uci_loop_step(int) {
  if (!read_input_line(command_line, COMMAND_LINE_SIZE)) std::exit(0);
  if (char* feed = std::strchr(command_line, '\n')) *feed = 0;
  execute_command_line();
}
