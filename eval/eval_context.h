// EvalContext: the working record of one evaluate_position call. The evaluation fills it as it
// goes and hands it, by reference, to scale_endgame when the material entry asks for endgame
// knowledge. The first six fields are what the endgame scaling reads or writes, in this order;
// the rest are the evaluation's own working values.
//
// scale_endgame itself (eval/scaling.h) is expected as
//   template <int Strong, bool HardwarePopcnt> void scale_endgame(EvalContext& context);
// Strong = WHITE or BLACK (the side that is ahead).
#pragma once

#include "board/types.h"

struct PawnEntry;
struct MaterialEntry;

struct EvalContext {
  PackedScore score;                    // running score, White's view
  i32 king_square[2];                   // [WHITE], [BLACK]
  i32 scale;                            // working scale of 32, lowered by scale_endgame
  u64 occupancy;                        // all units of both colours
  const PawnEntry* pawn_entry;          // the position's pawn-hash entry
  const MaterialEntry* material_entry;  // the position's material-table entry

  // Working values of the evaluation only.
  u64 king_zone[2];      // squares next to each king that its own pawns do not cover
  u64 mobility_area[2];  // squares a side's pieces are credited for reaching
  i32 tally_weight[2];   // king-attack tally of each attacking side: summed piece weights
  i32 tally_count[2];    // and the number of attackers (plus supporting sliders)
};
