// The "epd" timing test: every position of "op.epd" in the working directory (up to 4,000, one
// per line) is searched with a full window to a fixed depth, and one line per position gives its
// time, the running geometric mean of the times and the running speed. No "info" or "bestmove"
// lines are printed and standard input is not read while it runs.
#pragma once

constexpr int EPD_MAX_POSITIONS = 4000;

// depth: the number after "epd"; the searches run at 4, 6, 8 ... up to 2 x depth half plies
// (just 4 for a depth of 2 or less).
void run_epd_benchmark(int depth);
