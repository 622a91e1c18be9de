// The UCI command reader and dispatcher. main calls uci_loop_step(0) for ever; during a search
// the input poll calls uci_loop_step(1) for each waiting line, so commands that arrive while the
// engine thinks go through the same dispatcher, which then refuses those that would change the
// board, the hash memory or the process group.
#pragma once

#include <csetjmp>

#include "board/types.h"

constexpr int COMMAND_LINE_SIZE = 65536;
// The current input line; "position", "go" and "epd" parse it further.
extern char command_line[COMMAND_LINE_SIZE];

// 1 when the next restart must map the main hash again (a Hash or Large memory pages change).
extern i32 hash_realloc;
// Armed by main; a change of Hash, Threads or Large memory pages long-jumps here with value 1.
// Kept in private memory of each process, never in a shared mapping.
extern std::jmp_buf restart_point;

// Reads one line of standard input and carries it out. End of input exits with status 0.
// In a child process it hands over to the split-point work loop with the same argument.
void uci_loop_step(int from_poll);

// Carries out the line in command_line (its line feed already cut off): one carriage return at
// its end is dropped, then the fixed-order command match of the dispatcher runs. May not return
// (restart, "quit").
void execute_command_line();

// What a "setoption" line asks of the process group.
enum class OptionEffect { NONE, RESTART };
// Applies a "setoption" line (modified in place: split into words) to the option values and
// says whether a restart must follow. The dispatcher jumps to restart_point on RESTART; keeping
// the jump out of here lets the rules be tested in-process.
OptionEffect apply_setoption(char* line);

// The start-up's last step before the command loop, once per process lifetime: typed-ahead
// terminal input thrown away, unbuffered standard streams, the banner.
void prepare_console_and_print_banner();

// Writes the reply to "uci": id lines, the option lines, "uciok".
void print_uci_reply();
