// The values of the UCI options. The dispatcher (control/uci.cpp) writes them; the searches read
// them. Hash lives in hash_entries / hash_mask (search/hash.h); a Threads change is kept in
// requested_process_count until the restart applies it as process_count.
#pragma once

#include "board/build_config.h"
#include "board/types.h"

extern i32 option_ponder;      // "Ponder", default false
extern i32 multipv;            // "MultiPV", 1 .. 64, default 1
extern i32 option_pv_hash;     // "PV Hash", default true
extern i32 option_aspiration;  // "Aspiration window", default true
// Options of the process group only; the single-process revision never writes them.
extern i32 requested_process_count;  // "Threads" as asked for, 1 .. 16; 0 until set
extern i32 option_large_pages;       // "Large memory pages", default true

// Largest Hash value in megabytes: 32-bit builds keep the hash within 1 GB, and so does the
// single-process revision in every build, although it announces the 64-bit maximum.
constexpr i32 MAX_HASH_MB = kIs64Bit && !kRevision29 ? 65536 : 1024;
constexpr i32 ANNOUNCED_HASH_MB = kIs64Bit || kRevision29 ? 65536 : 1024;
