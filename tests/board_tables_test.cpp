// Start-up geometry, the slider attack table in both index forms, capture scores, FEN letters
// and the hashing keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <ios>
#include <random>
#include <vector>

#include "board/bitops.h"
#include "board/build_config.h"
#include "board/tables.h"

namespace {

// Square from its name, e.g. sq("e4").
constexpr int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

// Builds a set by OR, so order and repeats in the list do not matter and an empty list gives 0.
// The names go through sq, which checks no range: each must be a lower-case file letter and a rank
// digit.
u64 squares_of(std::initializer_list<const char*> names) {
  u64 set = 0;
  for (const char* n : names) set |= square_bit(sq(n));
  return set;
}

class BoardTables : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The tests share the global tables it fills and
  // only read them, so they can run in any order.
  static void SetUpTestSuite() { init_tables(); }
};

TEST_F(BoardTables, SliderMasks) {
  // A mask leaves out the last square of each ray, since a piece there cannot change the attack
  // set: g7 is in, h8 is not. That keeps the index short, 6 bits here and 12 for the rook on a1.
  EXPECT_EQ(BISHOP_MASK[sq("a1")], squares_of({"b2", "c3", "d4", "e5", "f6", "g7"}));
  EXPECT_EQ(ROOK_MASK[sq("a1")],
            squares_of({"a2", "a3", "a4", "a5", "a6", "a7", "b1", "c1", "d1", "e1", "f1", "g1"}));
  EXPECT_EQ(ROOK_MASK[sq("e4")],
            squares_of({"e2", "e3", "e5", "e6", "e7", "b4", "c4", "d4", "f4", "g4"}));
  EXPECT_EQ(ROOK_MASK[sq("h8")],
            squares_of({"h2", "h3", "h4", "h5", "h6", "h7", "b8", "c8", "d8", "e8", "f8", "g8"}));
}

TEST_F(BoardTables, SliderBlockSizesAndOffsets) {
  int bishop_total = 0, rook_total = 0;
  for (int s = 0; s < 64; ++s) {
    const bool corner = s == 0 || s == 7 || s == 56 || s == 63;
    const bool edge = file_of(s) == 0 || file_of(s) == 7 || rank_of(s) == 0 || rank_of(s) == 7;
    // Doubling the coordinates puts the centre of the board on a whole number. The result is 1 for
    // the four centre squares, then 3, 5 and 7 for the border. For d4, file 3 and rank 3, it is |6
    // - 7| = 1.
    const int ring = std::max(std::abs(2 * file_of(s) - 7), std::abs(2 * rank_of(s) - 7));
    // These are the sizes of the bishop masks. Summed over the board the blocks take 4 * 64 + 44 *
    // 32 + 12 * 128 + 4 * 512 = 5248 entries.
    const int bishop_bits = corner ? 6 : ring == 1 ? 9 : ring == 3 ? 7 : 5;
    const int rook_bits = corner ? 12 : edge ? 11 : 10;
    // A right shift by 64 - n leaves n bits, just enough to number the 2^n subsets of an n-square
    // mask.
    EXPECT_EQ(BISHOP_SHIFT[s], 64 - bishop_bits) << s;
    EXPECT_EQ(ROOK_SHIFT[s], 64 - rook_bits) << s;
    // The running totals are compared before this square's own block is added, so each offset must
    // equal the sizes of all lower squares' blocks together, without gaps or overlap.
    EXPECT_EQ(BISHOP_OFFSET[s], bishop_total) << s;
    // The rook blocks follow the whole bishop part in the same array, hence the constant in front
    // of the rook total.
    EXPECT_EQ(ROOK_OFFSET[s], BISHOP_TABLE_ENTRIES + rook_total) << s;
    EXPECT_EQ(BISHOP_ATTACK_PTR[s], SLIDER_ATTACKS + BISHOP_OFFSET[s]);
    EXPECT_EQ(ROOK_ATTACK_PTR[s], SLIDER_ATTACKS + ROOK_OFFSET[s]);
    bishop_total += 1 << bishop_bits;
    rook_total += 1 << rook_bits;
  }
  EXPECT_EQ(bishop_total, 5248);
  EXPECT_EQ(rook_total, 102400);
  // Worked by hand: squares 0, 1 and 2 take 64 + 32 + 32 = 128 entries. Likewise the rook block of
  // square 1 starts at 5248 + 4096 = 9344.
  EXPECT_EQ(BISHOP_OFFSET[3], 128);
  EXPECT_EQ(BISHOP_OFFSET[63], 5184);
  EXPECT_EQ(ROOK_OFFSET[1], 9344);
  EXPECT_EQ(ROOK_OFFSET[2], 11392);
  EXPECT_EQ(ROOK_OFFSET[63], 103552);
}

