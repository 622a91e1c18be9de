// The per-piece and passed-pawn terms of evaluate_position, each for one side Us (White's are
// added to the context's score, Black's subtracted). Besides scoring they fill the record's
// attack maps, x-ray blockers, passers and part of the threatened set, and feed the king-attack
// tallies.
#pragma once

#include "board/types.h"
#include "eval/eval_context.h"

template <int Us, bool HardwarePopcnt>
void evaluate_queens(EvalContext& context, StateRecord* st);
template <int Us, bool HardwarePopcnt>
void evaluate_rooks(EvalContext& context, StateRecord* st);
template <int Us, bool HardwarePopcnt>
void evaluate_knights(EvalContext& context, StateRecord* st);
// Both square colours together, in increasing square order.
template <int Us, bool HardwarePopcnt>
void evaluate_bishops(EvalContext& context, StateRecord* st);
// Needs both attack maps complete (kings included) and the pawn entry in the context.
template <int Us, bool HardwarePopcnt>
void evaluate_passed_pawns(EvalContext& context, StateRecord* st);
