// The move tests of the searches, as tables of positions and moves with the expected answer:
// the exchange test, check detection (with its known blind spots), pseudo-legality of stored
// moves (with the geometry of each move kind), the pin filter, the full legality test of moves
// from outside the search, threat answers, the passed-pawn extension; and the history arithmetic.
#include "search/move_tests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ios>

#include "board/build_config.h"
#include "board/make_move.h"
#include "board/position.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "search/ordering_tables.h"

namespace {

// Runs tables of chess positions through the move tests and compares each answer with the one
// listed. The table tests share one path: a row's FEN goes into the global board, the row's text
// becomes a move code, and the template instance for the side to move answers. Since board,
// current_state and state_stack are globals, set_up has to run before the call, and each row
// replaces the position of the row before. The history and killer tests set up no position and
// work on bare entries, one state record and the ordering tables. Comparisons use EXPECT in the
// row loops, so one wrong row does not hide those after it.
constexpr int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

// "e2e4" with optional kind flags.
Move mv(const char* text, u32 flags = 0) { return make_move_code(sq(text), sq(text + 2), flags); }

class MoveTestsTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, not before each one. The ordering tables
  // therefore carry changes from test to test, and a test that depends on their starting values
  // resets them itself.
  static void SetUpTestSuite() {
    init_tables();
    reset_ordering_tables();
  }
  // The position must be set before it is evaluated. ASSERT_TRUE returns only from this helper: on
  // a FEN that is refused the failure is recorded, evaluation is skipped, and the calling test
  // carries on with whatever is on the board.
  static void set_up(const char* fen) {
    ASSERT_TRUE(set_position_fen(fen)) << fen;
    evaluate_position();
  }
  // Reads the global state, so it is meaningful only after set_up. The tests use it to choose the
  // template argument, which has to agree with the side to move in the FEN.
  static bool white() { return current_state->side_to_move == WHITE; }
};

// Row shared by the check, pseudo-legality, pin and full legality tables; what expected means
// depends on the function that the test calls.
struct MoveCase {
  const char* what;
  const char* fen;
  const char* move;
  // Move kind in the top four bits of the 16-bit code, above the twelve bits of the two squares.
  // Raw values such as 0x3000 let a row carry a kind that has no name.
  u32 flags;
  bool expected;
};

struct SeeCase {
  const char* what;
  const char* fen;
  const char* move;
  u32 flags;
  // The balance that the exchange is measured against. Pawn takes pawn, pawn takes back nets zero:
  // it passes at -50 and fails at 50.
  int margin;
  bool expected;
};

// Several rows are pairs that differ in one unit, so keep them together. On d5 a lone rook wins a
// pawn and loses itself, which fails; a second rook on d1 takes back and it passes; a black rook
// added behind the first defender ends the series for Black and it fails again. The rear rooks
// count only once the front ones have left the file. The king row passes although the bishop on d3
// guards e2, so a pass for a king move says nothing about its legality.
const SeeCase SEE_CASES[] = {
    {"pawn takes a defended queen", "3rk3/8/8/3q4/4P3/8/8/4K3 w - -", "e4d5", 0, 0, true},
    {"queen takes a pawn defended by a pawn", "4k3/8/4p3/3p4/8/8/8/3QK3 w - -", "d1d5", 0, 0,
     false},
    {"a capture that uncovers a check", "4k3/2p5/3p4/8/4N3/8/8/K3R3 w - -", "e4d6", 0, 0, true},
    {"the same capture without the check", "4k3/2p5/3p4/8/4N3/8/8/K7 w - -", "e4d6", 0, 0, false},
    {"rook takes a pawn a knight defends", "4k3/8/5n2/3p4/8/8/8/3RK3 w - -", "d1d5", 0, 0, false},
    {"rook takes a pawn a bishop defends", "4k3/8/8/3p4/8/8/6b1/3RK3 w - -", "d1d5", 0, 0, false},
    {"rook takes a pawn a lone rook defends", "3rk3/8/8/3p4/8/8/3R4/4K3 w - -", "d2d5", 0, 0,
     false},
    {"the second rook behind decides", "3rk3/8/8/3p4/8/8/3R4/3RK3 w - -", "d2d5", 0, 0, true},
    {"an enemy rook behind the defender joins", "3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - -", "d2d5", 0, 0,
     false},
    {"the king passes at once", "4k3/8/8/8/8/3b4/4p3/4K3 w - -", "e1e2", 0, 0, true},
    {"en passant passes at once", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", MOVE_EN_PASSANT, 0,
     true},
    {"an undefended target passes", "4k3/8/8/3p4/8/8/8/3QK3 w - -", "d1d5", 0, 0, true},
    {"pawn takes a defended pawn at margin -50", "4k3/8/2p5/3p4/4P3/8/8/4K3 w - -", "e4d5", 0, -50,
     true},
    {"the same at margin 50", "4k3/8/2p5/3p4/4P3/8/8/4K3 w - -", "e4d5", 0, 50, false},
    {"black: pawn takes a defended queen", "4k3/8/8/4p3/3Q4/8/8/3RK3 b - -", "e5d4", 0, 0, true},
    {"black: queen takes a pawn a pawn defends", "3qk3/8/8/3P4/2P5/8/8/4K3 b - -", "d8d5", 0, 0,
     false},
};