TEST_F(BoardTables, SliderTablesLiveInTheSharedMapping) {
  if constexpr (kRevision29) GTEST_SKIP() << "2.9 alpha keeps its tables in process memory";
  EXPECT_EQ(static_cast<void*>(SLIDER_ATTACKS), slider_mapping.address);
  // The size is in bytes: 5248 + 102400 = 107648 entries of 8 bytes each.
  EXPECT_EQ(slider_mapping.size, std::size_t(861184));
  EXPECT_GE(slider_mapping.fd, 0);
  EXPECT_NE(material_mapping.address, nullptr);
  EXPECT_EQ(material_mapping.size, std::size_t(7558272));
}

TEST_F(BoardTables, SliderAttackExamples) {
  // The blockers a4 and d1 belong to the attack set, whatever their colour; the ray stops behind
  // them.
  EXPECT_EQ(rook_attacks(sq("a1"), squares_of({"a4", "d1"})),
            squares_of({"a2", "a3", "a4", "b1", "c1", "d1"}));
  // On an empty board the rays run to the edge, so a3 and h6 appear although no mask contains
  // them.
  EXPECT_EQ(bishop_attacks(sq("c1"), 0), squares_of({"b2", "a3", "d2", "e3", "f4", "g5", "h6"}));
  // Squares outside the mask (edges) and behind blockers do not matter.
  EXPECT_EQ(rook_attacks(sq("e4"), squares_of({"e6", "e8", "h4", "a4", "e1"})),
            squares_of({"e5", "e6", "e3", "e2", "e1", "d4", "c4", "b4", "a4", "f4", "g4", "h4"}));
  EXPECT_EQ(queen_attacks(sq("d4"), squares_of({"d5", "e5", "c3"})),
            rook_attacks_slow(sq("d4"), squares_of({"d5", "e5", "c3"})) |
                bishop_attacks_slow(sq("d4"), squares_of({"d5", "e5", "c3"})));
}

