// The static evaluation of the position of the current state record. It stores the score
// (side to move's view) in eval and leaves the attack maps, pawn attack maps, passed pawns,
// x-ray blockers toward each king and the threatened units in the same record; the generators
// and the legality tests read them, so every node is evaluated before its moves are generated.
#pragma once

#include "board/types.h"
#include "platform/cpu.h"

// King-attack weight multiplier by attacker count: the count squared, at most 64.
inline constexpr i32 KING_ATTACK_SCALE[16] = {0,  1,  4,  9,  16, 25, 36, 49,
                                              64, 64, 64, 64, 64, 64, 64, 64};

// HardwarePopcnt: count bits with the processor instruction (true) or in software (false).
template <bool HardwarePopcnt>
void evaluate_position();

// The variant this processor supports, chosen once at start-up by cpu_has_popcnt.
inline void evaluate_position() {
  if (cpu_has_popcnt)
    evaluate_position<true>();
  else
    evaluate_position<false>();
}

// The gain-table update shared by evaluate_position and evaluate_material_overflow: after a
// quiet, non-special move, learn the mover's change of static score.
void update_gain_table();
