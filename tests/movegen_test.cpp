// The generators' exact lists: which moves, in which order, with which ordering scores, for
// small positions where each entry can be checked by hand; and the bound on every write.
// (Completeness over whole trees is the perft tests' job.)
#include "board/build_config.h"
#include "board/movegen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/position.h"
#include "board/tables.h"
#include "control/position_command.h"
#include "eval/evaluate.h"
#include "search/ordering_tables.h"

namespace {

enum Generator { CAPTURES, QUIET_CHECKS, QUIETS, GAIN_QUIETS, EVASIONS };

constexpr u64 ALL = ~u64(0);
// As a bitboard the value 1 is a1 alone, so a real target set of just a1 cannot be asked for
// through set_up.
constexpr u64 ENEMY_UNITS = 1;  // marker: the enemy's units as targets

class MovegenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_tables(); }
  // History and gain values written by one test would otherwise show up in the scores of the next,
  // and the lists that expect 0 would depend on the order of the tests.
  void SetUp() override { reset_ordering_tables(); }

  // Sets up the position, evaluates it and sets the capture targets.
  static void set_up(const char* fen, u64 targets = ENEMY_UNITS) {
    // A failed ASSERT returns from set_up only. The calling test goes on with whatever position is
    // there, so its later failures may be mere consequences of this one.
    ASSERT_TRUE(set_position_fen(fen)) << fen;
    evaluate_position();
    const int them = current_state->side_to_move ^ 1;
    // Written last, so that the wanted targets are what the generator sees. With 0 no enemy unit
    // counts as a target; with ALL every square does.
    current_state->capture_targets = targets == ENEMY_UNITS ? board.piece_bitboards[them] : targets;
  }

  // The generators take the side as a template argument, so the side to move is turned into one of
  // two instantiations here. `last` is the final entry that may be written, not one past it: the
  // terminating 0 may land there. The result points at that terminator.
  static MoveListEntry* run(Generator g, MoveListEntry* list, MoveListEntry* last) {
    const bool white = current_state->side_to_move == WHITE;
    switch (g) {
      case CAPTURES:
        return white ? generate_captures<WHITE>(list, last) : generate_captures<BLACK>(list, last);
      case QUIET_CHECKS:
        return white ? generate_quiet_checks<WHITE>(list, last)
                     : generate_quiet_checks<BLACK>(list, last);
      case QUIETS:
        return white ? generate_quiets<WHITE>(list, last) : generate_quiets<BLACK>(list, last);
      case GAIN_QUIETS:
        return white ? generate_gain_quiets<WHITE>(list, last)
                     : generate_gain_quiets<BLACK>(list, last);
      case EVASIONS:
        return white ? generate_evasions<WHITE>(list, last) : generate_evasions<BLACK>(list, last);
    }
    return list;
  }

  // The list as "move:score" words, score = the entry's upper 16 bits in hex.
  static std::string listed(Generator g) {
    MoveListEntry* list = current_state->move_list;
    MoveListEntry* end = run(g, list, move_list_last());
    // The 0 entry ends the list for readers that have no end pointer, so it is checked on every
    // listing.
    EXPECT_EQ(*end, 0u);
    std::string text;
    for (MoveListEntry* e = list; e != end; ++e) {
      char move[8], score[16];
      move_to_text(entry_move(*e), move);
      // The shift leaves at most four hex digits. The low half is the move itself, which
      // entry_move extracts.
      std::snprintf(score, sizeof score, ":%x", *e >> 16);
      if (!text.empty()) text += ' ';
      text += move;
      text += score;
    }
    return text;
  }

  // Generates the list afresh and returns the full move code of the first entry with this text.
  // The text hides the kind bits, so callers compare the code to see them. MOVE_NONE means the
  // generator did not produce the move.
  static Move find(Generator g, const char* text) {
    MoveListEntry* end = run(g, current_state->move_list, move_list_last());
    for (MoveListEntry* e = current_state->move_list; e != end; ++e) {
      char move[8];
      move_to_text(entry_move(*e), move);
      if (std::string(move) == text) return entry_move(*e);
    }
    return MOVE_NONE;
  }
};

struct ListCase {
  const char* what;
  const char* fen;
  Generator generator;
  u64 targets;
  const char* expected;
};

// Numbers squares from a1 = 0 along the ranks to h8 = 63; e4 gives 3 * 8 + 4 = 28. The name must
// be a valid lower-case square, as nothing is checked.
constexpr int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

