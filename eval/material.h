// The material table: everything the evaluation knows about the material balance alone, one
// 8-byte entry per combination that the incremental material_index can express. The main
// process fills it once at start-up inside the "MORV_MATERIAL_%d" mapping (init_tables maps it
// and points MATERIAL_TABLE at the view); child processes only read it through the same mapping.
#pragma once

#include <cstddef>

#include "board/types.h"

// MaterialEntry, 8 bytes, shared between processes, so the byte offsets are fixed:
//   0  i16 score           material + imbalance, White's view, already multiplied by the
//                          score multiplier of the side ahead
//   2  u8  phase           0..128, 128 = full material
//   3  u8  flags           MATERIAL_FLAG_* below
//   4  u8  scale[2]        scale of 32 when White [0] / Black [1] is ahead
//   6  u8  piece_units[2]  knights + bishops + rooks + queens of White / Black
struct MaterialEntry {
  i16 score;
  u8 phase;
  u8 flags;
  u8 scale[2];
  u8 piece_units[2];
};
static_assert(sizeof(MaterialEntry) == 8);
static_assert(offsetof(MaterialEntry, phase) == 2);
static_assert(offsetof(MaterialEntry, flags) == 3);
static_assert(offsetof(MaterialEntry, scale) == 4);
static_assert(offsetof(MaterialEntry, piece_units) == 6);

// White has no queen, rook or knight and at most one bishop (bit 1 the same for Black).
constexpr u8 MATERIAL_FLAG_WHITE_MINOR_ONLY = 1;
constexpr u8 MATERIAL_FLAG_BLACK_MINOR_ONLY = 2;
// Ask for scale_endgame when White (bit 2) / Black (bit 3) is ahead.
constexpr u8 MATERIAL_FLAG_WHITE_ENDGAME = 4;
constexpr u8 MATERIAL_FLAG_BLACK_ENDGAME = 8;

constexpr int MATERIAL_TABLE_SIZE = 944784;
constexpr std::size_t MATERIAL_TABLE_BYTES =
    std::size_t(MATERIAL_TABLE_SIZE) * sizeof(MaterialEntry);
static_assert(MATERIAL_TABLE_BYTES == 7558272);

// The view of the "MORV_MATERIAL_%d" mapping; set by init_tables.
extern MaterialEntry* MATERIAL_TABLE;

// Fills MATERIAL_TABLE[index]; the table must be zeroed before (flags are only set here).
void build_material_entry(int index);

// Zeroes MATERIAL_TABLE and fills every index in increasing order (main process only).
void build_material_table();

// Finishes evaluate_position for material outside the table: writes the current record's eval
// and updates the gain table. score is the accumulated position score, White's view.
template <bool HardwarePopcnt>
void evaluate_material_overflow(PackedScore score);
