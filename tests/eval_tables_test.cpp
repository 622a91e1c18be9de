// The evaluation's start-up tables: the weight tables against their listed values and mirror
// rules, and the material table against known combinations and its colour symmetry.
#include <gtest/gtest.h>

#include "board/position.h"
#include "board/tables.h"
#include "eval/material.h"
#include "eval/weights.h"

namespace {

// Only name[0] and name[1] are read, file letter first, so a1 is 0, e4 is 3 * 8 + 4 = 28 and h8 is
// 63.
constexpr int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

struct Pair {
  int opening, endgame;
};

::testing::AssertionResult is_pair(PackedScore s, Pair expected) {
  // Both halves are unpacked before comparing, so a failure can print the two pairs instead of one
  // packed number.
  if (s.opening() == expected.opening && s.endgame() == expected.endgame)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << s.opening() << ", " << s.endgame() << ") instead of (" << expected.opening
         << ", " << expected.endgame << ")";
}

class EvalTables : public ::testing::Test {
 protected:
  // gtest runs this once, before the suite's first test. The tests only read the tables, so they
  // need no rebuilding in between and can run in any order.
  static void SetUpTestSuite() { init_tables(); }
};

// Nearly all samples are White rows, because the next test derives every Black row from its White
// twin.
TEST_F(EvalTables, PieceSquareSamples) {
  EXPECT_TRUE(is_pair(PIECE_SQUARE[WHITE_PAWN][sq("e4")], {10, -6}));
  EXPECT_TRUE(is_pair(PIECE_SQUARE[WHITE_PAWN][sq("e7")], {-2, 49}));
  EXPECT_TRUE(is_pair(PIECE_SQUARE[WHITE_KNIGHT][sq("d4")], {5, 7}));
  EXPECT_TRUE(is_pair(PIECE_SQUARE[WHITE_KNIGHT][sq("a8")], {-108, -36}));
  EXPECT_TRUE(is_pair(PIECE_SQUARE[WHITE_KING][sq("g1")], {28, -44}));
  EXPECT_TRUE(is_pair(PIECE_SQUARE[WHITE_ROOK][sq("a1")], {-14, -15}));
  // The corner correction moves to Black knights on a1 and h1.
  EXPECT_TRUE(is_pair(PIECE_SQUARE[BLACK_KNIGHT][sq("a1")],
                      {-PIECE_SQUARE[WHITE_KNIGHT][sq("h8")].opening(),
                       -PIECE_SQUARE[WHITE_KNIGHT][sq("h8")].endgame()}));
}

// A Black code is its White code plus one, and its square is 63 - s: a half turn of the board that
// reverses files as well as ranks. White's e4 (28) pairs with Black's d5 (35). A plain rank flip
// would pair a8 with a1 and miss the one-sided knight corner.
TEST_F(EvalTables, PieceSquareRowsMirrorTheirColourTwin) {
  for (int s = 0; s < 64; ++s) {
    // Rows 0 and 1 lie outside the piece codes walked below. Comparing the packed value checks
    // both halves at once.
    EXPECT_EQ(PIECE_SQUARE[0][s].value, 0);
    EXPECT_EQ(PIECE_SQUARE[1][s].value, 0);
    for (int c = WHITE_PAWN; c <= WHITE_KING; c += 2) {
      const PackedScore w = PIECE_SQUARE[c][s];
      EXPECT_TRUE(is_pair(PIECE_SQUARE[c + 1][63 - s], {-w.opening(), -w.endgame()}))
          << "code " << c << " square " << s;
    }
  }
}

// Each row is sampled at six counts, n[i] being the column for expected[t][i]. Column 31 is read
// too, so the rows must keep at least 32 entries.
TEST_F(EvalTables, MobilityRows) {
  const int n[6] = {0, 1, 2, 8, 16, 31};
  const Pair expected[4][6] = {
      {{0, 0}, {8, 0}, {15, 2}, {48, 12}, {87, 28}, {157, 57}},
      {{0, 0}, {8, 5}, {14, 8}, {49, 24}, {91, 41}, {167, 69}},
      {{0, 0}, {0, 4}, {1, 8}, {20, 27}, {51, 50}, {113, 92}},
      {{0, 0}, {6, 5}, {11, 11}, {35, 42}, {63, 82}, {113, 157}},
  };
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 6; ++i)
      EXPECT_TRUE(is_pair(MOBILITY[t][n[i]], expected[t][i])) << "kind " << t << " n " << n[i];
}

