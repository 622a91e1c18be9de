// The root of every search in the single-process revision: a compact list of the legal root
// moves, in the picker's order with the hash move first, kept in search order across iterations
// and aspiration re-searches by a sort key in each entry, and the single-line root search.
//
// compact_root_list (declared in search/root.h; its type is CompactRootList): u32[256], each
// entry a Move in bits 0-15 and its sort key in bits 16-31 (0, 1, 2, or the move number + 3);
// the first 0 entry ends the list. A legal position has at most 218 moves, so the list and its
// 0 entry always fit. The second entry is 0 exactly when the root has at most one legal move.
#pragma once

#include "board/types.h"
#include "search/root.h"

using CompactRootList = u32[ROOT_MOVES_SIZE];

inline Move root_entry_move(u32 entry) { return Move(entry & 0xffff); }
inline int root_entry_key(u32 entry) { return i32(entry & 0xffff0000) >> 16; }
inline u32 make_root_entry(int key, u32 move) { return (u32(key) << 16) | (move & 0xffff); }

// Sorts compact_root_list, whose 0 entry is at `end`, by key, descending and stable: entries with
// equal keys keep their order.
void sort_root_moves(u32* end);

// The move of the entry at the root record's list_cursor (here an index into compact_root_list),
// and the cursor advanced past it; 0 at the end of the list.
Move next_root_move();
