// Control of a running search: the flags and limits "go" sets, the time policy, and the polls of
// the main process that read waiting commands and end the search by a long jump to the driver's
// abort point.
//
// The zero-window and excluding searches call poll_in_search every POLL_INTERVAL_NODES
// (search/search.h) of their own nodes (they keep nodes_at_poll themselves); the driver calls
// poll_at_iteration_end after every iteration and aspiration fail-high. Times are milliseconds of
// the monotonic tick and are computed in 64 bits (a long movetime times 100 overflows 32).
#pragma once

#include "board/types.h"
#include "platform/clock.h"
#include "search/driver.h"

extern i32 search_running;  // 1 from "go" until the driver's exit
extern i32 stop_requested;  // the running search ends at its next poll
extern i32 no_time_limit;   // "infinite", "ponder", "depth", bare "go": time never stops it
extern i32 movetime_mode;   // "movetime" was given
extern i64 hard_limit;      // ms after which the search is aborted at once
extern i64 soft_limit;      // the budget the iteration-end rules scale
extern u64 start_time;      // tick of the start of the search
extern u64 last_info_time;  // tick of the last deferred currmove print
extern i32 max_depth;       // exclusive iteration limit in half plies, at most 128

constexpr int MAX_SEARCHMOVES = 256;
extern u16 searchmoves[MAX_SEARCHMOVES];
extern i32 searchmoves_count;
extern i32 searchmoves_active;  // the root list is restricted to searchmoves

extern i32 input_polling;  // 1: the polls read standard input (0 during "epd")
extern i32 info_output;    // 1: "info" and "bestmove" lines are printed (0 during "epd")

// The prepared "info currmove" line; the root loops fill it, the polls print it after 5 s.
constexpr int CURRMOVE_TEXT_SIZE = 1024;
extern char currmove_text[CURRMOVE_TEXT_SIZE];

constexpr i64 CURRMOVE_DELAY_MS = 5000;
constexpr i64 CURRMOVE_REPEAT_MS = 1000;
constexpr i32 MAX_DEPTH_LIMIT = 128;

// Carries out command_line as a "go" command and returns when the search is over (or when an
// unlimited search ran out of depth and leaves "bestmove" to "stop" or "ponderhit").
void uci_go();

// The first part of "go" on its own: resets the search parameters, reads the keywords of `line`
// (split in place) and computes the time limits; starts nothing.
void parse_go_line(char* line);

// 1 when the search must stop after `elapsed` ms, judged on `flags`; with hard_only only the
// hard limit counts.
int time_is_up(const IterationFlags* flags, i64 elapsed, int hard_only);

// The input, stop and hard-limit poll inside the search; returns or long-jumps.
void poll_in_search();
// The poll after an iteration or aspiration fail-high: the whole time policy applies, judged on
// iteration_elapsed; returns or long-jumps.
void poll_at_iteration_end();
// 1 when a poll should read a line of standard input.
int input_available();
// Sets stop_requested and jumps to the driver's abort point.
[[noreturn]] void abort_search();

// The new-game reset of these values: no_time_limit and info_output 1, max_depth 128, limits,
// searchmoves_active, search_running and stop_requested 0.
void reset_search_control();
