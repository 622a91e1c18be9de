// The reset at every start, restart, "uci", "ucinewgame" and "Clear Hash": learned ordering
// tables, the state stack, optionally both hash tables, the search state, and the start position.
#pragma once

#include "board/types.h"

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// clear_hash != 0: both hash tables are zeroed and the hash date restarts (main process only).
void new_game(i32 clear_hash);
