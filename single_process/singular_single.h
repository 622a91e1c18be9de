// The singular test of the single-process revision, in a function of its own: how far do all the
// other moves of the node stay below one move? It searches the node again without that move
// against two bounds, the second 8 below the first, and returns the level: 0 (not singular), 1
// (no other move reaches the first bound) or 2 (none reaches the second either).
//
// It reuses the caller's record, so every caller runs it before it sets up its own move loop.
#pragma once

#include "board/types.h"

// extension: what the move already has (check, passed-pawn push, recapture, single reply);
// parent_extension: bits 16-19 of the node's flags; depth: the depth of the excluded searches;
// move: the move left out. Us is the side to move; a node in check is tested with the in-check
// exclusion search.
template <int Us>
int singular_extension_level(int extension, int parent_extension, int first_bound, int second_bound,
                             int depth, u32 move);
