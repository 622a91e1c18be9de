/*
 * Builds, once per process, the lookup tables behind attack generation, capture ordering, FEN
 * reading and position keys. init_tables runs the builders in dependency order: the square sets
 * come first, the lines and slider masks follow, and the between sets, slider blocks and forward
 * cones are derived from those. Slow ray walking supplies the slider attacks that are stored in
 * one large table, whose blocks are found through per-square offsets. Outside revision 2.9 the
 * slider and material tables live in named shared mappings that the main process creates and fills
 * and other processes open. Keys come from a deterministic generator, so the order of draws is
 * part of their values.
 */
#include "board/tables.h"

#include <cstdio>
#include <cstring>

#include "control/process_state.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "eval/weights.h"
#include "platform/process_memory.h"

// The builders below only OR bits into most of these sets and rely on static storage starting at
// zero. A square with no target, such as one on the last rank in SQUARE_ABOVE, simply stays empty.
u64 KNIGHT_ATTACKS[64];
u64 KING_ATTACKS[64];
u64 WITHIN_TWO[64];
u64 PAWN_ATTACKS[2][64];
u64 SQUARE_ABOVE[64];
u64 SQUARE_BELOW[64];
u64 FILE_ABOVE[64];
u64 FILE_BELOW[64];
u64 ADJACENT_FILES_UP[64];
u64 ADJACENT_FILES_DOWN[64];
u64 FORWARD_CONE[2][64];
u64 KNIGHT_TWICE[64];
u64 ROOK_LINES[64];
u64 BISHOP_LINES[64];
u64 QUEEN_LINES[64];
u64 BISHOP_MASK[64];
u64 ROOK_MASK[64];
// Both pair tables stay 0 for squares that share no rank, file or diagonal. BETWEEN is also 0 for
// adjacent squares, so a zero there does not prove that two squares are unaligned.
u64 BETWEEN[64][64];
u64 LINE_THROUGH[64][64];
u64 RANKS_ABOVE[8];
u64 RANKS_BELOW[8];
u64 FILES_LEFT[8];
u64 ADJACENT_FILES[8];

// One array holds the blocks of both slider kinds: 64 bishop blocks first, then 64 rook blocks.
u64* SLIDER_ATTACKS;
i32 BISHOP_SHIFT[64];
i32 ROOK_SHIFT[64];
// Offsets count u64 entries from the start of SLIDER_ATTACKS, not bytes.
i32 BISHOP_OFFSET[64];
i32 ROOK_OFFSET[64];
const u64* BISHOP_ATTACK_PTR[64];
const u64* ROOK_ATTACK_PTR[64];

SharedMapping slider_mapping;
SharedMapping material_mapping;

// The first index is the attacker's piece code, the second the victim's.
i32 CAPTURE_SCORE[16][16];
u8 FEN_PIECE[256];

u64 ZOBRIST_SIDE;
u64 ZOBRIST_EP[8];
// Indexed by the whole set of castling rights, so a change of rights swaps one entry for another
// instead of toggling a key per right.
u64 ZOBRIST_CASTLE[16];
u64 ZOBRIST_PIECE[16][64];

// The fixed starting state makes the key sequence repeatable from run to run.
u64 key_rng_state = 1;

