// The pawn-hash entry on small fixtures whose values are worked out by hand: structure terms,
// passed-pawn files, king shelter and storm, and the draw factor.
#include <gtest/gtest.h>

#include "board/position.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/weights.h"

namespace {

constexpr int file_bit(char file) { return 1 << (file - 'a'); }

class PawnStructure : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    detect_cpu_features();
    init_tables();
  }

  // The entry of a position, computed afresh by the evaluation's own probe.
  static PawnEntry entry_of(const char* fen) {
    const char* reason = nullptr;
    EXPECT_TRUE(set_position_fen(fen, &reason)) << fen << ": " << (reason ? reason : "");
    PawnEntry* slot = pawn_hash_slot(current_state->pawn_key);
    slot->key = ~current_state->pawn_key;
    evaluate_position<false>();
    EXPECT_EQ(slot->key, current_state->pawn_key);
    return *slot;
  }
};

TEST_F(PawnStructure, NoPawns) {
  const PawnEntry e = entry_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(e.score.value, 0);
  EXPECT_EQ(e.passer_files[WHITE], 0);
  EXPECT_EQ(e.passer_files[BLACK], 0);
  // Three open files of 29 + 45 + 39, plus 20 for each.
  EXPECT_EQ(e.shelter[WHITE], 173);
  EXPECT_EQ(e.shelter[BLACK], 173);
  // A side without pawns is not damped.
  EXPECT_EQ(e.draw_factor[WHITE], 0);
  EXPECT_EQ(e.draw_factor[BLACK], 0);
}

TEST_F(PawnStructure, IsolatedPawnOnThirdRankIsBackwardAndPassedWithoutTerms) {
  // d3: isolated and free (-13, -7), backward and free (-11, -8); passed at r = 2 scores nothing.
  const PawnEntry e = entry_of("6k1/8/8/8/8/3P4/8/6K1 w - - 0 1");
  EXPECT_EQ(e.score.opening(), -24);
  EXPECT_EQ(e.score.endgame(), -15);
  EXPECT_EQ(e.passer_files[WHITE], file_bit('d'));
  EXPECT_EQ(e.passer_files[BLACK], 0);
  EXPECT_EQ(current_state->passers, u64(1) << (2 * 8 + 3));
}

TEST_F(PawnStructure, BlockedBackwardPawnByRank) {
  // d2 (r = 1) backward, blocked by d3 and the only support of e3: (-7, 0) + (6, -5) +
  // (-14, 1). e3 passed at r = 2: nothing. Black d3 isolated, backward, blocked: (-5, 0) +
  // (-7, 0) + (-4, -5).
  PawnEntry e = entry_of("6k1/8/8/8/8/3pP3/3P4/6K1 w - - 0 1");
  EXPECT_EQ(e.score.opening(), 1);
  EXPECT_EQ(e.score.endgame(), 1);
  EXPECT_EQ(e.passer_files[WHITE], file_bit('e'));
  EXPECT_EQ(e.passer_files[BLACK], 0);

  // One rank higher: d3 (r = 2) gets (1, -5) instead; e4 is connected (4, 1), passed (3, 1),
  // protected (-2, 4), outside (9, 4) and a candidate (1, 2); the king distances add 211 / 256.
  e = entry_of("6k1/8/8/8/3pP3/3P4/8/6K1 w - - 0 1");
  EXPECT_EQ(e.score.opening(), -5 + 16);
  EXPECT_EQ(e.score.endgame(), 8 + 5);
  EXPECT_EQ(e.passer_files[WHITE], file_bit('e'));
}

TEST_F(PawnStructure, ShelterFilesAndRows) {
  // King on a or b: files a, b, c in rows 0, 1, 2: a3 -> SHELTER[0][2], b2 -> 0, c4 -> [2][3].
  EXPECT_EQ(entry_of("6k1/8/8/8/2P5/P7/1P6/K7 w - - 0 1").shelter[WHITE], 4 + 0 + 31);
  EXPECT_EQ(entry_of("6k1/8/8/8/2P5/P7/1P6/1K6 w - - 0 1").shelter[WHITE], 4 + 0 + 31);
  // King on e: f is row 0, d row 2; d3 costs SHELTER[2][2].
  EXPECT_EQ(entry_of("6k1/8/8/8/8/3P4/4PP2/4K3 w - - 0 1").shelter[WHITE], 24);
}

TEST_F(PawnStructure, Storms) {
  // h4 storms the g1 king: rank (3), lever by g2 (6), king away (6); h2 keeps the file closed.
  const PawnEntry e = entry_of("k7/8/8/8/7p/8/5PPP/6K1 w - - 0 1");
  EXPECT_EQ(e.shelter[WHITE], 15);
  EXPECT_EQ(e.shelter[BLACK], 173);
  // A Black pawn on White's second rank adds no storm term, nor the open-file 20.
  EXPECT_EQ(entry_of("k7/8/8/8/8/8/5PpP/6K1 w - - 0 1").shelter[WHITE], 45);
  EXPECT_EQ(entry_of("k7/8/8/8/8/8/5P1P/6K1 w - - 0 1").shelter[WHITE], 65);
}

TEST_F(PawnStructure, DrawFactor) {
  struct Case {
    const char* fen;
    int white;
  };
  const Case cases[] = {
      {"4k3/8/8/8/P7/P7/8/4K3 w - - 0 1", 28},             // one file
      {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", 18},             // two adjacent files
      {"4k3/8/8/8/8/8/P6P/4K3 w - - 0 1", 0},              // a and h: span 7
      {"4k3/8/8/8/8/8/PPPP4/4K3 w - - 0 1", (7 - 3) * 1},  // four files
      {"4k3/8/8/8/8/8/PPPPP3/4K3 w - - 0 1", 0},           // five files
  };
  for (const Case& c : cases) {
    const PawnEntry e = entry_of(c.fen);
    EXPECT_EQ(e.draw_factor[WHITE], c.white) << c.fen;
    EXPECT_EQ(e.draw_factor[BLACK], 0) << c.fen;
  }
}

}  // namespace
