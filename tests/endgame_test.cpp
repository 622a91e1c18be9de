// The endgame rules and the endgame scaling on positions that pin each rule's outcome, the same
// positions turned upside down with colours exchanged for the Black-strong instantiations, and
// a few whole evaluations that the scaling decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>

#include "board/position.h"
#include "board/tables.h"
#include "eval/endgame_rules.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/scaling.h"
#include "platform/cpu.h"

namespace {

// The position turned upside down with the colours exchanged: the same position for the other
// side. Castling and en passant are dropped (none of the positions here has them).
std::string flip_fen(const std::string& fen) {
  const std::size_t space = fen.find(' ');
  const std::string placement = fen.substr(0, space);
  std::string flipped;
  std::size_t end = placement.size();
  while (true) {
    const std::size_t slash = placement.rfind('/', end - 1);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    for (std::size_t i = begin; i < end; ++i) {
      const char c = placement[i];
      flipped += std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c))
                                                             : char(std::toupper(c));
    }
    if (slash == std::string::npos) break;
    flipped += '/';
    end = slash;
  }
  const char side = fen[space + 1] == 'w' ? 'b' : 'w';
  return flipped + ' ' + side + " - - 0 1";
}

class Endgame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    detect_cpu_features();
    init_tables();
  }
  void SetUp() override { saved_state = current_state; }
  void TearDown() override { current_state = saved_state; }

  // Sets the position up and evaluates it, so that the attack maps and passed pawns the rules
  // read are in place.
  static void setup(const std::string& fen) {
    const char* reason = nullptr;
    ASSERT_TRUE(set_position_fen(fen.c_str(), &reason)) << fen << ": " << (reason ? reason : "");
    evaluate_position();
  }

 private:
  StateRecord* saved_state = nullptr;
};

using Rule = int (*)();
struct RulePair {
  const char* name;
  Rule white;
  Rule black;
};
const RulePair KPK{"scale_kpk", &scale_kpk<WHITE>, &scale_kpk<BLACK>};
const RulePair KBP_KB{"scale_kbp_kb", &scale_kbp_kb<WHITE>, &scale_kbp_kb<BLACK>};
const RulePair KBP_KN{"scale_kbp_kn", &scale_kbp_kn<WHITE>, &scale_kbp_kn<BLACK>};
const RulePair KBPP_KB{"scale_kbpp_kb", &scale_kbpp_kb<WHITE>, &scale_kbpp_kb<BLACK>};
const RulePair KQ_KP{"scale_kq_kp", &scale_kq_kp<WHITE>, &scale_kq_kp<BLACK>};
const RulePair KR_KP{"scale_kr_kp", &scale_kr_kp<WHITE>, &scale_kr_kp<BLACK>};
const RulePair KRP_KR{"scale_krp_kr", &scale_krp_kr<WHITE>, &scale_krp_kr<BLACK>};
const RulePair KRPP_KR{"scale_krpp_kr", &scale_krpp_kr<WHITE>, &scale_krpp_kr<BLACK>};
const RulePair KRPP_KRP{"scale_krpp_krp", &scale_krpp_krp<WHITE>, &scale_krpp_krp<BLACK>};
const RulePair KRPPP_KRPP{"scale_krppp_krpp", &scale_krppp_krpp<WHITE>, &scale_krppp_krpp<BLACK>};

struct RuleCase {
  const RulePair* rule;
  const char* fen;  // White strong
  int expected;
  // False where the rule picks one of several pawns on one rank, which the Black
  // instantiation does not mirror.
  bool mirrors = true;
};