// Found by a random search for sparse multipliers with exactly the block sizes of the masks
// (bishops 5 to 9 bits, rooks 10 to 12), so the blocks lie back to back with no gaps.
const u64 BISHOP_MAGIC[64] = {
    0x10102002004a1420ull, 0x8020040400584008ull, 0x10510800811201c8ull, 0x5204042080000088ull,
    0x2204106880000002ull, 0x1401042004000000ull, 0x0400880410042004ull, 0x0028208200a02020ull,
    0x1500241990010e00ull, 0x8001200182020a40ull, 0x40004101030b0000ull, 0x8002041042000100ull,
    0x4010011041020038ull, 0x0000010421044000ull, 0x1500210808020a00ull, 0x8000088400880520ull,
    0x0405004010040100ull, 0x1005823210040108ull, 0x2708008102040011ull, 0x4048200404009100ull,
    0x0018104101400024ull, 0x0003000601190101ull, 0x8004803108491000ull, 0x8014241200820800ull,
    0x0006e080100c3040ull, 0x0501044a11041800ull, 0x9020300008004045ull, 0x0894080000220040ull,
    0x1001010083104000ull, 0x5004030040900080ull, 0x000400422c012400ull, 0x0002128698404812ull,
    0x1010108404900440ull, 0x0928021182084100ull, 0x2006080409020024ull, 0x1010202020180080ull,
    0xa010008200202200ull, 0x2098015100019004ull, 0x0002041440810811ull, 0x802a02020000b098ull,
    0x0009015090004060ull, 0x4000821082081001ull, 0x0100210040420800ull, 0x0800004010488a00ull,
    0x2000081104004040ull, 0x4c8e029015000082ull, 0x0420340322224842ull, 0x1298260043400210ull,
    0x0000822802400008ull, 0x00008a0101600000ull, 0x3040003412080021ull, 0x3040290220884800ull,
    0x4a1500401041004aull, 0x8010200282020781ull, 0x0020203142209091ull, 0x0070300600902110ull,
    0x0040808800b62048ull, 0x0000810400c44420ull, 0x00080400440c0441ull, 0x8340080020840411ull,
    0x0000000104208200ull, 0x0000800810d00080ull, 0x0400530411080200ull, 0x4040702400932244ull,
};

const u64 ROOK_MAGIC[64] = {
    0x1080004008801020ull, 0x0840092002c03000ull, 0x1900200010400900ull, 0x0880100008000480ull,
    0x4200100420080200ull, 0x8100020100080400ull, 0x0200040110886200ull, 0x0200008040220411ull,
    0x0404800084400220ull, 0x0000401000402000ull, 0x0086001081220440ull, 0x0408800800100280ull,
    0x000a001201040820ull, 0x8848800200840080ull, 0x4001000100040200ull, 0x0442000102105084ull,
    0x9080010020804100ull, 0x0040404000201009ull, 0x0000808010002009ull, 0x2200090021d00100ull,
    0x0008008008040080ull, 0x0004004002010040ull, 0x0011040008015042ull, 0x00000a0001768104ull,
    0x0000800080204009ull, 0x2010004140002001ull, 0x9800200280100080ull, 0x1000100080080080ull,
    0x0442000a00049020ull, 0x2100040080020080ull, 0x0800120400900148ull, 0x0010040a00128541ull,
    0x2800804000800030ull, 0x1010002000400041ull, 0x4000200011004100ull, 0x0610008410800800ull,
    0x0400802402800800ull, 0xc100020080800400ull, 0x0002000802000401ull, 0x0182085882000401ull,
    0x0220204000808000ull, 0x2860100040024022ull, 0x0001002004110040ull, 0x99101042000a0020ull,
    0x0004080004008080ull, 0x0010040002008080ull, 0x2012004881020004ull, 0x8300842444820011ull,
    0x0088403882010200ull, 0x0820400080210100ull, 0x0110910040a00300ull, 0x0801100280080480ull,
    0x0242009008200600ull, 0x1002000489500200ull, 0x0040800200010080ull, 0x0091800041000080ull,
    0x0000209300488001ull, 0x04c1002414824001ull, 0x020020000b001041ull, 0x7000100004200901ull,
    0x8002002004100802ull, 0x30010002084c0007ull, 0x0888221800813004ull, 0x4000002840840112ull,
};

namespace {

bool tables_ready = false;

// The number of king steps between two squares, the larger of the file and rank differences: a1 to
// c2 differs by 2 files and 1 rank and gives 2.
int king_distance(int a, int b) {
  const int df = file_of(a) > file_of(b) ? file_of(a) - file_of(b) : file_of(b) - file_of(a);
  const int dr = rank_of(a) > rank_of(b) ? rank_of(a) - rank_of(b) : rank_of(b) - rank_of(a);
  return df > dr ? df : dr;
}

// Squares along the four rays given by (file step, rank step), each up to and including the
// first occupied square or the edge.
u64 ray_attacks(int square, u64 occupancy, const int (&steps)[4][2]) {
  u64 attacks = 0;
  for (const auto& step : steps) {
    int f = file_of(square) + step[0], r = rank_of(square) + step[1];
    // File and rank are bounded separately, so a ray leaving the h-file ends there instead of
    // wrapping to the a-file of the next rank.
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      const u64 bit = square_bit(r * 8 + f);
      attacks |= bit;
      if (occupancy & bit) break;
      f += step[0];
      r += step[1];
    }
  }
  return attacks;
}