// Every subset of every mask, and random occupancies (which also set bits outside the mask),
// must give the attack set of the slow reference.
void check_slider_form(const u64* table, bool pext_form) {
  // Computes the index here instead of calling the lookup functions, which know only the form of
  // this build. This way one check serves both forms.
  auto index = [&](int s, u64 occupancy, bool rook) {
    const u64 mask = rook ? ROOK_MASK[s] : BISHOP_MASK[s];
    return pext_form
               ? pext_sw(occupancy, mask)
               : slider_index_multiply(occupancy, mask, rook ? ROOK_MAGIC[s] : BISHOP_MAGIC[s],
                                       rook ? ROOK_SHIFT[s] : BISHOP_SHIFT[s]);
  };
  // A fixed seed makes a failure repeat with the same occupancies on the next run.
  std::mt19937_64 rng(12345);
  int failures = 0;
  // A wrong table could fail thousands of times. The count stops the loop after the square where
  // it reaches ten, and only the first nine mismatches are printed.
  for (int s = 0; s < 64 && failures < 10; ++s) {
    for (int rook = 0; rook < 2; ++rook) {
      const u64 mask = rook ? ROOK_MASK[s] : BISHOP_MASK[s];
      // The block is found from the table passed in, not through the global attack pointers, so
      // that a private table can be checked too.
      const u64* block = table + (rook ? ROOK_OFFSET[s] : BISHOP_OFFSET[s]);
      const u64 size = u64(1) << (64 - (rook ? ROOK_SHIFT[s] : BISHOP_SHIFT[s]));
      std::vector<u64> occupancies;
      u64 subset = 0;
      // The walk starts and ends at the empty set, so the test must stand at the end of the loop
      // or nothing would be visited.
      do {
        occupancies.push_back(subset);
        // Steps to the next subset of the mask: the subtraction carries across the bits outside
        // it. For mask 101 in binary the sequence is 000, 001, 100, 101 and back to 000.
        subset = (subset - mask) & mask;
      } while (subset);
      // The AND of two draws sets about a quarter of the bits, which leaves some rays open beyond
      // the first squares.
      for (int i = 0; i < 2000; ++i) occupancies.push_back(rng() & rng());
      for (u64 occupancy : occupancies) {
        const u64 expected =
            rook ? rook_attacks_slow(s, occupancy) : bishop_attacks_slow(s, occupancy);
        const u64 i = index(s, occupancy, rook);
        // Must come before the read below: an index past the block would hit another square's
        // entries or leave the table. A failure leaves this helper at once.
        ASSERT_LT(i, size);
        if (block[i] != expected && ++failures < 10)
          ADD_FAILURE() << (rook ? "rook" : "bishop") << " on " << s << " occupancy " << std::hex
                        << occupancy;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST_F(BoardTables, SliderLookupsMatchSlowFunctions) {
  // Checks the table itself first; the loop below then goes through the public lookup functions,
  // which also covers their own index computation.
  check_slider_form(SLIDER_ATTACKS, kPext);
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const int s = int(rng() & 63);
    const u64 occupancy = rng() & rng();
    ASSERT_EQ(bishop_attacks(s, occupancy), bishop_attacks_slow(s, occupancy));
    ASSERT_EQ(rook_attacks(s, occupancy), rook_attacks_slow(s, occupancy));
  }
}

// The index form this build does not use, built into a private table.
TEST_F(BoardTables, OtherSliderIndexFormMatchesSlowFunctions) {
  // Zero marks an entry that was never written: a slider attacks at least one square even from a
  // corner, so a zero read can never match the reference.
  std::vector<u64> table(SLIDER_TABLE_ENTRIES, 0);
  fill_slider_table(table.data(), !kPext);
  check_slider_form(table.data(), !kPext);
}

TEST_F(BoardTables, PortableBitExtractMatchesDefinition) {
  std::mt19937_64 rng(99);
  for (int i = 0; i < 1000; ++i) {
    const u64 b = rng(), mask = rng() & rng();
    u64 expected = 0, rest = mask;
    // The k-th lowest bit of the mask decides bit k of the result, and pop_lsb removes it from
    // rest. With mask 1010 and b 1000 in binary, k = 0 looks at bit 1 and k = 1 at bit 3, giving
    // 10.
    for (int k = 0; rest; ++k)
      if (b & square_bit(pop_lsb(rest))) expected |= u64(1) << k;
    ASSERT_EQ(pext_sw(b, mask), expected);
    ASSERT_EQ(pext(b, mask), expected);
  }
}

TEST_F(BoardTables, PopcountVariantsAgree) {
  std::mt19937_64 rng(5);
  // The edge cases are no bit, all 64, the top bit alone, and both ends together.
  for (u64 b : {u64(0), ~u64(0), u64(1) << 63, u64(0x8000000000000001ull)}) {
    EXPECT_EQ(popcount_sw(b), __builtin_popcountll(b));
    EXPECT_EQ(popcount<false>(b), __builtin_popcountll(b));
  }
  for (int i = 0; i < 1000; ++i) {
    const u64 b = rng();
    ASSERT_EQ(popcount_sw(b), __builtin_popcountll(b));
    // The hardware version executes an instruction that older processors lack, so it is called
    // only after asking the processor at run time.
    if (__builtin_cpu_supports("popcnt")) {
      ASSERT_EQ(popcount_hw(b), __builtin_popcountll(b));
    }
  }
  u64 b = squares_of({"a1", "e4", "h8"});
  EXPECT_EQ(lsb(b), 0);
  EXPECT_EQ(msb(b), 63);
  // pop_lsb returns the lowest square and also clears it in b, so the order of these lines
  // matters: after a1 and e4 only h8 is left.
  EXPECT_EQ(pop_lsb(b), 0);
  EXPECT_EQ(pop_lsb(b), sq("e4"));
  EXPECT_EQ(b, square_bit(63));
  EXPECT_FALSE(more_than_one(b));
}

TEST_F(BoardTables, LineTables) {
  EXPECT_EQ(BETWEEN[sq("a1")][sq("h8")], squares_of({"b2", "c3", "d4", "e5", "f6", "g7"}));
  // An empty set has two meanings: a1 and b3 share no line, while e4 and e5 on the next line are
  // neighbours with nothing between them.
  EXPECT_EQ(BETWEEN[sq("a1")][sq("b3")], 0u);
  EXPECT_EQ(BETWEEN[sq("e4")][sq("e5")], 0u);
  EXPECT_EQ(BETWEEN[sq("h1")][sq("b1")], squares_of({"c1", "d1", "e1", "f1", "g1"}));
  // The whole line from edge to edge, less the two squares that define it.
  EXPECT_EQ(LINE_THROUGH[sq("c1")][sq("e3")], squares_of({"d2", "f4", "g5", "h6"}));
  EXPECT_EQ(LINE_THROUGH[sq("e4")][sq("e6")], squares_of({"e1", "e2", "e3", "e5", "e7", "e8"}));
  EXPECT_EQ(LINE_THROUGH[sq("a1")][sq("b3")], 0u);

  // Properties over all pairs.
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      ASSERT_EQ(BETWEEN[a][b], BETWEEN[b][a]);
      ASSERT_EQ(LINE_THROUGH[a][b], LINE_THROUGH[b][a]);
      // A square is not aligned with itself, so both tables must also be empty on the diagonal a
      // == b.
      const bool aligned = a != b && (QUEEN_LINES[a] & square_bit(b));
      if (!aligned) {
        ASSERT_EQ(BETWEEN[a][b] | LINE_THROUGH[a][b], 0u) << a << " " << b;
        continue;
      }
      // Each slider sees up to the other's square, and the two sets share just the squares
      // between. For a1 and d1 the rook on a1 sees b1, c1 and d1 along the rank, the one on d1
      // sees c1, b1 and a1, which leaves b1 and c1.
      const u64 slider =
          (ROOK_LINES[a] & square_bit(b))
              ? rook_attacks_slow(a, square_bit(b)) & rook_attacks_slow(b, square_bit(a))
              : bishop_attacks_slow(a, square_bit(b)) & bishop_attacks_slow(b, square_bit(a));
      ASSERT_EQ(BETWEEN[a][b], slider) << a << " " << b;
      ASSERT_EQ(LINE_THROUGH[a][b] & BETWEEN[a][b], BETWEEN[a][b]);
      ASSERT_EQ(LINE_THROUGH[a][b] & (square_bit(a) | square_bit(b)), 0u);
    }
  }
}

TEST_F(BoardTables, StepAttacksAndSquareSets) {
  EXPECT_EQ(KNIGHT_TWICE[sq("e4")] & square_bit(sq("e4")), square_bit(sq("e4")));
  EXPECT_EQ(popcount_sw(KNIGHT_TWICE[sq("e4")]), 27);
  // Exactly two knight moves, counting the way back: b3 and c2 each lead to six squares, and a1
  // and d4 are common to both, so 6 + 6 - 2 = 10.
  EXPECT_EQ(popcount_sw(KNIGHT_TWICE[sq("a1")]), 10);
  // The cone starts on the next rank with three files and widens by one file on each side per
  // rank, cut off at the board's edge.
  EXPECT_EQ(FORWARD_CONE[WHITE][sq("e4")],
            squares_of({"e5", "e6", "e7", "e8", "d5", "d6", "d7", "d8", "f5", "f6", "f7", "f8",
                        "c6", "c7", "c8", "g6", "g7", "g8", "b7", "b8", "h7", "h8", "a8"}));
  EXPECT_EQ(FORWARD_CONE[BLACK][sq("a1")], 0u);
  EXPECT_EQ(FORWARD_CONE[BLACK][sq("b3")], squares_of({"b2", "b1", "a2", "a1", "c2", "c1", "d1"}));
  // Attacks from the a- and h-files must not wrap round to the other side of the board.
  EXPECT_EQ(PAWN_ATTACKS[WHITE][sq("h2")], squares_of({"g3"}));
  EXPECT_EQ(PAWN_ATTACKS[BLACK][sq("a7")], squares_of({"b6"}));
  EXPECT_EQ(PAWN_ATTACKS[WHITE][sq("d8")], 0u);
  EXPECT_EQ(PAWN_ATTACKS[BLACK][sq("d1")], 0u);
  EXPECT_EQ(KNIGHT_ATTACKS[sq("a1")], squares_of({"b3", "c2"}));
  EXPECT_EQ(KNIGHT_ATTACKS[sq("h8")], squares_of({"g6", "f7"}));
  EXPECT_EQ(popcount_sw(KNIGHT_ATTACKS[sq("d4")]), 8);
  EXPECT_EQ(KING_ATTACKS[sq("a1")], squares_of({"a2", "b1", "b2"}));
  // The 5 by 5 block around the square without its centre, 25 - 1; in the corner 3 by 3 remains, 9
  // - 1.
  EXPECT_EQ(popcount_sw(WITHIN_TWO[sq("e4")]), 24);
  EXPECT_EQ(popcount_sw(WITHIN_TWO[sq("a1")]), 8);
  EXPECT_EQ(SQUARE_ABOVE[sq("e4")], squares_of({"e5"}));
  EXPECT_EQ(SQUARE_ABOVE[sq("e8")], 0u);
  EXPECT_EQ(SQUARE_BELOW[sq("e1")], 0u);
  EXPECT_EQ(FILE_ABOVE[sq("c6")], squares_of({"c7", "c8"}));
  EXPECT_EQ(FILE_BELOW[sq("c2")], squares_of({"c1"}));
  // Unlike FILE_ABOVE, this set begins on the square's own rank: b7 is included for a7.
  EXPECT_EQ(ADJACENT_FILES_UP[sq("a7")], squares_of({"b7", "b8"}));
  EXPECT_EQ(ADJACENT_FILES_DOWN[sq("h2")], squares_of({"g2", "g1"}));
  EXPECT_EQ(ROOK_LINES[sq("e4")] | BISHOP_LINES[sq("e4")], QUEEN_LINES[sq("e4")]);
  EXPECT_EQ(popcount_sw(ROOK_LINES[sq("e4")]), 14);
  EXPECT_EQ(popcount_sw(BISHOP_LINES[sq("e4")]), 13);
}

TEST_F(BoardTables, RankAndFileSets) {
  // Ranks and files count from 0, and the given rank itself is left out, so the set above index 7
  // is empty.
  EXPECT_EQ(RANKS_ABOVE[5], RANK_MASKS[6] | RANK_MASKS[7]);
  EXPECT_EQ(RANKS_ABOVE[7], 0u);
  EXPECT_EQ(RANKS_BELOW[0], 0u);
  EXPECT_EQ(RANKS_BELOW[2], RANK_MASKS[0] | RANK_MASKS[1]);
  EXPECT_EQ(FILES_LEFT[0], 0u);
  EXPECT_EQ(FILES_LEFT[2], FILE_MASKS[0] | FILE_MASKS[1]);
  EXPECT_EQ(ADJACENT_FILES[0], FILE_MASKS[1]);
  EXPECT_EQ(ADJACENT_FILES[7], FILE_MASKS[6]);
  EXPECT_EQ(ADJACENT_FILES[4], FILE_MASKS[3] | FILE_MASKS[5]);
}

TEST_F(BoardTables, CaptureScoresOrderVictimsThenAttackers) {
  if constexpr (kRevision29) GTEST_SKIP() << "2.9 alpha has its own table (single_process_test)";
  // The first index is the capturing piece, the second the captured one.
  EXPECT_EQ(u32(CAPTURE_SCORE[WHITE_PAWN][BLACK_QUEEN]), 0x26000000u);
  EXPECT_EQ(u32(CAPTURE_SCORE[BLACK_QUEEN][WHITE_PAWN]), 0x0a000000u);
  EXPECT_EQ(CAPTURE_SCORE[WHITE_KNIGHT][BLACK_LIGHT_BISHOP],
            CAPTURE_SCORE[WHITE_KNIGHT][BLACK_DARK_BISHOP]);
  // A more valuable victim always first; among equal victims pawn, knight, bishop, rook,
  // queen, with the king above all.
  EXPECT_GT(CAPTURE_SCORE[WHITE_QUEEN][BLACK_ROOK], CAPTURE_SCORE[WHITE_KING][BLACK_KNIGHT]);
  // Each line compares neighbours in the order against the same victim, so the five comparisons
  // together fix the whole order.
  EXPECT_GT(CAPTURE_SCORE[WHITE_KING][BLACK_ROOK], CAPTURE_SCORE[WHITE_PAWN][BLACK_ROOK]);
  EXPECT_GT(CAPTURE_SCORE[WHITE_PAWN][BLACK_ROOK], CAPTURE_SCORE[WHITE_KNIGHT][BLACK_ROOK]);
  EXPECT_GT(CAPTURE_SCORE[WHITE_KNIGHT][BLACK_ROOK], CAPTURE_SCORE[WHITE_DARK_BISHOP][BLACK_ROOK]);
  EXPECT_GT(CAPTURE_SCORE[WHITE_DARK_BISHOP][BLACK_ROOK], CAPTURE_SCORE[WHITE_ROOK][BLACK_ROOK]);
  EXPECT_GT(CAPTURE_SCORE[WHITE_ROOK][BLACK_ROOK], CAPTURE_SCORE[WHITE_QUEEN][BLACK_ROOK]);
  // A move to an empty square has a score too; it is not zero.
  EXPECT_EQ(CAPTURE_SCORE[WHITE_QUEEN][EMPTY], 2 << 24);
}

TEST_F(BoardTables, FenLetters) {
  const char* letters = "PpNnBbRrQqKk";
  // A FEN letter does not tell a bishop's square colour, so B and b have one code each, 6 and 7,
  // and no letter gives 8 or 9.
  const u8 codes[] = {2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15};
  int nonzero = 0;
  // Runs over every byte value, so a stray entry for any other character is noticed.
  for (int c = 0; c < 256; ++c) nonzero += FEN_PIECE[c] != 0;
  EXPECT_EQ(nonzero, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(FEN_PIECE[u8(letters[i])], codes[i]) << letters[i];
}

// The keys come from a fixed generator, so every process (and every run) draws the same ones.
TEST_F(BoardTables, HashingKeysAreFixed) {
  if constexpr (kRevision29) GTEST_SKIP() << "2.9 alpha draws no row 0 (single_process_test)";
  // Pinned values: a change to the generator or to the order of the draws shows up here.
  EXPECT_EQ(ZOBRIST_SIDE, 0x6fac86b3e19955cdull);
  EXPECT_EQ(ZOBRIST_EP[0], 0x76b481e6b53451edull);
  EXPECT_EQ(ZOBRIST_CASTLE[0], 0x85946ad4c1b94e3aull);
  EXPECT_EQ(ZOBRIST_PIECE[0][0], 0x9053e5c0033cfc94ull);
  EXPECT_EQ(ZOBRIST_PIECE[15][63], 0xbb1a2f5e39192620ull);
  // All distinct.
  std::vector<u64> keys{ZOBRIST_SIDE};
  for (u64 k : ZOBRIST_EP) keys.push_back(k);
  for (u64 k : ZOBRIST_CASTLE) keys.push_back(k);
  for (auto& row : ZOBRIST_PIECE)
    for (u64 k : row) keys.push_back(k);
  // Sorting brings equal keys together, so comparing neighbours is enough. Two equal keys would
  // make different features change a position's hash in the same way.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

}  // namespace