TEST_F(MoveTestsTest, ExchangeTest) {
  for (const SeeCase& c : SEE_CASES) {
    set_up(c.fen);
    const Move m = mv(c.move, c.flags);
    const bool got = white() ? see_passes<WHITE>(m, c.margin) : see_passes<BLACK>(m, c.margin);
    EXPECT_EQ(got, c.expected) << c.what << ": " << c.fen << " " << c.move;
  }
}

// Rows marked as blind spots record what the function answers, not what the rules of chess say,
// and they err both ways: a knight promoted on e8 counts as checking a8, while a queen promoted
// there is not seen to check a4. A change that makes detection exact has to change these rows too.
// In the en-passant row both pawns leave the fifth rank, which opens it from h5 to a5.
const MoveCase CHECK_CASES[] = {
    {"knight checks from its new square", "4k3/8/8/8/4N3/8/8/4K3 w - -", "e4f6", 0, true},
    {"knight move without check", "4k3/8/8/8/4N3/8/8/4K3 w - -", "e4c5", 0, false},
    {"rook along the open last rank", "4k3/8/8/8/8/8/8/R3K3 w - -", "a1a8", 0, true},
    {"rook move without check", "4k3/8/8/8/8/8/8/R3K3 w - -", "a1a7", 0, false},
    {"discovered check by the knight leaving the file", "4k3/8/8/8/4N3/8/8/K3R3 w - -", "e4c5", 0,
     true},
    {"discovered check by a king step", "4k3/8/8/8/8/8/4K3/4R3 w - -", "e2d3", 0, true},
    {"a king step along the line uncovers nothing", "4k3/8/8/8/8/8/4K3/4R3 w - -", "e2e3", 0,
     false},
    {"pawn push checks", "4k3/8/3P4/8/8/8/8/4K3 w - -", "d6d7", 0, true},
    {"queen promotion along the last rank", "k7/4P3/8/8/8/8/8/4K3 w - -", "e7e8",
     MOVE_PROMOTION_QUEEN, true},
    {"knight promotion counts along the rank too (blind spot)", "k7/4P3/8/8/8/8/8/4K3 w - -",
     "e7e8", MOVE_PROMOTION_KNIGHT, true},
    {"a unit between stops the rank", "kb6/4P3/8/8/8/8/8/4K3 w - -", "e7e8", MOVE_PROMOTION_QUEEN,
     false},
    {"queen promotion on the diagonal is not seen (blind spot)", "8/4P3/8/8/k7/8/8/4K3 w - -",
     "e7e8", MOVE_PROMOTION_QUEEN, false},
    {"the castling rook's check is not seen (blind spot)", "5k2/8/8/8/8/8/8/4K2R w K -", "e1g1",
     MOVE_CASTLING, false},
    {"an en-passant discovery is not seen (blind spot)", "8/8/8/k2pP2R/8/8/8/4K3 w - d6", "e5d6",
     MOVE_EN_PASSANT, false},
    {"black knight to a checking square", "4k3/8/8/8/4n3/8/8/3K4 b - -", "e4f2", 0, true},
    {"black knight move without check", "4k3/8/8/8/4n3/8/8/3K4 b - -", "e4g5", 0, false},
};