constexpr int BISHOP_STEPS[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
constexpr int ROOK_STEPS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// Fills the block of one square: every subset of the mask, numbered by the mask's squares
// from the lowest up, stored at the subset's index.
void fill_block(u64* block, int square, u64 mask, bool rook, bool pext_form) {
  // A mask of n squares has 2^n subsets, and a shift of 64 - n leaves an n-bit index, so the block
  // needs exactly 2^n entries.
  const int n = popcount_sw(mask);
  const u64 magic = rook ? ROOK_MAGIC[square] : BISHOP_MAGIC[square];
  const int shift = 64 - n;
  // Bit j of k decides whether the j-th lowest mask square is occupied: k = 5 (binary 101)
  // occupies the lowest and third lowest squares.
  for (u64 k = 0; k < (u64(1) << n); ++k) {
    u64 occupancy = 0, rest = mask;
    for (int j = 0; rest; ++j) {
      const int s = pop_lsb(rest);
      if ((k >> j) & 1) occupancy |= square_bit(s);
    }
    // The index form must match the one used by lookups. Extraction gives back k itself. With
    // multiplication, two subsets may share an index and the later write wins, so a multiplier is
    // usable only if such subsets have equal attack sets.
    const u64 index =
        pext_form ? pext_sw(occupancy, mask) : slider_index_multiply(occupancy, mask, magic, shift);
    block[index] =
        rook ? rook_attacks_slow(square, occupancy) : bishop_attacks_slow(square, occupancy);
  }
}

// Sets MATERIAL_TABLE before calling build_material_table, which takes no destination argument. A
// process that opens the mapping does no building and depends on the main process for the
// contents.
void init_material_table() {
  if constexpr (kRevision29) {  // single process: the table is this process's own memory
    MATERIAL_TABLE =
        static_cast<MaterialEntry*>(take_required_block(MATERIAL_TABLE_BYTES, "material table"));
    build_material_table();
    return;
  }
  char name[64];
  // The instance number is part of the name, so processes share a table only when their
  // instance_id agrees.
  std::snprintf(name, sizeof name, "MORV_MATERIAL_%d", instance_id);
  if (is_main_process()) {
    create_shared_mapping(name, MATERIAL_TABLE_BYTES, &material_mapping);
    MATERIAL_TABLE = static_cast<MaterialEntry*>(material_mapping.address);
    build_material_table();
  } else {
    if (!open_shared_mapping(name, MATERIAL_TABLE_BYTES, &material_mapping))
      fatal_mapping_error(name);
    MATERIAL_TABLE = static_cast<MaterialEntry*>(material_mapping.address);
  }
}

void init_square_sets() {
  for (int s = 0; s < 64; ++s) {
    for (int t = 0; t < 64; ++t) {
      // Needed for WITHIN_TWO: a square is at distance 0 from itself and would pass the d <= 2
      // test. The other conditions below exclude it anyway.
      if (t == s) continue;
      const u64 bit = square_bit(t);
      const int d = king_distance(s, t);
      const int df = file_of(t) - file_of(s), dr = rank_of(t) - rank_of(s);
      const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
      if (d <= 2) WITHIN_TWO[s] |= bit;
      if (d == 1) KING_ATTACKS[s] |= bit;
      // A sum of 3 within distance 2 leaves only the 1-2 and 2-1 steps; the distance test rules
      // out 3 squares straight along a line.
      if (d <= 2 && adf + adr == 3) KNIGHT_ATTACKS[s] |= bit;
      if (t == s + 8) SQUARE_ABOVE[s] |= bit;
      if (t == s - 8) SQUARE_BELOW[s] |= bit;
      // The square's own rank counts in both directions, so its direct neighbours are in the UP
      // and the DOWN set alike.
      if (adf == 1 && dr >= 0) ADJACENT_FILES_UP[s] |= bit;
      if (adf == 1 && dr <= 0) ADJACENT_FILES_DOWN[s] |= bit;
      if (adf == 1 && dr == 1) PAWN_ATTACKS[WHITE][s] |= bit;
      if (adf == 1 && dr == -1) PAWN_ATTACKS[BLACK][s] |= bit;
      if (df == 0 && dr > 0) FILE_ABOVE[s] |= bit;
      if (df == 0 && dr < 0) FILE_BELOW[s] |= bit;
    }
  }
}

void init_lines_and_masks() {
  for (int s = 0; s < 64; ++s) {
    ROOK_LINES[s] = (FILE_MASKS[file_of(s)] | RANK_MASKS[rank_of(s)]) & ~square_bit(s);
    BISHOP_LINES[s] = bishop_attacks_slow(s, 0);
    QUEEN_LINES[s] = ROOK_LINES[s] | BISHOP_LINES[s];
    // Border squares are left out because a bishop's ray ends there whether or not they are
    // occupied. Dropping them keeps the blocks small.
    BISHOP_MASK[s] = BISHOP_LINES[s] & 0x007e7e7e7e7e7e00ull;
    u64 mask = ROOK_LINES[s];
    // An edge is removed only when the rook does not stand on it, since otherwise its squares are
    // real blockers along that edge. From a1 only h1 and a8 go, leaving 12 of 14 squares; from d4
    // four go, leaving 10.
    if (file_of(s) != 0) mask &= ~FILE_MASKS[0];
    if (rank_of(s) != 0) mask &= ~RANK_MASKS[0];
    if (file_of(s) != 7) mask &= ~FILE_MASKS[7];
    if (rank_of(s) != 7) mask &= ~RANK_MASKS[7];
    ROOK_MASK[s] = mask;
    // Collects the squares that share a knight target with s, which includes s itself. It reads
    // KNIGHT_ATTACKS for other squares too, so init_square_sets must have finished.
    for (int t = 0; t < 64; ++t)
      if (KNIGHT_ATTACKS[t] & KNIGHT_ATTACKS[s]) KNIGHT_TWICE[s] |= square_bit(t);
  }
}

void init_between_and_line_through() {
  for (int a = 0; a < 64; ++a) {
    for (u64 rest = QUEEN_LINES[a]; rest;) {
      const int b = pop_lsb(rest);
      const int df = (file_of(b) > file_of(a)) - (file_of(b) < file_of(a));
      const int dr = (rank_of(b) > rank_of(a)) - (rank_of(b) < rank_of(a));
      u64 between = 0;
      // Steps from a towards b and leaves out both ends: a1 to d4 has step 9 and collects b2 and
      // c3. The walk reaches b because b was taken from the queen lines of a.
      for (int s = a + dr * 8 + df; s != b; s += dr * 8 + df) between |= square_bit(s);
      BETWEEN[a][b] = between;
    }
    for (u64 rest = BISHOP_LINES[a]; rest;) {
      const int b = pop_lsb(rest);
      // The two line sets meet only on the shared diagonal, and each lacks its own square, so a
      // and b are both absent. Unlike BETWEEN, the result continues past them to the edges.
      LINE_THROUGH[a][b] = BISHOP_LINES[a] & BISHOP_LINES[b];
    }
    for (u64 rest = ROOK_LINES[a]; rest;) {
      const int b = pop_lsb(rest);
      // For a1 and c1 this gives b1 and d1 to h1.
      LINE_THROUGH[a][b] = ROOK_LINES[a] & ROOK_LINES[b];
    }
  }
}

void init_slider_table() {
  int offset = 0;
  for (int s = 0; s < 64; ++s) {
    // The a1 bishop has 6 mask squares, so its shift is 58 and its block 64 entries. The b1 block
    // therefore starts at 64 and, with 5 mask squares, the c1 block at 96.
    BISHOP_SHIFT[s] = 64 - popcount_sw(BISHOP_MASK[s]);
    BISHOP_OFFSET[s] = offset;
    offset += 1 << (64 - BISHOP_SHIFT[s]);
  }
  for (int s = 0; s < 64; ++s) {
    ROOK_SHIFT[s] = 64 - popcount_sw(ROOK_MASK[s]);
    ROOK_OFFSET[s] = offset;
    offset += 1 << (64 - ROOK_SHIFT[s]);
  }

  char name[64];
  std::snprintf(name, sizeof name, "MORV_MAGIC_%d", instance_id);
  if constexpr (kRevision29) {  // single process: the table is this process's own memory
    SLIDER_ATTACKS =
        static_cast<u64*>(take_required_block(SLIDER_TABLE_BYTES, "slider attack table"));
    fill_slider_table(SLIDER_ATTACKS, kPext);
  } else if (is_main_process()) {
    create_shared_mapping(name, SLIDER_TABLE_BYTES, &slider_mapping);
    SLIDER_ATTACKS = static_cast<u64*>(slider_mapping.address);
    // The layout inside the blocks depends on kPext, so processes sharing this mapping must use
    // the same index form.
    fill_slider_table(SLIDER_ATTACKS, kPext);
  } else {
    if (!open_shared_mapping(name, SLIDER_TABLE_BYTES, &slider_mapping)) fatal_mapping_error(name);
    SLIDER_ATTACKS = static_cast<u64*>(slider_mapping.address);
  }
  // The pointers are computed in each process because a shared mapping may have a different
  // address in each; the offsets are the same everywhere.
  for (int s = 0; s < 64; ++s) {
    BISHOP_ATTACK_PTR[s] = SLIDER_ATTACKS + BISHOP_OFFSET[s];
    ROOK_ATTACK_PTR[s] = SLIDER_ATTACKS + ROOK_OFFSET[s];
  }
}

void init_rank_and_file_sets() {
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      if (j > i) RANKS_ABOVE[i] |= RANK_MASKS[j];
      if (j < i) RANKS_BELOW[i] |= RANK_MASKS[j];
      if (j < i) FILES_LEFT[i] |= FILE_MASKS[j];
      // An edge file gets a single neighbour, since j stays within 0 to 7.
      if (j == i - 1 || j == i + 1) ADJACENT_FILES[i] |= FILE_MASKS[j];
    }
  }
}