// Each expected string pins moves, order and scores at once, so reordering a generator's loops
// breaks it even if the set of moves stays the same. Scores are hex sums: a king step is 700,
// taking a pawn adds 800 (e4d5:f00) and taking a rook 1800 (g1f2:1f00). Likewise the promotion
// b7a8q is 2100 + 1800 = 3900, and the knight check e4d6 is 4000 + 800.
const ListCase LIST_CASES[] = {
    {"start position: pawns by target square, two-square push first, then knights",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", QUIETS, ENEMY_UNITS,
     "a2a4:0 a2a3:0 b2b4:0 b2b3:0 c2c4:0 c2c3:0 d2d4:0 d2d3:0 e2e4:0 e2e3:0 f2f4:0 f2f3:0 "
     "g2g4:0 g2g3:0 h2h4:0 h2h3:0 b1a3:0 b1c3:0 g1f3:0 g1h3:0"},
    {"black mirrors the pushes but still walks squares upwards",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", QUIETS, ENEMY_UNITS,
     "a7a5:0 a7a6:0 b7b5:0 b7b6:0 c7c5:0 c7c6:0 d7d5:0 d7d6:0 e7e5:0 e7e6:0 f7f5:0 f7f6:0 "
     "g7g5:0 g7g6:0 h7h5:0 h7h6:0 b8a6:0 b8c6:0 g8f6:0 g8h6:0"},
    {"promotions: pushes, then captures towards h, then towards a; knights only when checking",
     "r1q5/1P2P3/3k4/8/8/8/8/4K3 w - -", CAPTURES, ENEMY_UNITS,
     "b7b8q:2100 e7e8q:2100 e7e8n:0 b7c8q:2100 b7c8n:2600 b7a8q:3900"},
    {"without reachable targets only en passant and the promotion pushes remain",
     "r1q5/1P2P3/3k4/8/8/8/8/4K3 w - -", CAPTURES, 0, "b7b8q:2100 e7e8q:2100 e7e8n:0"},
    {"black promotes towards the h-file (-7) before the a-file (-9)",
     "4k3/8/8/8/8/8/1p2p3/R1Q1K3 b - -", CAPTURES, ENEMY_UNITS, "b2b1q:2100 b2c1q:2100 b2a1q:3900"},
    {"pawn, king (never onto a defended unit), then knight captures",
     "4k3/8/8/3pb3/4P3/2N5/5r1n/6K1 w - -", CAPTURES, ENEMY_UNITS, "e4d5:e00 g1f2:1f00 c3d5:d00"},
    {"both en-passant captures, even with no targets", "4k3/8/8/4PpP1/8/8/8/4K3 w - f6", CAPTURES,
     0, "e5f6:e00 g5f6:e00"},
    {"discovered checks by the knight; a unit outside the targets adds its capture term",
     "4k3/8/3p4/8/4N3/8/8/K3R3 w - -", QUIET_CHECKS, 0,
     "e4d2:4000 e4f2:4000 e4c3:4000 e4g3:4000 e4c5:4000 e4g5:4000 e4d6:4800 e4f6:4000"},
    {"a quiet check never lands on a target", "4k3/8/3p4/8/4N3/8/8/K3R3 w - -", QUIET_CHECKS,
     ENEMY_UNITS, "e4d2:4000 e4f2:4000 e4c3:4000 e4g3:4000 e4c5:4000 e4g5:4000 e4f6:4000"},
    {"pawn checks: the capture, then the single push", "8/8/8/4k3/3n4/4PP2/3P4/4K3 w - -",
     QUIET_CHECKS, 0, "e3d4:1600 f3f4:0"},
    {"bishops of the king's square colour only, then rooks, then queens",
     "4k3/8/8/8/8/8/8/1BBQK2R w - -", QUIET_CHECKS, ENEMY_UNITS,
     "b1g6:400 h1h8:300 d1e2:200 d1a4:200 d1h5:200 d1d7:200 d1d8:200"},
    {"no king step along the rook's line, away from it either", "4r2k/8/8/8/4K3/8/8/8 w - -",
     EVASIONS, ALL, "e4d3:700 e4f3:700 e4d4:700 e4f4:700 e4d5:700 e4f5:700"},
    {"double check: king moves only", "4r2k/8/8/8/8/5n2/6B1/4K3 w - -", EVASIONS, ALL,
     "e1d1:700 e1f1:700 e1f2:700"},
    {"en passant of the checking pawn first, then the king (taking the pawn too)",
     "7k/8/8/2PpP3/4K3/8/8/8 w - d6", EVASIONS, ALL,
     "c5d6:e00 e5d6:e00 e4d3:700 e4e3:700 e4f3:700 e4d4:700 e4f4:700 e4d5:f00 e4f5:700"},
    {"with enemy units as targets only the interposing promotion remains",
     "r6K/3P4/8/8/8/8/2R5/4k3 w - -", EVASIONS, ENEMY_UNITS, "d7d8q:2100"},
    {"with all targets: king, promotion push, piece interposition", "r6K/3P4/8/8/8/8/2R5/4k3 w - -",
     EVASIONS, ALL, "h8g7:700 h8h7:700 d7d8q:2100 c2c8:300"},
    {"a knight check: king moves and the capture of the knight", "4k3/8/8/8/8/3n4/8/R3KB2 w - -",
     EVASIONS, ALL, "e1d1:700 e1d2:700 e1e2:700 f1d3:1400"},
    {"a checker on the last rank falls to the capturing promotion whatever the targets",
     "6b1/5P1K/8/8/8/8/8/k7 w - -", EVASIONS, 0, "f7g8q:3100"},
};

