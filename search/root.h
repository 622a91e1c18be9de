// The root of every search: the list of legal root moves, kept in search order across
// iterations by a per-move sort key, and the two root loops (one principal variation, or the best
// `multipv` moves with exact scores).
#pragma once

#include "board/build_config.h"
#include "board/types.h"

// One root move. sort_key orders the next iteration: 2 for the move searched first, 1 for a move
// whose zero-window search beat alpha, its move number + 3 for a move that became best, else 0.
struct RootMove {
  u32 move;
  i32 sort_key;
};

// The root moves in search order; the entry after the last has move 0 (a position has at most
// 218 moves, so there is always room). The second entry is 0 exactly when there is one move.
constexpr int ROOT_MOVES_SIZE = 256;
struct RootMoveList {
  i32 count;
  RootMove moves[ROOT_MOVES_SIZE];
};
extern RootMoveList root_moves;

// MultiPV: each entry (score << 16) | move, score signed in the upper half; the first entry whose
// move half is 0 ends it. Entries 0 .. multipv - 1 hold the kept moves, best first.
constexpr int MULTIPV_LIST_SIZE = 256;
extern u32 multipv_list[MULTIPV_LIST_SIZE];

inline Move multipv_move(u32 entry) { return Move(entry & 0xffff); }
inline int multipv_score(u32 entry) { return i16(u16(entry >> 16)); }
inline u32 make_multipv_entry(int score, u32 move) { return (u32(score) << 16) | (move & 0xffff); }

// The single-process revision lists its root moves in a compact list instead: each entry a move
// in bits 0-15 and its sort key above, ended by a 0 entry (single_process/root_single.h).
extern u32 compact_root_list[ROOT_MOVES_SIZE];

// The move of entry i of the last built root list; 0 at its end.
inline u32 root_list_move(int i) {
  if constexpr (kRevision29)
    return compact_root_list[i] & 0xffff;
  else
    return root_moves.moves[i].move;
}

// True when the root of the last built list has at most one legal move.
inline bool root_has_single_move() {
  if constexpr (kRevision29)
    return compact_root_list[1] == 0;
  else
    return root_moves.moves[1].move == 0;
}

// The first move of the last built root list (0 when the root has no legal move).
inline u32 first_root_move() { return root_list_move(0); }

// Fills the root list (hash move first, then the picker's order; only "searchmoves" when active):
// root_moves and the root record's move list, in the single-process revision compact_root_list.
template <int Us>
void build_root_moves();

// One iteration over the root list with the window (alpha, beta) at depth half plies; returns the
// best score (alpha when nothing beat it), 0 for a stalemate or an empty list.
template <int Us>
int search_root(int alpha, int beta, int depth);

// One MultiPV iteration; returns the best kept score (also left in the root record's eval).
template <int Us>
int search_root_multipv(int depth);