// Joins the file ahead of s with each forward diagonal square and the file beyond it, which fills
// a triangle. For White on e4 that is e5 to e8, d5 to d8, c6 to c8, and so on out to a8 and h7 to
// h8.
void init_forward_cones() {
  for (int s = 0; s < 64; ++s) {
    u64 white = FILE_ABOVE[s], black = FILE_BELOW[s];
    for (u64 rest = BISHOP_LINES[s]; rest;) {
      const int d = pop_lsb(rest);
      if (rank_of(d) > rank_of(s)) white |= square_bit(d) | FILE_ABOVE[d];
      if (rank_of(d) < rank_of(s)) black |= square_bit(d) | FILE_BELOW[d];
    }
    FORWARD_CONE[WHITE][s] = white;
    FORWARD_CONE[BLACK][s] = black;
  }
}

void init_capture_scores() {
  if constexpr (kRevision29) {
    // value << 26, from two values per attacker kind (none, pawn, knight, bishops, rook, queen,
    // king): a for pawn victims and, plus 18 and 24, for rooks and for queens or kings; b plus 6
    // and 7 for knights and bishops. Empty squares (victim 0 or 1) score 0.
    constexpr u32 A[16] = {0, 0, 5, 5, 4, 4, 3, 3, 3, 3, 2, 2, 1, 1, 6, 6};
    constexpr u32 B[16] = {0, 0, 9, 9, 7, 7, 5, 5, 5, 5, 3, 3, 1, 1, 11, 11};
    for (int a = 0; a < 16; ++a) {
      // For real attackers the victims fall into separate bands: pawns 1 to 6, minor pieces 7 to
      // 18, rooks 19 to 24, queens and kings 25 to 30. The largest, 30 << 26, still fits a
      // positive i32.
      const u32 by_victim[16] = {0,         0,         A[a],      A[a],     B[a] + 6,  B[a] + 6,
                                 B[a] + 7,  B[a] + 7,  B[a] + 7,  B[a] + 7, A[a] + 18, A[a] + 18,
                                 A[a] + 24, A[a] + 24, A[a] + 24, A[a] + 24};
      for (int v = 0; v < 16; ++v) CAPTURE_SCORE[a][v] = i32(by_victim[v] << 26);
    }
    return;
  }
  // Victim value and attacker order by piece code.
  constexpr u32 VICTIM_VALUE[16] = {0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 4, 4, 5, 5};
  // The order fits in three bits, so the victim always outweighs the attacker: a pawn taking a
  // queen gives 4 * 8 + 6 = 38, a queen taking a pawn 1 * 8 + 2 = 10. An empty victim square still
  // scores the attacker's order here, not 0.
  constexpr u32 ATTACKER_ORDER[16] = {0, 0, 6, 6, 5, 5, 4, 4, 4, 4, 3, 3, 2, 2, 7, 7};
  for (int a = 0; a < 16; ++a)
    for (int v = 0; v < 16; ++v)
      CAPTURE_SCORE[a][v] = i32(((VICTIM_VALUE[v] << 3) | ATTACKER_ORDER[a]) << 24);
}

