// Small side-relative helpers shared by the evaluation's files: everything is told once for a
// side Us moving "up" its own board, and these turn that into White's or Black's squares.
#pragma once

#include "board/bitops.h"
#include "board/tables.h"
#include "board/types.h"

namespace eval_detail {

// Rank of a square counted from Us's own first rank (0..7).
template <int Us>
constexpr int relative_rank(int sq) {
  return Us == WHITE ? rank_of(sq) : 7 - rank_of(sq);
}

// Ranks strictly in front of / behind board rank r, from Us's point of view.
template <int Us>
inline u64 ranks_ahead(int rank) {
  return Us == WHITE ? RANKS_ABOVE[rank] : RANKS_BELOW[rank];
}
template <int Us>
inline u64 ranks_behind(int rank) {
  return Us == WHITE ? RANKS_BELOW[rank] : RANKS_ABOVE[rank];
}

// Squares of sq's file in front of / behind sq, from Us's point of view.
template <int Us>
inline u64 file_ahead(int sq) {
  return Us == WHITE ? FILE_ABOVE[sq] : FILE_BELOW[sq];
}
template <int Us>
inline u64 file_behind(int sq) {
  return Us == WHITE ? FILE_BELOW[sq] : FILE_ABOVE[sq];
}

// The square of a non-empty set nearest to Us's first rank / farthest from it (lowest or
// highest square number; of two on one rank this picks by square number, not mirrored).
template <int Us>
inline int nearest_square(u64 set) {
  return Us == WHITE ? lsb(set) : msb(set);
}
template <int Us>
inline int farthest_square(u64 set) {
  return Us == WHITE ? msb(set) : lsb(set);
}

constexpr u64 FILE_A = 0x0101010101010101ull;
constexpr u64 FILE_H = 0x8080808080808080ull;

// Squares attacked by a set of Us's pawns, and squares attacked by two of them.
template <int Us>
inline u64 pawn_attack_set(u64 pawns) {
  return Us == WHITE ? ((pawns & ~FILE_H) << 9) | ((pawns & ~FILE_A) << 7)
                     : ((pawns & ~FILE_H) >> 7) | ((pawns & ~FILE_A) >> 9);
}
template <int Us>
inline u64 pawn_double_attack_set(u64 pawns) {
  return Us == WHITE ? ((pawns & ~FILE_H) << 9) & ((pawns & ~FILE_A) << 7)
                     : ((pawns & ~FILE_H) >> 7) & ((pawns & ~FILE_A) >> 9);
}

// Us's pieces shifted one rank forward.
template <int Us>
inline u64 shift_up(u64 set) {
  return Us == WHITE ? set << 8 : set >> 8;
}

inline int square_distance(int a, int b) {
  const int df = file_of(a) > file_of(b) ? file_of(a) - file_of(b) : file_of(b) - file_of(a);
  const int dr = rank_of(a) > rank_of(b) ? rank_of(a) - rank_of(b) : rank_of(b) - rank_of(a);
  return df > dr ? df : dr;
}

inline int file_distance(int fa, int fb) { return fa > fb ? fa - fb : fb - fa; }

}  // namespace eval_detail
