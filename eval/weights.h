// The evaluation's weight tables. They are computed once per process at start-up from short
// formulas and small coefficient tables (init_tables calls build_piece_square_tables and then
// build_eval_tables, and fills LN_TABLE right after) and never change afterwards. All weights
// are PackedScore pairs (opening, endgame) unless they are plain i16 numbers.
#pragma once

#include "board/types.h"

// Coefficient tables the builders read.
inline constexpr i8 PSQ_CENTRALITY[8] = {3, 2, 1, 0, 0, 1, 2, 3};
inline constexpr i8 PSQ_RAMP[8] = {-3, -2, -1, 0, 1, 2, 3, 4};
// Piece-square group by PieceCode: pawn 0, knight 1, both bishops 2, rook 3, queen 4, king 5.
inline constexpr i32 PSQ_GROUP[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 5};
// [group][feature: file centrality, rank centrality, diagonals, rank][opening, endgame]
inline constexpr i32 PSQ_LINEAR[6][4][2] = {
    {{-24, 52}, {-118, 72}, {-62, 54}, {76, 449}},
    {{-163, -17}, {-70, -91}, {-98, -117}, {300, 120}},
    {{-38, -130}, {-111, -54}, {-98, -32}, {-144, 18}},
    {{-169, -43}, {-49, -49}, {111, -71}, {182, 125}},
    {{-105, -6}, {81, -199}, {108, -47}, {-31, 349}},
    {{238, -101}, {816, -143}, {69, -217}, {-76, 305}},
};
inline constexpr i32 PSQ_QUADRATIC[6][4][2] = {
    {{-13, -7}, {-74, -22}, {28, -13}, {5, 204}}, {{-42, -116}, {3, -62}, {-13, -10}, {-18, -31}},
    {{-31, -55}, {-23, -13}, {19, 0}, {-21, -4}}, {{-60, -7}, {11, -35}, {-11, 0}, {95, 12}},
    {{-70, 18}, {6, -72}, {-4, 14}, {-16, -60}},  {{-58, -85}, {-158, -43}, {0, -14}, {30, -20}},
};
// [knight, bishop, rook, queen][opening, endgame]
inline constexpr i32 MOBILITY_LOG_WEIGHT[4][2] = {{376, -96}, {290, 316}, {-442, 162}, {304, 90}};
inline constexpr i32 MOBILITY_LINEAR_WEIGHT[4][2] = {
    {283, 130}, {314, 109}, {284, 173}, {201, 316}};
inline constexpr i32 SHELTER_STEP[3][5] = {{4, 12, 13, 0, 0}, {11, 19, 14, 0, 1}, {24, 7, 8, 0, 0}};

// [PieceCode][square]; rows 0 and 1 stay 0; Black rows hold negated values, so the sum over
// all units (the record's pst_score) is White's sum minus Black's.
extern PackedScore PIECE_SQUARE[16][64];

// [knight 0, bishop 1, rook 2, queen 3][number of counted squares]
extern PackedScore MOBILITY[4][32];

// [shelter file row][rank of the nearest own pawn counted from its own side, 0 = none]
extern i16 SHELTER[3][8];

// Pawn-storm weights by relative rank of the storming pawn (see compute_pawn_entry).
extern i16 STORM_RANK[4];
extern i16 STORM_LEVER[4];
extern i16 STORM_SUPPORTED[4];
extern i16 STORM_OPEN_FILE[4];
extern i16 STORM_KING_AWAY[4];

// Per-rank tables, indexed by the pawn's rank counted from its own side (0..7).
extern PackedScore PASSED_PAWN[8];
extern PackedScore PASSER_STOP_FREE[8];
extern PackedScore PASSER_NO_ENEMY_AHEAD[8];
extern PackedScore PASSER_CONNECTED[8];
extern PackedScore PASSER_FREE_PATH[8];
extern PackedScore PASSER_SUPPORTED[8];
extern PackedScore PROTECTED_PASSER[8];
extern PackedScore OUTSIDE_PASSER[8];
extern PackedScore CANDIDATE_PAWN[8];
extern i16 PASSER_ENEMY_KING[8];
extern i16 PASSER_OWN_KING[8];
extern i16 PASSER_ENEMY_KING_LN[8];
extern i16 PASSER_OWN_KING_LN[8];

// trunc(10 * ln(i + 1.01)) for a distance or count i.
extern u8 LN_TABLE[16];

// Fills PIECE_SQUARE, then recomputes the current record's pst_score from the board.
void build_piece_square_tables();
// Fills MOBILITY, SHELTER, the storm tables and the per-rank tables.
void build_eval_tables();
// Fills LN_TABLE (init_tables calls it right after build_eval_tables).
void build_ln_table();