// Characters left at 0 are what parse_fen takes as no piece. Both bishop letters map to the
// light-square code, and parse_fen adds 2 when the bishop stands on a dark square.
void init_fen_letters() {
  std::memset(FEN_PIECE, 0, sizeof FEN_PIECE);
  FEN_PIECE[u8('P')] = WHITE_PAWN;
  FEN_PIECE[u8('N')] = WHITE_KNIGHT;
  FEN_PIECE[u8('B')] = WHITE_LIGHT_BISHOP;
  FEN_PIECE[u8('R')] = WHITE_ROOK;
  FEN_PIECE[u8('Q')] = WHITE_QUEEN;
  FEN_PIECE[u8('K')] = WHITE_KING;
  FEN_PIECE[u8('p')] = BLACK_PAWN;
  FEN_PIECE[u8('n')] = BLACK_KNIGHT;
  FEN_PIECE[u8('b')] = BLACK_LIGHT_BISHOP;
  FEN_PIECE[u8('r')] = BLACK_ROOK;
  FEN_PIECE[u8('q')] = BLACK_QUEEN;
  FEN_PIECE[u8('k')] = BLACK_KING;
}

void init_keys() {
  // Each draw advances one shared generator, so reordering these steps or adding a draw changes
  // the keys that follow.
  ZOBRIST_SIDE = random_key64();
  for (u64& k : ZOBRIST_EP) k = random_key64();
  for (u64& k : ZOBRIST_CASTLE) k = random_key64();
  // The single-process revision leaves row 0 zero and undrawn: its base constant is 0.
  for (int code = kRevision29 ? 1 : 0; code < 16; ++code)
    for (u64& k : ZOBRIST_PIECE[code]) k = random_key64();
}

}  // namespace

