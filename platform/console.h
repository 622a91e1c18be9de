// Standard input and output as the protocol needs them: whether input is a terminal, whether a
// line is waiting during a search, and reading one line.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Without it the first shared
// mapping the engine creates would get such a number, and reading "standard input" would read
// the engine's own memory (or printing would write into it). Call first thing in main.
void guard_standard_descriptors();
// True when standard input is a terminal (then input is never polled during a search).
bool stdin_is_terminal();
// Throws away terminal input that is already typed but not yet read.
void flush_terminal_input();
// Makes standard input and output unbuffered, after writing out what standard output holds.
// Input must be unbuffered: a buffered stdin would hide lines it has already read from the poll,
// and a "stop" would be lost.
void make_standard_streams_unbuffered();
// True when read_input_line would not block: a whole line (or a piece as long as a line can be)
// waits, the other end is closed, or the descriptor is in error (so the read reports it). Also
// true when the test itself fails. Part of a line without its line feed does not count: it is
// kept for the next read, so a search never waits on the rest of a line.
bool standard_input_waiting();
// Reads one line (at most size - 1 bytes, a longer line comes in pieces) into `buffer`, keeping
// the line feed. False at the end of input: for end of file and read errors alike, and when the
// input ended during this read (a last line without a line feed is not handed out).
bool read_input_line(char* buffer, int size);
