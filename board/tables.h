// Start-up tables: square geometry, line tables, the slider attack table with its per-square
// index data, capture-ordering scores, the FEN letter table and the hashing keys. init_tables
// builds all of them once per process, in a fixed order, before the first new game; nothing
// changes them afterwards.
//
// The slider attack table (and the evaluation's material table) is identical in every process
// of an engine instance, so the main process builds it into a shared mapping and child
// processes only open it. Everything else each process computes into its own static memory.
#pragma once

#include <cstddef>

#include "board/bitops.h"
#include "board/build_config.h"
#include "board/types.h"
#include "platform/shared_memory.h"

constexpr u64 FILE_MASKS[8] = {
    0x0101010101010101ull, 0x0202020202020202ull, 0x0404040404040404ull, 0x0808080808080808ull,
    0x1010101010101010ull, 0x2020202020202020ull, 0x4040404040404040ull, 0x8080808080808080ull,
};
constexpr u64 RANK_MASKS[8] = {
    0x00000000000000ffull, 0x000000000000ff00ull, 0x0000000000ff0000ull, 0x00000000ff000000ull,
    0x000000ff00000000ull, 0x0000ff0000000000ull, 0x00ff000000000000ull, 0xff00000000000000ull,
};

// Per-square sets (no set contains its own square unless said).
extern u64 KNIGHT_ATTACKS[64];
extern u64 KING_ATTACKS[64];
extern u64 WITHIN_TWO[64];           // king distance 1 or 2
extern u64 PAWN_ATTACKS[2][64];      // [WHITE]: one rank up on the adjacent files; [BLACK]: down
extern u64 SQUARE_ABOVE[64];         // s + 8, empty on rank 8
extern u64 SQUARE_BELOW[64];         // s - 8, empty on rank 1
extern u64 FILE_ABOVE[64];           // s's file on higher ranks
extern u64 FILE_BELOW[64];           // s's file on lower ranks
extern u64 ADJACENT_FILES_UP[64];    // adjacent files, ranks >= s's rank
extern u64 ADJACENT_FILES_DOWN[64];  // adjacent files, ranks <= s's rank
// [WHITE]: FILE_ABOVE plus every square on or above a forward diagonal square of s, on its
// file; [BLACK] mirrored.
extern u64 FORWARD_CONE[2][64];
// Squares from which a knight attacks a square that a knight on s attacks (s included).
extern u64 KNIGHT_TWICE[64];
extern u64 ROOK_LINES[64];    // s's file and rank
extern u64 BISHOP_LINES[64];  // both diagonals through s
extern u64 QUEEN_LINES[64];
extern u64 BISHOP_MASK[64];  // relevant occupancy of a bishop on s (no edge squares)
extern u64 ROOK_MASK[64];    // relevant occupancy of a rook on s (no far edge squares)

// [a][b]: squares strictly between a and b when they share a line, else empty.
extern u64 BETWEEN[64][64];
// [a][b]: the whole line through a and b across the board (a and b excluded), else empty.
extern u64 LINE_THROUGH[64][64];

extern u64 RANKS_ABOVE[8];     // all ranks strictly above rank r
extern u64 RANKS_BELOW[8];     // all ranks strictly below rank r
extern u64 FILES_LEFT[8];      // all files strictly left of file f
extern u64 ADJACENT_FILES[8];  // files f - 1 and f + 1

// Slider attack table: one block of 2^n attack sets per square (n = bits of its mask), bishop
// blocks of squares 0..63 first (5,248 entries), then the rook blocks (102,400 entries). It is
// the view of the "MORV_MAGIC_%d" mapping.
constexpr int BISHOP_TABLE_ENTRIES = 5248;
constexpr int ROOK_TABLE_ENTRIES = 102400;
constexpr int SLIDER_TABLE_ENTRIES = BISHOP_TABLE_ENTRIES + ROOK_TABLE_ENTRIES;
constexpr std::size_t SLIDER_TABLE_BYTES = std::size_t(SLIDER_TABLE_ENTRIES) * sizeof(u64);
static_assert(SLIDER_TABLE_BYTES == 861184);

extern u64* SLIDER_ATTACKS;
extern i32 BISHOP_SHIFT[64];  // 64 - bits of the square's mask
extern i32 ROOK_SHIFT[64];
extern i32 BISHOP_OFFSET[64];  // first entry of the square's block in SLIDER_ATTACKS
extern i32 ROOK_OFFSET[64];
// Multipliers of the multiply-indexed form: (subset * magic) >> shift is a collision-free
// index (up to equal attack sets) into the square's block for every subset of its mask.
extern const u64 BISHOP_MAGIC[64];
extern const u64 ROOK_MAGIC[64];
extern const u64* BISHOP_ATTACK_PTR[64];
extern const u64* ROOK_ATTACK_PTR[64];

// The two shared mappings (slider table and material table); they stay open for the life of
// the process, and their descriptors go to child processes.
extern SharedMapping slider_mapping;
extern SharedMapping material_mapping;

// [attacker code][victim code]: ((victim value << 3) | attacker order) << 24.
extern i32 CAPTURE_SCORE[16][16];
// FEN letter to piece code, 0 for every other byte.
extern u8 FEN_PIECE[256];

// Hashing keys, drawn in this order by random_key64 from a fixed seed, so every process of an
// instance holds the same keys. ZOBRIST_PIECE[0][0] is the base constant of every position key.
extern u64 ZOBRIST_SIDE;
extern u64 ZOBRIST_EP[8];
extern u64 ZOBRIST_CASTLE[16];
extern u64 ZOBRIST_PIECE[16][64];

extern u64 key_rng_state;
u32 next_random32();
u64 random_key64();

// Builds every start-up table (see the order in tables.cpp). Reads is_main_process() and
// instance_id. Runs once per process; later calls return at once.
void init_tables();

// Slow reference attack sets, used to fill SLIDER_ATTACKS (and by the tests).
u64 bishop_attacks_slow(int square, u64 occupancy);
u64 rook_attacks_slow(int square, u64 occupancy);

// The two index forms of a slider lookup. index_multiply works in every build (32-bit ones
// compute the same 64-bit product); index_pext uses the instruction in bit-extract builds.
inline u64 slider_index_multiply(u64 occupancy, u64 mask, u64 magic, int shift) {
  return ((occupancy & mask) * magic) >> shift;
}
inline u64 slider_index_pext(u64 occupancy, u64 mask) { return pext(occupancy, mask); }

// Fills a whole slider table (SLIDER_TABLE_ENTRIES sets) in one index form; init_tables uses
// the build's form, the tests build the other one too.
void fill_slider_table(u64* table, bool pext_form);

inline u64 bishop_attacks(int square, u64 occupancy) {
  if constexpr (kPext)
    return BISHOP_ATTACK_PTR[square][slider_index_pext(occupancy, BISHOP_MASK[square])];
  else
    return BISHOP_ATTACK_PTR[square][slider_index_multiply(
        occupancy, BISHOP_MASK[square], BISHOP_MAGIC[square], BISHOP_SHIFT[square])];
}

inline u64 rook_attacks(int square, u64 occupancy) {
  if constexpr (kPext)
    return ROOK_ATTACK_PTR[square][slider_index_pext(occupancy, ROOK_MASK[square])];
  else
    return ROOK_ATTACK_PTR[square][slider_index_multiply(occupancy, ROOK_MASK[square],
                                                         ROOK_MAGIC[square], ROOK_SHIFT[square])];
}

inline u64 queen_attacks(int square, u64 occupancy) {
  return bishop_attacks(square, occupancy) | rook_attacks(square, occupancy);
}