TEST_F(MovegenTest, ExactLists) {
  // The scores in the table hold for one revision only, so the whole test is skipped in a build of
  // the other.
  if constexpr (kRevision29) GTEST_SKIP() << "2.8 beta scores (2.9 alpha: single_process_test)";
  for (const ListCase& c : LIST_CASES) {
    set_up(c.fen, c.targets);
    EXPECT_EQ(listed(c.generator), c.expected) << c.what << "\n  " << c.fen;
  }
}

TEST_F(MovegenTest, MoveKindsOfSpecialEntries) {
  set_up("4k3/8/8/4PpP1/8/8/8/4K3 w - f6", 0);
  // The text "e5f6" looks like an ordinary pawn move; only the kind bits in the code tell
  // make_move that the captured pawn stands on f5.
  EXPECT_EQ(find(CAPTURES, "e5f6"), make_move_code(sq("e5"), sq("f6"), MOVE_EN_PASSANT));
  set_up("r1q5/1P2P3/3k4/8/8/8/8/4K3 w - -");
  // A capturing promotion carries the same kind as a promoting push; the code does not say that a
  // unit is taken.
  EXPECT_EQ(find(CAPTURES, "b7a8q"), make_move_code(sq("b7"), sq("a8"), MOVE_PROMOTION_QUEEN));
  EXPECT_EQ(find(CAPTURES, "e7e8n"), make_move_code(sq("e7"), sq("e8"), MOVE_PROMOTION_KNIGHT));
  set_up("r3k2r/8/8/8/8/8/8/R3K2R b KQkq -");
  // Castling is coded as the king's move: with e8 = 60 and g8 = 62, 0x1000 + (60 << 6) + 62 =
  // 0x1f3e. For c8 = 58 the last term gives 0x1f3a.
  EXPECT_EQ(find(QUIETS, "e8g8"), Move(0x1f3e));
  EXPECT_EQ(find(QUIETS, "e8c8"), Move(0x1f3a));
}

TEST_F(MovegenTest, CastlingNeedsAnUnattackedKingPath) {
  // f1 attacked by the bishop: no O-O. b1 attacked by the rook: O-O-O still allowed.
  set_up("1r2k3/8/b7/8/8/8/8/R3K2R w KQ -");
  EXPECT_EQ(find(QUIETS, "e1g1"), MOVE_NONE);
  // On this side the king crosses d1 and lands on c1; b1 is passed by the rook alone, so an attack
  // there does not matter. With e1 = 4 and c1 = 2 the code is 0x1000 + (4 << 6) + 2.
  EXPECT_EQ(find(QUIETS, "e1c1"), Move(0x1102));
  // d1 attacked: no O-O-O; nothing attacked on the short side: O-O.
  set_up("3rk3/8/8/8/8/8/8/R3K2R w KQ -");
  EXPECT_EQ(find(QUIETS, "e1c1"), MOVE_NONE);
  EXPECT_EQ(find(QUIETS, "e1g1"), Move(0x1106));
}