TEST_F(MoveTestsTest, CheckDetection) {
  for (const MoveCase& c : CHECK_CASES) {
    set_up(c.fen);
    const Move m = mv(c.move, c.flags);
    const bool got = white() ? move_gives_check<WHITE>(m) : move_gives_check<BLACK>(m);
    EXPECT_EQ(got, c.expected) << c.what << ": " << c.fen << " " << c.move;
  }
}

// One position serves many rows: both sides may castle either way, d6 is the en-passant square,
// and the open a-file lets the rooks reach each other.
constexpr const char* CASTLE_FEN = "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6";
// The promotion square b8 is dark, so just one of the two bishop kinds fits it. The pawn on d2 and
// the knight on g1 supply promotions from the wrong place and by the wrong unit.
constexpr const char* PROMOTE_FEN = "4k3/1P6/8/8/8/8/3P4/4K1N1 w - -";

// Many rows are near misses, in which the squares are right and the kind is wrong or the reverse.
// Despite the name, attacked squares matter here for the king: the rook on f3 covers f1, so both
// e1f1 and castling through f1 are refused, while e1d1 and castling long are accepted. A bishop
// promotion has one valid code per square, because the kind has to match the colour of the target.
const MoveCase PSEUDO_LEGAL_CASES[] = {
    {"en passant onto the en-passant square", CASTLE_FEN, "e5d6", MOVE_EN_PASSANT, true},
    {"a plain diagonal pawn step onto an empty square", CASTLE_FEN, "e5d6", 0, false},
    {"en passant onto another square", CASTLE_FEN, "e5f6", MOVE_EN_PASSANT, false},
    {"en passant by a piece", CASTLE_FEN, "a1a2", MOVE_EN_PASSANT, false},
    {"pawn push", CASTLE_FEN, "e5e6", 0, true},
    {"pawn jump off the start rank", CASTLE_FEN, "e5e7", 0, false},
    {"short castling", CASTLE_FEN, "e1g1", MOVE_CASTLING, true},
    {"long castling", CASTLE_FEN, "e1c1", MOVE_CASTLING, true},
    {"castling kind onto another square", CASTLE_FEN, "e1f1", MOVE_CASTLING, false},
    {"castling kind by a rook", CASTLE_FEN, "h1f1", MOVE_CASTLING, false},
    {"a king's two-square move without the castling kind", CASTLE_FEN, "e1g1", 0, false},
    {"rook takes rook up the open file", CASTLE_FEN, "a1a8", 0, true},
    {"onto an own unit", CASTLE_FEN, "a1e1", 0, false},
    {"a unit of the other side", CASTLE_FEN, "a8a7", 0, false},
    {"from an empty square", CASTLE_FEN, "d4d5", 0, false},
    {"king step", CASTLE_FEN, "e1d2", 0, true},
    {"a kind that names no move", CASTLE_FEN, "a1b1", 0x3000, false},
    {"kind 14 is no promotion", CASTLE_FEN, "a1b1", 0xe000, false},
    {"queen promotion", PROMOTE_FEN, "b7b8", MOVE_PROMOTION_QUEEN, true},
    {"knight promotion", PROMOTE_FEN, "b7b8", MOVE_PROMOTION_KNIGHT, true},
    {"dark-square bishop onto dark b8", PROMOTE_FEN, "b7b8", MOVE_PROMOTION_DARK_BISHOP, true},
    {"light-square bishop onto dark b8", PROMOTE_FEN, "b7b8", MOVE_PROMOTION_LIGHT_BISHOP, false},
    {"the last rank without a promotion", PROMOTE_FEN, "b7b8", 0, false},
    {"a promotion below the last rank", PROMOTE_FEN, "d2d3", MOVE_PROMOTION_QUEEN, false},
    {"a promotion by a knight", PROMOTE_FEN, "g1f3", MOVE_PROMOTION_QUEEN, false},
    {"two-square push", PROMOTE_FEN, "d2d4", 0, true},
    {"knight move", PROMOTE_FEN, "g1f3", 0, true},
    {"knight move off its pattern", PROMOTE_FEN, "g1g3", 0, false},
    {"two-square push through a unit", "4k3/8/8/8/8/3n4/3P4/4K3 w - -", "d2d4", 0, false},
    {"push onto a unit", "4k3/8/8/8/8/3n4/3P4/4K3 w - -", "d2d3", 0, false},
    {"pawn capture", "4k3/8/8/8/8/2n5/3P4/4K3 w - -", "d2c3", 0, true},
    {"castling without the right", "r3k2r/8/8/8/8/8/8/R3K2R w - -", "e1g1", MOVE_CASTLING, false},
    {"castling through an attacked square", "r3k2r/8/8/8/8/5r2/8/R3K2R w KQ -", "e1g1",
     MOVE_CASTLING, false},
    {"the other side is free", "r3k2r/8/8/8/8/5r2/8/R3K2R w KQ -", "e1c1", MOVE_CASTLING, true},
    {"king onto an attacked square", "r3k2r/8/8/8/8/5r2/8/R3K2R w KQ -", "e1f1", 0, false},
    {"king onto a free square", "r3k2r/8/8/8/8/5r2/8/R3K2R w KQ -", "e1d1", 0, true},
    {"slider through a unit", "7k/7p/8/8/8/8/8/4K2R w - -", "h1h8", 0, false},
    {"bishop off its diagonals", "4k3/8/8/8/8/8/8/2B1K3 w - -", "c1c3", 0, false},
    {"black castling", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", MOVE_CASTLING, true},
    {"black promotion onto rank 1", "4k3/8/8/8/8/8/1p6/4K3 b - -", "b2b1", MOVE_PROMOTION_QUEEN,
     true},
    {"black en passant", "4k3/8/8/8/3Pp3/8/8/4K3 b - d3", "e4d3", MOVE_EN_PASSANT, true},
};

TEST_F(MoveTestsTest, PseudoLegality) {
  for (const MoveCase& c : PSEUDO_LEGAL_CASES) {
    set_up(c.fen);
    const Move m = mv(c.move, c.flags);
    const bool got = white() ? is_pseudo_legal<WHITE>(m) : is_pseudo_legal<BLACK>(m);
    EXPECT_EQ(got, c.expected) << c.what << ": " << c.fen << " " << c.move;
  }
  set_up(CASTLE_FEN);
  // The empty move is code 0, which reads as a plain move from a1 to a1. This position has a white
  // rook on a1, so the refusal cannot come from an empty origin square.
  EXPECT_FALSE(is_pseudo_legal<WHITE>(MOVE_NONE));
  // Without an en-passant square, a black pawn's en-passant kind towards a1 is refused.
  set_up("4k3/8/8/8/8/8/1p6/4K3 b - -");
  // The pawn's step from b2 to a1 has the right shape for a capture, and a1 is square 0, the one
  // target that would match a field holding zero.
  EXPECT_FALSE(is_pseudo_legal<BLACK>(mv("b2a1", MOVE_EN_PASSANT)));
}

// En passant needs its own rows because two pawns vanish from their squares at once. It can expose
// the king in three ways shown here: both pawns leave the rank between king and rook, the
// capturing pawn leaves the diagonal from h1 to b7, or the captured pawn on d4 leaves the diagonal
// from g1 to c5. In an ordinary pin, a move along the line stays legal, as e2e5 does against the
// rook on e7.
const MoveCase LEGAL_CASES[] = {
    {"a pinned knight", "4k3/4r3/8/8/8/8/4N3/4K3 w - -", "e2c3", 0, false},
    {"a pinned rook along the pin", "4k3/4r3/8/8/8/8/4R3/4K3 w - -", "e2e5", 0, true},
    {"a pinned rook off the pin", "4k3/4r3/8/8/8/8/4R3/4K3 w - -", "e2d2", 0, false},
    {"en passant opening the rank", "8/8/8/K2pP2r/8/8/8/7k w - d6", "e5d6", MOVE_EN_PASSANT, false},
    {"en passant with the rank closed", "8/8/8/3pP3/8/8/8/K6k w - d6", "e5d6", MOVE_EN_PASSANT,
     true},
    {"en passant by a pawn pinned on a diagonal", "8/1k6/8/8/3Pp3/8/8/K6B b - d3", "e4d3",
     MOVE_EN_PASSANT, false},
    {"en passant removing the pawn that shields the king", "8/8/8/2k5/3Pp3/8/8/4K1B1 b - d3",
     "e4d3", MOVE_EN_PASSANT, false},
    {"black en passant", "8/8/8/8/3Pp3/8/8/K6k b - d3", "e4d3", MOVE_EN_PASSANT, true},
};

TEST_F(MoveTestsTest, PinFilter) {
  for (const MoveCase& c : LEGAL_CASES) {
    set_up(c.fen);
    const Move m = mv(c.move, c.flags);
    const bool got = white() ? move_is_legal<WHITE>(m) : move_is_legal<BLACK>(m);
    EXPECT_EQ(got, c.expected) << c.what << ": " << c.fen << " " << c.move;
  }
}

// The full test of a move from outside the search's lists: the pin filter and the king's safety
// after the move, which the pin filter leaves to the generators.
const MoveCase FULL_LEGALITY_CASES[] = {
    {"a pawn move that ignores the check", "4k3/8/8/8/8/8/4P3/r3K3 w - -", "e2e3", 0, false},
    {"the king steps out of the check", "4k3/8/8/8/8/8/4P3/r3K3 w - -", "e1f2", 0, true},
    {"the king steps back along the checking rank", "4k3/8/8/8/8/8/8/r3K3 w - -", "e1f1", 0, false},
    {"a rook interposes", "4k3/8/8/8/8/8/1R6/r3K3 w - -", "b2b1", 0, true},
    {"a rook takes the checker", "4k3/8/8/8/8/8/R7/r3K3 w - -", "a2a1", 0, true},
    {"a pinned knight", "4k3/4r3/8/8/8/8/4N3/4K3 w - -", "e2c3", 0, false},
    {"a move that is not pseudo-legal", "4k3/8/8/8/8/8/4P3/4K3 w - -", "e2e5", 0, false},
    {"an ordinary move", "4k3/8/8/8/8/8/4P3/4K3 w - -", "e2e4", 0, true},
    {"black ignores the check", "4k2R/4p3/8/8/8/8/8/4K3 b - -", "e7e6", 0, false},
    {"black king steps back along the rank", "4k2R/4p3/8/8/8/8/8/4K3 b - -", "e8d8", 0, false},
    {"black king steps off the rank", "4k2R/4p3/8/8/8/8/8/4K3 b - -", "e8d7", 0, true},
};

// A true result means that the move has already been played, not merely that it could be. The test
// therefore undoes accepted moves, and then puts the same demands on both outcomes.
TEST_F(MoveTestsTest, FullLegalityMakesOnlyLegalMoves) {
  for (const MoveCase& c : FULL_LEGALITY_CASES) {
    set_up(c.fen);
    // Taken after set_up and before the attempt, so it is the reference both for a refused move
    // and for one made and taken back.
    const Board before = board;
    const Move m = mv(c.move, c.flags);
    const bool made = white() ? make_move_if_legal<WHITE>(m) : make_move_if_legal<BLACK>(m);
    EXPECT_EQ(made, c.expected) << c.what << ": " << c.fen << " " << c.move;
    if (made) {
      // The root position lives in record 0, and a move made from it uses record 1, which also
      // remembers the move.
      EXPECT_EQ(current_state, &state_stack[1]) << c.what;
      EXPECT_EQ(current_state->last_move, m) << c.what;
      unmake_move_any(m);
    }
    EXPECT_EQ(current_state, &state_stack[0]) << c.what;
    // Compares the whole struct byte by byte, so a single field left changed by a refusal or by an
    // incomplete undo fails the row.
    EXPECT_EQ(std::memcmp(&board, &before, sizeof(Board)), 0) << c.what;
  }
}

struct ThreatCase {
  const char* what;
  const char* fen;
  const char* move;
  // The enemy move to be answered, from the opponent's point of view; nullptr becomes MOVE_NONE,
  // for which the expected answer is false.
  const char* threat;
  bool expected;
};

// Mostly one threat, bishop c5 takes knight e3, met by moving the knight, newly defending it,
// blocking on d4 or clearing the line of a rook behind. The defence has to be new: a rook already
// on h3 gains nothing by going to g3. Defending helps only against an attacker that is not
// cheaper, so the same h2h3 answers the bishop but not the pawn on d4.
const ThreatCase THREAT_CASES[] = {
    {"no threat", "4k3/8/8/2b5/8/4N3/8/4K3 w - -", "e3g4", nullptr, false},
    {"the threatened knight steps away", "4k3/8/8/2b5/8/4N3/8/4K3 w - -", "e3g4", "c5e3", true},
    {"the king defends it", "4k3/8/8/2b5/8/4N3/8/4K3 w - -", "e1f2", "c5e3", true},
    {"a king step that does not", "4k3/8/8/2b5/8/4N3/8/4K3 w - -", "e1d1", "c5e3", false},
    {"a rook comes to defend", "4k3/8/8/2b5/8/4N3/7R/4K3 w - -", "h2h3", "c5e3", true},
    {"a rook move that does not", "4k3/8/8/2b5/8/4N3/7R/4K3 w - -", "h2h4", "c5e3", false},
    {"a rook that already defends it changes nothing", "4k3/8/8/2b5/8/4N2R/8/4K3 w - -", "h3g3",
     "c5e3", false},
    {"a cheaper threat is not deterred by a defender", "4k3/8/8/8/3p4/4N3/7R/4K3 w - -", "h2h3",
     "d4e3", false},
    {"but stepping away answers it", "4k3/8/8/8/3p4/4N3/7R/4K3 w - -", "e3g4", "d4e3", true},
    {"interposing a defended knight", "4k3/8/8/2b5/8/1NP1N3/8/4K3 w - -", "b3d4", "c5e3", true},
    {"the bishop leaves the rook's rank", "4k3/8/8/2b5/8/R1B1N3/8/4K3 w - -", "c3b2", "c5e3", true},
    {"no rook behind it", "4k3/8/8/2b5/8/2B1N3/8/4K3 w - -", "c3b2", "c5e3", false},
};

TEST_F(MoveTestsTest, ThreatAnswers) {
  for (const ThreatCase& c : THREAT_CASES) {
    set_up(c.fen);
    const Move m = mv(c.move);
    const Move threat = c.threat ? mv(c.threat) : MOVE_NONE;
    // The instance is fixed to WHITE because every row has White to move; a row for Black would
    // need the choice by side that the other tests make.
    EXPECT_EQ(move_answers_threat<WHITE>(m, threat), c.expected) << c.what << ": " << c.fen;
  }
}

TEST_F(MoveTestsTest, PassedPawnPushExtension) {
  set_up("4k3/8/1P6/8/8/8/8/4K3 w - -");
  // With the second argument at 10 the third decides between 2 and 1; at 16 the result is 0 even
  // with the third set, while the Black case below still extends at 15.
  EXPECT_EQ(passed_pawn_push_extension<WHITE>(mv("b6b7"), 10, 1), 2);
  EXPECT_EQ(passed_pawn_push_extension<WHITE>(mv("b6b7"), 10, 0), 1);
  EXPECT_EQ(passed_pawn_push_extension<WHITE>(mv("b6b7"), 16, 1), 0);
  set_up("4k3/8/8/1P6/8/8/8/4K3 w - -");
  EXPECT_EQ(passed_pawn_push_extension<WHITE>(mv("b5b6"), 10, 1), 0);  // fifth rank
  // Ranks count from the pawn's own side: Black's step from b3 to b2 corresponds to White's from
  // b6 to b7.
  set_up("4k3/8/8/8/8/1p6/8/4K3 b - -");
  EXPECT_EQ(passed_pawn_push_extension<BLACK>(mv("b3b2"), 15, 0), 1);
  // The black pawn on c7 is ahead of b6 on a neighbouring file. It would no longer be ahead of a
  // pawn on b7, so the expected 0 requires the pawn to be judged from the square it leaves.
  set_up("4k3/2p5/1P6/8/8/8/8/4K3 w - -");
  EXPECT_EQ(passed_pawn_push_extension<WHITE>(mv("b6b7"), 10, 1), 0);  // not passed
}

struct HistoryCase {
  // Two counters in one word: cuts in the high byte, tries in the low byte. A reward adds to both,
  // a penalty to the tries alone.
  u16 entry;
  int depth;
  bool reward;
  u16 expected;
};

// The limit of 192 tries follows from the byte size: 191 plus the largest step of 64 is 255, which
// still fits, while 192 plus 64 would carry into the cuts. Halving has to treat the bytes apart:
// shifting 0x41c1 as one word gives 0x20e0, with a bit of the cuts fallen into the tries, whereas
// the expected path is 0x2060 and then 0x20a0 after the penalty.
const HistoryCase HISTORY_CASES[] = {
    {0x0001, 16, true, 0x4041},   // inc (16 / 2)^2 = 64
    {0x0001, 5, true, 0x0405},    // inc (5 / 2)^2 = 4
    {0x0001, 1, true, 0x0001},    // inc 0
    {0x0001, 40, true, 0x4041},   // inc capped at 64
    {0x00bf, 16, true, 0x40ff},   // 191 tries: no halving yet
    {0x40c0, 16, true, 0x60a0},   // 192 tries: halve to 0x2060 first
    {0x40c0, 16, false, 0x20a0},  // the penalty halves the same way, adds tries only
    {0x41c1, 16, false, 0x20a0},  // halving keeps the bytes apart
    {0x0203, 6, false, 0x020c},   // inc 9 to the tries
};

TEST_F(MoveTestsTest, HistoryArithmetic) {
  for (const HistoryCase& c : HISTORY_CASES) {
    u16 entry = c.entry;
    if (c.reward)
      history_reward(entry, c.depth);
    else
      history_penalty(entry, c.depth);
    EXPECT_EQ(entry, c.expected) << std::hex << c.entry << " depth " << std::dec << c.depth;
  }
  // The ratio is cuts times 256 divided by tries, rounded down: 64 cuts in 65 tries give 16384 /
  // 65 = 252. It reaches 256 when the two are equal. The tries are the divisor, so an entry must
  // not have a zero low byte.
  EXPECT_EQ(history_ratio(0x4041), 0x4000 / 0x41);
  EXPECT_EQ(history_ratio(0x0001), 0);
  EXPECT_EQ(history_ratio(0xffff), 256);

  // Long runs of rewards and penalties keep 1 <= tries <= 255 and cuts <= tries.
  u16 entry = 1;
  // Two rewards follow each penalty, with depths running from 2 to 31, so the steps range from 1
  // up to the cap of 64 and the entry is halved many times.
  for (int i = 0; i < 2000; ++i) {
    if (i % 3)
      history_reward(entry, 2 + i % 30);
    else
      history_penalty(entry, 2 + i % 30);
    ASSERT_GE(entry & 0xff, 1);
    // This bound is what keeps the ratio at 256 or below. ASSERT ends the test at the first break,
    // since later steps would start from an entry that is already out of range.
    ASSERT_LE(entry >> 8, entry & 0xff) << i;
  }
}

TEST_F(MoveTestsTest, KillersAndCounterMoves) {
  // Used as a scratch record: only its killer slots matter here, so no position is set up.
  StateRecord* st = &state_stack[1];
  st->killers[0] = st->killers[1] = 0;
  update_killers(st, 100);
  // Storing the move already in the first slot must change nothing; otherwise both slots would
  // hold the same killer and the older one would be lost.
  update_killers(st, 100);
  EXPECT_EQ(st->killers[0], 100);
  EXPECT_EQ(st->killers[1], 0);
  update_killers(st, 200);
  EXPECT_EQ(st->killers[0], 200);
  EXPECT_EQ(st->killers[1], 100);

  // The tables are global and other tests may have written to them, so the values expected below
  // need a fresh start.
  reset_ordering_tables();
  update_counter_move(WHITE_KNIGHT, sq("f3"), 300);
  update_counter_move(WHITE_KNIGHT, sq("f3"), 300);
  update_counter_move(WHITE_KNIGHT, sq("f3"), 400);
  // The newest move takes slot 0 and the one it displaces goes to slot 1, as with the killers, but
  // here the pair belongs to a piece and a square.
  EXPECT_EQ(counter_move_table[WHITE_KNIGHT][sq("f3")][0], 400);
  EXPECT_EQ(counter_move_table[WHITE_KNIGHT][sq("f3")][1], 300);
  // An entry that no update has touched starts with one try rather than zero, which keeps the
  // division in history_ratio defined.
  EXPECT_EQ(history_table[BLACK_KING][63], kRevision29 ? 0x0101 : 1);  // 2.9: one cut in one try
}

}  // namespace
