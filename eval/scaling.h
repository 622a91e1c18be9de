// Endgame knowledge that needs the actual squares, applied when the material table's flags ask
// for it: the rook pawn with the wrong bishop or none, the blocked rook pawn, king and pawn
// against king through the bitbase, the small endgames of endgame_rules.h, and a stalemate
// pattern of the defending side. Each piece of knowledge can only lower the context's working
// scale; two of them also change the record's eval.
#pragma once

#include "eval/eval_context.h"

// Strong = the side that is ahead (WHITE or BLACK). Reads the board, the current record and the
// context's king squares, occupancy and material entry; lowers context.scale and may change the
// current record's eval (White's view at this point of the evaluation).
template <int Strong, bool HardwarePopcnt>
void scale_endgame(EvalContext& context);