TEST_F(MovegenTest, QuietScoresComeFromHistory) {
  set_up("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  // The low byte is the divisor and must be masked off before dividing: the whole entry, 772,
  // would give 193 (c1) instead of the expected 192 (c0).
  history_table[WHITE_KNIGHT][sq("f3")] = u16((3 << 8) | 4);  // 768 / 4 = 192
  EXPECT_NE(listed(QUIETS).find("g1f3:c0"), std::string::npos);
}

TEST_F(MovegenTest, GainQuietsKeepToTheThreshold) {
  set_up("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  // The index is from * 64 + to, here 6 * 64 + 21 = 405 for g1f3. The score is 0x4000 plus the
  // gain, so -100 becomes 3f9c and 30 becomes 401e; the offset keeps negative gains in order when
  // scores are compared as unsigned numbers.
  gain_table[WHITE_KNIGHT][(sq("g1") << 6) | sq("f3")] = -100;
  gain_table[WHITE_PAWN][(sq("e2") << 6) | sq("e4")] = 30;
  // Below the smallest gain written above, so no move is held back and even the negative one must
  // be listed.
  current_state->gain_threshold = -200;
  const std::string all = listed(GAIN_QUIETS);
  EXPECT_NE(all.find("g1f3:3f9c"), std::string::npos) << all;
  EXPECT_NE(all.find("e2e4:401e"), std::string::npos) << all;
  EXPECT_NE(all.find("a2a3:4000"), std::string::npos) << all;
  // Moves without an entry have gain 0 and now fall short, as does g1f3 with -100; only the 30 of
  // e2e4 is enough.
  current_state->gain_threshold = 1;
  EXPECT_EQ(listed(GAIN_QUIETS), "e2e4:401e");
  // One more than the best gain, so the list must be empty, with the terminator as its first
  // entry.
  current_state->gain_threshold = 31;
  EXPECT_EQ(listed(GAIN_QUIETS), "");
}

TEST_F(MovegenTest, SeventhRankPawnsGetNoQuietMove) {
  // e8 is free, so the push is possible, but it is a promotion and comes from the captures
  // generator; listing it here too would give the move twice. The king on a1 cannot reach e7, so
  // the text "e7" could only come from the pawn.
  set_up("8/4P2k/8/8/8/8/8/K7 w - -");
  EXPECT_EQ(listed(QUIETS).find("e7"), std::string::npos);
  // The lowest 16-bit value, so the pawn's absence cannot be put down to the threshold.
  current_state->gain_threshold = -32768;
  EXPECT_EQ(listed(GAIN_QUIETS).find("e7"), std::string::npos);
}

// Every generator stops at its bound: the entry at `last` ends the list and nothing after it
// is touched, however many moves the position has.
TEST_F(MovegenTest, WritesStopAtTheBound) {
  struct BoundCase {
    const char* fen;
    Generator generator;
    u64 targets;
  };
  const BoundCase cases[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", QUIETS, ENEMY_UNITS},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", GAIN_QUIETS,
       ENEMY_UNITS},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", CAPTURES, ALL},
      {"4k3/8/3p4/8/4N3/8/8/K3R3 w - -", QUIET_CHECKS, 0},
      {"r6K/3P4/8/8/8/8/2R5/4k3 w - -", EVASIONS, ALL},
  };
  for (const BoundCase& c : cases) {
    // `room` is the number of moves that fit before the terminator. Each position must have at
    // least three moves, or the list would end before the bound and the check on `end` would fail;
    // the evasion case, with four, is the tightest.
    for (int room = 0; room < 4; ++room) {
      set_up(c.fen, c.targets);
      current_state->gain_threshold = -32768;
      // At most entry 3 may be written, which leaves at least four entries behind the bound to
      // reveal an overrun.
      MoveListEntry buffer[8];
      for (MoveListEntry& e : buffer) e = 0xdeadbeef;
      MoveListEntry* end = run(c.generator, buffer, buffer + room);
      EXPECT_EQ(end, buffer + room) << c.fen << " room " << room;
      // With room 0 the generator must still write the terminator, at the very first entry.
      EXPECT_EQ(buffer[room], 0u);
      // A 0 among the moves would end the list early for a reader that stops at the terminator.
      for (int i = 0; i < room; ++i) EXPECT_NE(buffer[i], 0u);
      for (int i = room + 1; i < 8; ++i) EXPECT_EQ(buffer[i], 0xdeadbeefu) << c.fen;
    }
  }
}

}  // namespace