TEST_F(EvalTables, ShelterStormAndLogarithms) {
  const i16 shelter[3][8] = {{29, 0, 4, 16, 29, 29, 29, 29},
                             {45, 0, 11, 30, 44, 44, 44, 44},
                             {39, 0, 24, 31, 39, 39, 39, 39}};
  for (int w = 0; w < 3; ++w)
    for (int d = 0; d < 8; ++d) EXPECT_EQ(SHELTER[w][d], shelter[w][d]) << w << " " << d;

  const i16* storm[5] = {STORM_RANK, STORM_LEVER, STORM_SUPPORTED, STORM_OPEN_FILE,
                         STORM_KING_AWAY};
  const i16 storm_values[5][4] = {
      {0, 3, 8, 15}, {1, 6, 18, 37}, {3, 10, 28, 55}, {2, 7, 16, 28}, {0, 0, 2, 6}};
  for (int t = 0; t < 5; ++t)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(storm[t][i], storm_values[t][i]) << t << " " << i;

  // The values follow 10 * ln(i + 1) cut to a whole number, as i = 8 gives 21.97 and 21. Entry 2
  // differs: 10.99 is listed as 11, so a table recomputed by plain truncation would fail here.
  const u8 ln[16] = {0, 6, 11, 13, 16, 17, 19, 20, 21, 23, 23, 24, 25, 26, 27, 27};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(LN_TABLE[i], ln[i]) << i;
}

// The index k is the pawn's rank counted from zero: a White pawn on a7 reads entry 6, which is
// values[3] here. Entries 0 to 2 must be zero, so a pawn on a3 earns nothing.
TEST_F(EvalTables, PerRankTables) {
  struct Row {
    const PackedScore* table;
    Pair values[5];  // k = 3 .. 7
  };
  const Row rows[] = {
      {PASSED_PAWN, {{3, 1}, {10, 4}, {18, 9}, {30, 16}, {43, 25}}},
      {PASSER_STOP_FREE, {{8, 5}, {19, 11}, {33, 17}, {50, 24}, {69, 30}}},
      {PASSER_FREE_PATH, {{9, 15}, {17, 47}, {24, 95}, {30, 159}, {36, 238}}},
      {PASSER_SUPPORTED, {{9, 6}, {19, 18}, {31, 37}, {44, 63}, {58, 96}}},
      {PROTECTED_PASSER, {{-2, 4}, {0, 15}, {5, 33}, {16, 58}, {31, 90}}},
      {PASSER_CONNECTED, {{8, 5}, {19, 9}, {33, 11}, {50, 10}, {70, 8}}},
      {OUTSIDE_PASSER, {{9, 4}, {22, 6}, {38, 7}, {59, 6}, {83, 4}}},
      {CANDIDATE_PAWN, {{1, 2}, {3, 4}, {5, 6}, {9, 9}, {12, 11}}},
      {PASSER_NO_ENEMY_AHEAD, {{0, 0}, {0, 0}, {1, 0}, {3, 0}, {5, 0}}},
  };
  for (const Row& row : rows) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(row.table[k].value, 0);
    for (int k = 3; k < 8; ++k) EXPECT_TRUE(is_pair(row.table[k], row.values[k - 3])) << k;
  }
  // These four hold plain numbers instead of packed pairs, hence the direct comparison.
  const i16* counts[4] = {PASSER_ENEMY_KING, PASSER_OWN_KING, PASSER_ENEMY_KING_LN,
                          PASSER_OWN_KING_LN};
  const i16 count_values[4][5] = {{727, 1800, 3219, 4984, 7095},
                                  {307, 774, 1401, 2188, 3135},
                                  {34, 168, 402, 736, 1170},
                                  {74, 184, 330, 512, 730}};
  for (int t = 0; t < 4; ++t) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(counts[t][k], 0);
    for (int k = 3; k < 8; ++k) EXPECT_EQ(counts[t][k], count_values[t][k - 3]) << t << " " << k;
  }
}