// Advances a 64-bit linear congruential generator and returns the high half, because the low bits
// of such a generator repeat with short periods.
u32 next_random32() {
  key_rng_state = key_rng_state * 6364136223846793005ull + 1442695040888963407ull;
  return u32(key_rng_state >> 32);
}

u64 random_key64() {
  u64 key = 0;
  // Takes 16 bits from each of four draws, the first ending up in the top bits.
  for (int i = 0; i < 4; ++i) key = (key << 16) | (next_random32() & 0xffff);
  return key;
}

// Needs no table, so the line sets, and through them the slider masks, can be built from it before
// SLIDER_ATTACKS exists.
u64 bishop_attacks_slow(int square, u64 occupancy) {
  return ray_attacks(square, occupancy, BISHOP_STEPS);
}

u64 rook_attacks_slow(int square, u64 occupancy) {
  return ray_attacks(square, occupancy, ROOK_STEPS);
}

// Needs the masks and both offset arrays complete, but not the attack pointers.
void fill_slider_table(u64* table, bool pext_form) {
  for (int s = 0; s < 64; ++s) {
    fill_block(table + BISHOP_OFFSET[s], s, BISHOP_MASK[s], false, pext_form);
    fill_block(table + ROOK_OFFSET[s], s, ROOK_MASK[s], true, pext_form);
  }
}

void init_tables() {
  // A second run would draw new keys from the advanced generator, and keys computed earlier would
  // no longer match.
  if (tables_ready) return;
  tables_ready = true;
  init_material_table();
  init_square_sets();
  init_lines_and_masks();
  init_between_and_line_through();
  init_slider_table();
  init_rank_and_file_sets();
  init_forward_cones();
  init_capture_scores();
  init_fen_letters();
  init_keys();
  build_kpk_bitbase();
  build_piece_square_tables();
  build_eval_tables();
  build_ln_table();
}
