// Pawn structure and king shelter, cached per pawn_key (pawns, kings and castling rights) in a
// per-process hash. evaluate_position probes it; compute_pawn_entry refills a slot on a miss.
// make_move prefetches the slot of the new pawn_key (pawn_hash_slot).
#pragma once

#include "board/types.h"

// PawnEntry: one cached pawn evaluation (never shared between processes).
struct PawnEntry {
  u64 key;             // the whole pawn_key the entry describes
  i16 shelter[2];      // shelter and storm penalty of the White / Black king; larger is worse
  u8 passer_files[2];  // bit f: that side has a passed pawn on file f
  u8 draw_factor[2];   // damping of a small advantage, 0..28 (see compute_pawn_entry)
  PackedScore score;   // pawn-structure score, White's terms minus Black's
};

constexpr int PAWN_HASH_SIZE = 1 << 20;
extern PawnEntry pawn_hash[PAWN_HASH_SIZE];

inline PawnEntry* pawn_hash_slot(u64 pawn_key) {
  return &pawn_hash[pawn_key & (PAWN_HASH_SIZE - 1)];
}

// Fills every field of entry for the pawns and kings on the board and stores the current
// record's pawn_key. Reads the current record's pawn_attacks, which the evaluation has set.
template <bool HardwarePopcnt>
void compute_pawn_entry(PawnEntry& entry);