const RuleCase RULE_CASES[] = {
    // King and pawn: the bitbase with the side to move; 0 against a bare king, else 1.
    {&KPK, "8/3k4/8/3K4/3P4/8/8/8 w - - 0 1", 0},
    {&KPK, "8/3k4/8/3K4/3P4/8/8/8 b - - 0 1", 32},
    {&KPK, "8/3k4/8/3K4/3P4/8/8/n7 w - - 0 1", 1},
    // Opposite bishops: a pawn on its fifth rank or lower draws whatever the kings do.
    {&KBP_KB, "5b2/7k/8/3P4/2K5/8/4B3/8 w - - 0 1", 0},
    // On the sixth, the defending bishop that attacks the pawn draws only when it is to move.
    {&KBP_KB, "7k/8/3P4/8/2K5/8/7b/5B2 w - - 0 1", 32},
    {&KBP_KB, "7k/8/3P4/8/2K5/8/7b/5B2 b - - 0 1", 0},
    // Same-coloured bishops: the king in front on a square the strong bishop cannot reach.
    {&KBP_KB, "8/7b/3k4/3P4/8/8/8/K4B2 w - - 0 1", 0},
    {&KBP_KB, "8/3k3b/8/3P4/8/8/8/K4B2 w - - 0 1", 32},
    {&KBP_KN, "7n/8/3k4/3P4/8/8/8/K4B2 w - - 0 1", 0},
    {&KBP_KN, "k7/8/5n2/3P4/8/8/8/K4B2 b - - 0 1", 0},
    {&KBP_KN, "k7/8/5n2/3P4/8/8/8/K4B2 w - - 0 1", 32},
    // Doubled pawns against the opposite bishop.
    {&KBPP_KB, "7k/8/8/8/3P4/b2P4/8/5B1K w - - 0 1", 0},
    {&KBPP_KB, "3k4/8/3P4/3P4/8/b7/8/5B1K w - - 0 1", 0},
    {&KBPP_KB, "7k/8/3P4/3P4/8/b7/8/5B1K w - - 0 1", 32},
    // Connected pawns held by king and bishop on the squares in front of them.
    {&KBPP_KB, "8/8/4k3/4P3/2bP4/8/7K/2B5 w - - 0 1", 0},
    {&KBPP_KB, "8/8/4k3/4P3/3P4/8/7K/2B4b w - - 0 1", 32},
    // Same-coloured bishops never draw here.
    {&KBPP_KB, "8/8/4k3/4P3/2bP4/8/7K/5B2 w - - 0 1", 32},
    // Queen against a pawn on its seventh beside its king.
    {&KQ_KP, "7Q/8/8/K7/8/8/2pk4/8 w - - 0 1", 4},
    {&KQ_KP, "8/7Q/8/K7/8/8/pk6/8 w - - 0 1", 1},
    {&KQ_KP, "8/8/8/K7/8/8/2pk4/2Q5 b - - 0 1", 32},
    {&KQ_KP, "7Q/8/8/K7/8/4k3/2p5/8 w - - 0 1", 32},
    // Rook against a pawn on its seventh beside its king, the strong king not in front of it.
    {&KR_KP, "K6R/8/8/8/8/3k4/2p5/8 w - - 0 1", 0},
    {&KR_KP, "7R/8/8/8/8/3k4/2p5/2K5 w - - 0 1", 32},
    // Two pawns on one rank: the rule looks at the lowest-numbered one.
    {&KR_KP, "7R/8/8/8/8/4k3/2p2p2/2K5 w - - 0 1", 32, false},
    {&KR_KP, "7R/8/8/8/8/4k3/2p2p2/5K2 w - - 0 1", 0, false},
    // Rook and pawn against rook: the king in front of a pawn on its fourth rank.
    {&KRP_KR, "7r/8/3k4/8/3P4/8/4K3/R7 w - - 0 1", 0},
    // An extra defending pawn neither beside nor behind: 8; beside and level or behind: 32.
    {&KRP_KR, "7r/8/3k3p/8/3P4/8/4K3/R7 w - - 0 1", 8},
    {&KRP_KR, "7r/8/3k4/8/3P4/2p5/4K3/R7 w - - 0 1", 32},
    // Nothing recognised: the rule's own value.
    {&KRP_KR, "7r/8/3P4/4K3/8/8/7R/k7 w - - 0 1", 15},
    // Pawn on its fifth, rook on the sixth: the strong rook covering a square in front wins.
    {&KRP_KR, "4k3/8/r6R/4P3/3K4/8/8/8 w - - 0 1", 15},
    {&KRP_KR, "4k3/8/r6R/4P3/3K4/8/8/8 b - - 0 1", 0},
    {&KRP_KR, "8/4k3/r6R/4P3/3K4/8/8/8 w - - 0 1", 0},
    // Pawn on its sixth, rook behind on the first rank: the strong king must stand by the pawn.
    {&KRP_KR, "4k3/8/4PK2/8/8/8/8/r6R w - - 0 1", 15},
    {&KRP_KR, "4k3/8/4P2K/8/8/8/8/r6R w - - 0 1", 0},
    // The king in front on the g-file, the defending rook on the long side of the back rank.
    {&KRP_KR, "r5k1/8/6P1/5K2/8/8/8/7R w - - 0 1", 0},
    {&KRP_KR, "r5kR/8/6P1/5K2/8/8/8/8 b - - 0 1", 15},
    // The king beside the promotion square.
    {&KRP_KR, "8/4k3/7r/3P4/2K5/8/8/R7 w - - 0 1", 0},
    {&KRP_KR, "4k3/8/2KP4/8/8/8/R7/7r w - - 0 1", 15},
    {&KRP_KR, "4k3/8/2KP4/8/8/8/R7/7r b - - 0 1", 0},
    // Rook in front of a rook pawn on its seventh, the defending king on g7.
    {&KRP_KR, "R7/P5k1/8/8/8/4K3/8/r7 w - - 0 1", 0},
    {&KRP_KR, "R7/P4k2/8/8/8/4K3/8/r7 w - - 0 1", 15},
    // Rook and two pawns against rook.
    {&KRPP_KR, "7r/3k4/8/3P4/3P4/4K3/8/R7 w - - 0 1", 16},
    {&KRPP_KR, "7r/7k/8/3P4/3P4/4K3/8/R7 w - - 0 1", 32},
    {&KRPP_KR, "7r/3k4/8/3P4/p2P4/4K3/8/R7 w - - 0 1", 32},
    {&KRPP_KR, "8/1k5r/1P6/P7/8/4K3/8/4R3 w - - 0 1", 10},
    {&KRPP_KR, "7r/1k6/1P6/P7/8/4K3/8/4R3 w - - 0 1", 32},
    // Rook and two pawns against rook and pawns: every pawn held in the king's zone.
    {&KRPP_KRP, "1r6/8/6kp/5pP1/5P2/8/4K3/R7 w - - 0 1", 1},
    {&KRPP_KRP, "1r6/8/4k2p/5pP1/5P2/8/4K3/R7 w - - 0 1", 32},
    {&KRPP_KRP, "1r6/8/6k1/5pP1/5P2/8/4K3/R7 w - - 0 1", 32},  // g5 is passed
    {&KRPPP_KRPP, "1r6/8/6k1/5pp1/5PPP/8/4K3/R7 w - - 0 1", 4},
    {&KRPPP_KRPP, "1r6/8/6k1/5p1p/5PPP/8/4K3/R7 w - - 0 1", 32},
};