// Material counts of one side, in the order of the index digits.
struct Side {
  // The tests fill this by position, so reordering the fields would silently change their meaning.
  // Bishops are split by square colour because each kind has its own digit; Side{} is a bare king.
  int queens = 0, rooks = 0, light_bishops = 0, dark_bishops = 0, knights = 0, pawns = 0;
};

// A mixed-radix sum with no range check: more than two queens, rooks or knights, one bishop of a
// square colour, or eight pawns would carry into another digit and name a different combination.
int material_index(const Side& w, const Side& b) {
  return w.queens * MATERIAL_CODE[WHITE_QUEEN] + b.queens * MATERIAL_CODE[BLACK_QUEEN] +
         w.rooks * MATERIAL_CODE[WHITE_ROOK] + b.rooks * MATERIAL_CODE[BLACK_ROOK] +
         w.light_bishops * MATERIAL_CODE[WHITE_LIGHT_BISHOP] +
         b.light_bishops * MATERIAL_CODE[BLACK_LIGHT_BISHOP] +
         w.dark_bishops * MATERIAL_CODE[WHITE_DARK_BISHOP] +
         b.dark_bishops * MATERIAL_CODE[BLACK_DARK_BISHOP] +
         w.knights * MATERIAL_CODE[WHITE_KNIGHT] + b.knights * MATERIAL_CODE[BLACK_KNIGHT] +
         w.pawns * MATERIAL_CODE[WHITE_PAWN] + b.pawns * MATERIAL_CODE[BLACK_PAWN];
}

TEST_F(EvalTables, MaterialKnownCombinations) {
  const Side full{1, 2, 1, 1, 2, 8};
  const MaterialEntry& start = MATERIAL_TABLE[material_index(full, full)];
  // Ties the per-piece codes to the separately defined start index, so a change to only one of
  // them shows up.
  EXPECT_EQ(material_index(full, full), MATERIAL_INDEX_START);
  EXPECT_EQ(start.score, 0);
  EXPECT_EQ(start.phase, 128);
  EXPECT_EQ(start.flags, 0);
  EXPECT_EQ(start.scale[WHITE], 32);
  EXPECT_EQ(start.scale[BLACK], 32);
  EXPECT_EQ(start.piece_units[WHITE], 7);
  EXPECT_EQ(start.piece_units[BLACK], 7);

  // King and pawn against king: the pawn counts twice, only White can win.
  const MaterialEntry& kpk = MATERIAL_TABLE[material_index(Side{0, 0, 0, 0, 0, 1}, Side{})];
  EXPECT_EQ(kpk.score, 180);
  EXPECT_EQ(kpk.phase, 0);
  // All four low bits are set, so this value stays the same when the colours are swapped.
  EXPECT_EQ(kpk.flags, 0x0f);
  EXPECT_EQ(kpk.scale[WHITE], 28);
  EXPECT_EQ(kpk.scale[BLACK], 0);

  // A lone minor piece cannot win.
  EXPECT_EQ(MATERIAL_TABLE[material_index(Side{0, 0, 0, 0, 1, 0}, Side{})].scale[WHITE], 0);
  EXPECT_EQ(MATERIAL_TABLE[material_index(Side{0, 0, 0, 1, 0, 0}, Side{})].scale[WHITE], 0);
  // Three enemy pawns do not change the verdict: the lone bishop's side still has scale 0.
  EXPECT_EQ(
      MATERIAL_TABLE[material_index(Side{0, 0, 1, 0, 0, 0}, Side{0, 0, 0, 0, 0, 3})].scale[WHITE],
      0);

  // Two knights: no win against a bare king, a small one against pawns only (multiplier 6 of
  // 32 on 650 - 90 + 2 of imbalance).
  const MaterialEntry& knn = MATERIAL_TABLE[material_index(Side{0, 0, 0, 0, 2, 0}, Side{})];
  EXPECT_EQ(knn.scale[WHITE], 0);
  EXPECT_EQ(knn.score, 0);
  const MaterialEntry& knn_kp =
      MATERIAL_TABLE[material_index(Side{0, 0, 0, 0, 2, 0}, Side{0, 0, 0, 0, 0, 1})];
  // The scale stays at the full 32 because the reduction is already in the score: 562 * 6 / 32 is
  // 105 in whole numbers.
  EXPECT_EQ(knn_kp.scale[WHITE], 32);
  EXPECT_EQ(knn_kp.scale[BLACK], 28);
  EXPECT_EQ(knn_kp.score, 562 * 6 / 32);

  // Opposite-coloured lone bishops: 15, and 11 with at most one pawn more.
  EXPECT_EQ(
      MATERIAL_TABLE[material_index(Side{0, 0, 1, 0, 0, 3}, Side{0, 0, 0, 1, 0, 1})].scale[WHITE],
      15);
  EXPECT_EQ(
      MATERIAL_TABLE[material_index(Side{0, 0, 1, 0, 0, 2}, Side{0, 0, 0, 1, 0, 1})].scale[WHITE],
      11);
  // Same-coloured bishops get neither cap.
  EXPECT_EQ(
      MATERIAL_TABLE[material_index(Side{0, 0, 1, 0, 0, 2}, Side{0, 0, 1, 0, 0, 1})].scale[WHITE],
      32);
}

