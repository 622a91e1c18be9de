// The king-and-pawn-against-king bitbase. Every process computes it at start-up by retrograde
// analysis (init_tables calls build_kpk_bitbase before the other evaluation builders); the
// evaluation's KPK rule probes it.
//
// Positions are told with the pawn side as White: p the pawn, a the pawn side's king, b the
// defending king, s the side to move (0 = the pawn side, 1 = the defender).
// KPK_BITBASE[s][p][a] has bit b set when the pawn side wins; drawn, illegal and undecided
// placements have it clear.
#pragma once

#include "board/types.h"

extern u64 KPK_BITBASE[2][64][64];

// Fills KPK_BITBASE. Needs KING_ATTACKS and PAWN_ATTACKS[WHITE].
void build_kpk_bitbase();

// Probe with the pawn side as White: s = 0 when the pawn side is to move.
inline bool kpk_is_won(int s, int pawn, int strong_king, int weak_king) {
  return (KPK_BITBASE[s][pawn][strong_king] >> weak_king) & 1;
}