TEST_F(Endgame, Rules) {
  for (const RuleCase& c : RULE_CASES) {
    setup(c.fen);
    EXPECT_EQ(c.rule->white(), c.expected) << c.rule->name << " on " << c.fen;
  }
}

TEST_F(Endgame, RulesForBlackMirrorWhite) {
  for (const RuleCase& c : RULE_CASES) {
    if (!c.mirrors) continue;
    const std::string fen = flip_fen(c.fen);
    setup(fen);
    EXPECT_EQ(c.rule->black(), c.expected) << c.rule->name << " on " << fen;
  }
}

// The lowest-numbered pick is not mirrored: on the flipped position of a case above the
// Black-strong rule looks at the other pawn.
TEST_F(Endgame, PawnPickOnOneRankIsNotMirrored) {
  setup(flip_fen("7R/8/8/8/8/4k3/2p2p2/5K2 w - - 0 1"));
  EXPECT_EQ(scale_kr_kp<BLACK>(), 32);
}

struct ScaleCase {
  const char* what;
  const char* fen;  // White strong
  int eval_before;  // the record's eval handed in (White's view)
  int scale;        // expected working scale; -1: the table's scale is left alone
  int eval_after;
};

const ScaleCase SCALE_CASES[] = {
    {"wrong bishop, defending king in the corner", "1k6/8/8/P7/8/8/8/K1B5 w - - 0 1", 301, 0, 150},
    {"wrong bishop with a lever and two pawns", "1k6/8/1p6/P7/P7/8/8/K1B5 w - - 0 1", 301, 1, 150},
    {"right bishop", "1k6/8/8/P7/8/8/8/K2B4 w - - 0 1", 301, -1, 301},
    {"bare rook pawn, king in the corner", "k7/8/8/P7/8/8/8/K7 w - - 0 1", 200, 0, 100},
    {"blocked rook pawn, light bishop", "2k5/p7/P7/8/8/8/8/K2B4 w - - 0 1", 120, 1, 120},
    {"blocked rook pawn, dark bishop", "2k5/p7/P7/8/8/8/8/K1B5 w - - 0 1", 120, 1, 120},
    {"blocked rook pawn, king too far", "3k4/p7/P7/8/8/8/8/K1B5 w - - 0 1", 120, -1, 120},
    {"won king and pawn", "8/3k4/8/3K4/3P4/8/8/8 b - - 0 1", 180, -1, 480},
    {"drawn king and pawn", "8/3k4/8/3K4/3P4/8/8/8 w - - 0 1", 180, 0, 180},
    {"opposite bishops, pawn on the fifth", "5b2/7k/8/3P4/2K5/8/4B3/8 w - - 0 1", 150, 0, 150},
    {"rook and pawn, king in front", "7r/8/3k4/8/3P4/8/4K3/R7 w - - 0 1", 150, 0, 150},
    {"queen against the c-pawn", "7Q/8/8/K7/8/8/2pk4/8 w - - 0 1", 700, 4, 700},
    {"stalemated defender", "k7/p1K4R/P1N5/8/8/8/8/8 b - - 0 1", 900, 0, 900},
    {"defender in check is not stalemated", "k6R/p1K5/P1N5/8/8/8/8/8 b - - 0 1", 900, -1, 900},
};