// Splits every index into its twelve digits, swaps the colours and compares the two entries.
// Stopping at ten mismatches keeps a broken table from flooding the log.
TEST_F(EvalTables, MaterialTableIsColourSymmetric) {
  int mismatches = 0;
  for (int i = 0; i < MATERIAL_TABLE_SIZE && mismatches < 10; ++i) {
    // Swap each pair of White and Black digits.
    const int qw = i % 3, qb = (i / 3) % 3, rw = (i / 9) % 3, rb = (i / 27) % 3;
    // Dividing by 81 drops the four base-3 queen and rook digits; the four bishop digits that
    // follow are base 2, and 81 * 16 = 1296 reaches the knights.
    const int j = i / 81;
    const int lw = j % 2, lb = (j / 2) % 2, dw = (j / 4) % 2, db = (j / 8) % 2;
    const int k = i / 1296;
    const int nw = k % 3, nb = (k / 3) % 3;
    const int m = k / 9;
    const int pw = m % 9, pb = (m / 9) % 9;
    // Each count goes back in with the other colour's weight. A lone White queen, index 1, becomes
    // 3, and a lone White pawn, 11664, becomes 104976.
    const int mirror = qb + 3 * qw + 9 * rb + 27 * rw + 81 * (lb + 2 * lw + 4 * db + 8 * dw) +
                       1296 * (nb + 3 * nw) + 11664 * (pb + 9 * pw);
    const MaterialEntry& a = MATERIAL_TABLE[i];
    const MaterialEntry& b = MATERIAL_TABLE[mirror];
    // Bits 0 and 1 trade places, as do bits 2 and 3, so 0x05 becomes 0x0a. Higher bits are
    // dropped, so an entry that sets one fails the comparison.
    const u8 swapped_flags = u8(((a.flags & 1) << 1) | ((a.flags >> 1) & 1) | ((a.flags & 4) << 1) |
                                ((a.flags >> 1) & 4));
    // Score changes sign and phase is shared, while scales and piece units trade sides. An index
    // that is its own mirror must therefore score 0.
    const bool same = a.score == -b.score && a.phase == b.phase && swapped_flags == b.flags &&
                      a.scale[0] == b.scale[1] && a.scale[1] == b.scale[0] &&
                      a.piece_units[0] == b.piece_units[1] && a.piece_units[1] == b.piece_units[0];
    if (!same) {
      // A faulty pair can count twice, once from each of its two indexes.
      ++mismatches;
      ADD_FAILURE() << "index " << i << " and its mirror " << mirror << " disagree";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
