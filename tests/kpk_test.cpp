// The KPK bitbase: symmetry, impossible placements, and known won and drawn positions.
#include "eval/kpk.h"

#include <gtest/gtest.h>

#include "board/tables.h"

namespace {

constexpr int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

class Kpk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_tables(); }
};

// A pawn on file f and one on file 7 - f, with both kings mirrored the same way, are the same
// position.
TEST_F(Kpk, FileSymmetry) {
  int mismatches = 0;
  for (int s = 0; s < 2; ++s)
    for (int p = 8; p < 56; ++p)
      for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
          if (kpk_is_won(s, p, a, b) != kpk_is_won(s, p ^ 7, a ^ 7, b ^ 7)) ++mismatches;
  EXPECT_EQ(mismatches, 0);
}

TEST_F(Kpk, ImpossiblePlacementsAreNotWon) {
  for (int s = 0; s < 2; ++s)
    for (int p = 0; p < 64; ++p)
      for (int a = 0; a < 64; ++a) {
        const u64 won = KPK_BITBASE[s][p][a];
        if (rank_of(p) == 0 || rank_of(p) == 7 || p == a) {
          EXPECT_EQ(won, 0u) << "s " << s << " p " << p << " a " << a;
          continue;
        }
        EXPECT_FALSE(won & square_bit(p)) << "defending king on the pawn";
        EXPECT_FALSE(won & square_bit(a)) << "kings on one square";
        // With the pawn side to move the defender cannot stand in the pawn's check.
        if (s == 0) {
          EXPECT_FALSE(won & PAWN_ATTACKS[WHITE][p]) << "p " << p << " a " << a;
        }
      }
}

TEST_F(Kpk, KnownPositions) {
  struct Case {
    const char *pawn, *strong_king, *weak_king;
    bool won_pawn_side_to_move, won_defender_to_move;
  };
  const Case cases[] = {
      // King in front of its pawn: the opposition decides.
      {"d4", "d5", "d7", false, true},
      {"e4", "e5", "e7", false, true},
      // King on the sixth in front of the pawn wins whoever moves.
      {"e5", "e6", "e8", true, true},
      {"b5", "b6", "b8", true, true},
      // Rook pawns: the defending king in the corner holds.
      {"a5", "a6", "a8", false, false},
      {"a5", "b6", "a8", false, false},
      {"h4", "g6", "h8", false, false},
      // A rook pawn wins when the defending king is shut out of the corner.
      {"a5", "b7", "d7", true, true},
      // The defender takes an undefended pawn at once, or reaches it in time.
      {"e4", "a1", "d5", false, false},
      {"e4", "a1", "d6", false, false},
      // The square of the pawn: a king that cannot step into it loses the race.
      {"c5", "h1", "g5", true, false},
      // Only the double step from the second rank outruns the king on h5; a single step would
      // let it into the square.
      {"b2", "h1", "h5", true, false},
      // The defender to move is stalemated; the pawn side to move steps aside and promotes.
      {"f7", "f6", "f8", true, false},
  };
  for (const Case& c : cases) {
    const int p = sq(c.pawn), a = sq(c.strong_king), b = sq(c.weak_king);
    EXPECT_EQ(kpk_is_won(0, p, a, b), c.won_pawn_side_to_move)
        << c.pawn << " K" << c.strong_king << " k" << c.weak_king << ", pawn side to move";
    EXPECT_EQ(kpk_is_won(1, p, a, b), c.won_defender_to_move)
        << c.pawn << " K" << c.strong_king << " k" << c.weak_king << ", defender to move";
  }
}

}  // namespace