template <int Strong>
void expect_scaling(const ScaleCase& c, const std::string& fen) {
  const int sign = Strong == WHITE ? 1 : -1;
  const MaterialEntry& m = MATERIAL_TABLE[current_state->material_index];
  for (int hw = 0; hw < (cpu_has_popcnt ? 2 : 1); ++hw) {
    EvalContext ctx{};
    ctx.king_square[WHITE] = lsb(board.piece_bitboards[WHITE_KING]);
    ctx.king_square[BLACK] = lsb(board.piece_bitboards[BLACK_KING]);
    ctx.occupancy = board.piece_bitboards[WHITE] | board.piece_bitboards[BLACK];
    ctx.pawn_entry = pawn_hash_slot(current_state->pawn_key);
    ctx.material_entry = &m;
    ctx.scale = m.scale[Strong];
    current_state->eval = i16(sign * c.eval_before);
    if (hw)
      scale_endgame<Strong, true>(ctx);
    else
      scale_endgame<Strong, false>(ctx);
    EXPECT_EQ(ctx.scale, c.scale < 0 ? m.scale[Strong] : std::min<int>(c.scale, m.scale[Strong]))
        << c.what << " on " << fen;
    EXPECT_EQ(current_state->eval, sign * c.eval_after) << c.what << " on " << fen;
  }
}

TEST_F(Endgame, Scaling) {
  for (const ScaleCase& c : SCALE_CASES) {
    setup(c.fen);
    expect_scaling<WHITE>(c, c.fen);
    const std::string fen = flip_fen(c.fen);
    setup(fen);
    expect_scaling<BLACK>(c, fen);
  }
}

// Whole evaluations that the scaling settles.
TEST_F(Endgame, EvaluationsDecidedByScaling) {
  struct Case {
    const char* fen;
    int low, high;  // bounds of the side to move's score
  };
  const Case cases[] = {
      {"8/3k4/8/3K4/3P4/8/8/8 w - - 0 1", 0, 0},         // KPK not won
      {"8/3k4/8/3K4/3P4/8/8/8 b - - 0 1", -9999, -250},  // KPK won: the bonus shows
      {"k7/8/8/P7/8/8/8/K1B5 w - - 0 1", 0, 0},          // wrong bishop, king in the corner
      {"k7/8/8/P7/8/8/8/K2B4 w - - 0 1", 100, 9999},     // right bishop
  };
  for (const Case& c : cases) {
    setup(c.fen);
    EXPECT_GE(current_state->eval, c.low) << c.fen;
    EXPECT_LE(current_state->eval, c.high) << c.fen;
    setup(flip_fen(c.fen));
    EXPECT_GE(current_state->eval, c.low) << flip_fen(c.fen);
    EXPECT_LE(current_state->eval, c.high) << flip_fen(c.fen);
  }
}

}  // namespace
