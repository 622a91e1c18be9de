// The staged picker: the order of its stages, the tests on killers and counter moves, that
// every generated move comes out exactly once, and the special entry stages.
#include "search/move_picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board/build_config.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"
#include "control/position_command.h"
#include "eval/evaluate.h"
#include "search/move_tests.h"
#include "search/ordering_tables.h"
#include "tools/perft_walk.h"

namespace {

constexpr int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }
Move mv(const char* text, u32 flags = 0) { return make_move_code(sq(text), sq(text + 2), flags); }

std::string text_of(Move m) {
  char text[8];
  move_to_text(m, text);
  return text;
}

class MovePickerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_tables(); }
  void SetUp() override {
    if constexpr (kRevision29) GTEST_SKIP() << "2.8 beta picker (2.9 alpha: single_process_test)";
    reset_ordering_tables();
  }

  // Sets up the position and starts the picker at `stage` with the given stored moves.
  static StateRecord* start(const char* fen, int stage, Move killer0 = 0, Move killer1 = 0,
                            Move counter0 = 0, Move counter1 = 0) {
    EXPECT_TRUE(set_position_fen(fen)) << fen;
    evaluate_position();
    StateRecord* st = current_state;
    st->pick_stage = u8(stage);
    st->pick_flags = 0;
    st->killers[0] = killer0;
    st->killers[1] = killer1;
    st->counter_moves[0] = counter0;
    st->counter_moves[1] = counter1;
    return st;
  }

  // Every move the picker hands out, with the stage it left behind after each.
  static std::vector<std::pair<Move, int>> drain() {
    std::vector<std::pair<Move, int>> out;
    for (int guard = 0; guard < 300; ++guard) {
      const Move m = next_move_any();
      if (!m) break;
      out.push_back({m, current_state->pick_stage});
    }
    return out;
  }

  // The generators' full list for a node not in check: captures of every enemy unit, quiets.
  static std::vector<Move> all_generated() {
    static MoveListEntry list[MOVE_LIST_SIZE];
    current_state->capture_targets = board.piece_bitboards[current_state->side_to_move ^ 1];
    MoveListEntry* end = generate_captures<WHITE>(list, list + MOVE_LIST_SIZE - 1);
    generate_quiets<WHITE>(end, list + MOVE_LIST_SIZE - 1);
    std::vector<Move> moves;
    for (MoveListEntry* e = list; *e; ++e) moves.push_back(entry_move(*e));
    std::sort(moves.begin(), moves.end());
    return moves;
  }
};

// A good capture (Nxb5), a losing one (Qxd6, the c7 pawn defends), and quiet moves.
constexpr const char* ORDER_FEN = "4k3/2p5/3p4/1p6/8/2N5/8/3QK3 w - -";

TEST_F(MovePickerTest, StagesInOrder) {
  // killers[1] is a capture and counter_moves[0] a killer: neither comes out early.
  StateRecord* st = start(ORDER_FEN, PICK_CAPTURES, mv("e1f2"), mv("c3b5"), mv("e1f2"), mv("d1d2"));
  const std::vector<std::pair<Move, int>> picked = drain();
  ASSERT_GE(picked.size(), 5u);
  EXPECT_EQ(text_of(picked[0].first), "c3b5");
  EXPECT_EQ(picked[0].second, PICK_GOOD_CAPTURES);
  EXPECT_EQ(text_of(picked[1].first), "e1f2");
  EXPECT_EQ(picked[1].second, PICK_KILLER_2);
  EXPECT_EQ(text_of(picked[2].first), "d1d2");
  EXPECT_EQ(picked[2].second, PICK_QUIETS_INIT);
  EXPECT_EQ(text_of(picked.back().first), "d1d6");
  EXPECT_EQ(picked.back().second, PICK_BAD_CAPTURES);
  for (std::size_t i = 3; i + 1 < picked.size(); ++i)
    EXPECT_EQ(picked[i].second, PICK_QUIETS) << text_of(picked[i].first);

  // Each generated move exactly once.
  std::vector<Move> handed;
  for (const auto& p : picked) handed.push_back(p.first);
  std::sort(handed.begin(), handed.end());
  EXPECT_EQ(handed, all_generated());

  // Exhausted: 0 again and again, the stage stays.
  EXPECT_EQ(next_move_any(), MOVE_NONE);
  EXPECT_EQ(next_move_any(), MOVE_NONE);
  EXPECT_EQ(st->pick_stage, PICK_BAD_CAPTURES);
}

TEST_F(MovePickerTest, LosingCapturesArePartitionedToTheFront) {
  // Three captures lose (queen takes defended pawns), two do not.
  StateRecord* st = start("4k3/2p1p3/1p1p3R/Bp6/P7/2N5/8/3QK3 w - -", PICK_CAPTURES);
  ASSERT_NE(next_move<WHITE>(), MOVE_NONE);
  const ListPosition bad_end = st->bad_captures_end;
  int listed = 0;
  for (ListPosition i = 0; st->move_list[i]; ++i, ++listed)
    EXPECT_EQ(see_passes<WHITE>(entry_move(st->move_list[i]), 0), i >= bad_end)
        << text_of(entry_move(st->move_list[i]));
  EXPECT_EQ(bad_end, 3u);
  EXPECT_EQ(listed, 5);
}

TEST_F(MovePickerTest, StoredMovesNeedToBeQuietAndPlayable) {
  // No captures at all: straight to the killers. An en-passant-kind killer, an unplayable
  // counter move and a counter move equal to a killer are passed over, and the killer comes out
  // once although the quiet stage generates it again.
  start("4k3/8/8/8/8/8/8/R3K3 w - -", PICK_CAPTURES, mv("a1a5"), mv("e1d2", MOVE_EN_PASSANT),
        mv("a1b2"), mv("a1a5"));
  const std::vector<std::pair<Move, int>> picked = drain();
  ASSERT_GE(picked.size(), 2u);
  EXPECT_EQ(text_of(picked[0].first), "a1a5");
  EXPECT_EQ(picked[0].second, PICK_KILLER_2);
  EXPECT_EQ(picked[1].second, PICK_QUIETS);
  EXPECT_EQ(std::count_if(picked.begin(), picked.end(),
                          [](const auto& p) { return p.first == mv("a1a5"); }),
            1);
  std::vector<Move> handed;
  for (const auto& p : picked) handed.push_back(p.first);
  std::sort(handed.begin(), handed.end());
  EXPECT_EQ(handed, all_generated());
}

TEST_F(MovePickerTest, UnsortedQuietsFollowTheList) {
  start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", PICK_CAPTURES);
  history_table[WHITE_KNIGHT][sq("f3")] = 0x4041;  // would sort first
  EXPECT_EQ(text_of(next_move<WHITE>()), "g1f3");
  current_state->pick_flags = PICK_FLAG_UNSORTED;
  // The rest in list order; picking g1f3 swapped a2a4 into its old slot.
  std::vector<std::string> rest;
  for (Move m; (m = next_move<WHITE>());) rest.push_back(text_of(m));
  ASSERT_EQ(rest.size(), 19u);
  EXPECT_EQ(rest[0], "a2a3");
  EXPECT_EQ(rest[17], "a2a4");
  EXPECT_EQ(rest[18], "g1h3");
}

TEST_F(MovePickerTest, EvasionsAreScoredAndAllHandedOut) {
  // Rook check on the e-file; the killer king step sorts above the other king steps.
  start("4r2k/8/8/8/8/8/3P4/4K1N1 w - -", PICK_EVASIONS_INIT, mv("e1f2"));
  const std::vector<std::pair<Move, int>> picked = drain();
  ASSERT_FALSE(picked.empty());
  EXPECT_EQ(text_of(picked[0].first), "e1f2");
  std::vector<std::string> texts;
  for (const auto& p : picked) {
    texts.push_back(text_of(p.first));
    EXPECT_EQ(p.second, PICK_EVASIONS);
  }
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"e1d1", "e1f1", "e1f2", "g1e2"}));
  EXPECT_EQ(current_state->capture_targets, ~u64(0));
}

TEST_F(MovePickerTest, TargetCapturesThenQuietChecks) {
  StateRecord* st = start("4k3/8/3p4/8/4N3/8/8/K3R3 w - -", PICK_TARGETS);
  st->capture_targets = 0;  // the caller's narrowed targets
  const std::vector<std::pair<Move, int>> picked = drain();
  ASSERT_EQ(picked.size(), 8u);                 // the knight's discovered checks
  EXPECT_EQ(text_of(picked[0].first), "e4d6");  // the one that also takes a pawn
  for (const auto& p : picked) EXPECT_EQ(p.second, PICK_QUIET_CHECKS);
  EXPECT_EQ(next_move<WHITE>(), MOVE_NONE);
  EXPECT_EQ(st->pick_stage, PICK_QUIET_CHECKS);
}

// Along random playouts: the picker hands out exactly the generated moves, once each, whatever
// the stored killers and counter moves are; and is_pseudo_legal accepts exactly the moves the
// generators make (every promotion piece counted) in positions not in check.
TEST_F(MovePickerTest, AgreesWithTheGeneratorsAlongPlayouts) {
  static const char* const STARTS[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
  };
  std::mt19937 random(7);
  int positions = 0;
  for (const char* start : STARTS) {
    ASSERT_TRUE(set_position_fen(start));
    Move played[40];
    int ply = 0;
    for (; ply < 40; ++ply) {
      Move legal[PERFT_MOVES_MAX];
      const int n = perft_legal_moves_any(legal);  // evaluates the node
      if (n == 0) break;
      StateRecord* st = current_state;
      const int us = st->side_to_move;
      const u64 them = board.piece_bitboards[us ^ 1];
      const bool in_check =
          (st->attacks[us ^ 1] & board.piece_bitboards[piece_of(WHITE_KING, us)]) != 0;

      // The full generated set, with every promotion piece.
      static MoveListEntry list[MOVE_LIST_SIZE];
      MoveListEntry* const last = list + MOVE_LIST_SIZE - 1;
      std::vector<Move> generated;
      st->capture_targets = in_check ? ~u64(0) : them;
      if (in_check)
        us == WHITE ? generate_evasions<WHITE>(list, last) : generate_evasions<BLACK>(list, last);
      else if (us == WHITE)
        generate_quiets<WHITE>(generate_captures<WHITE>(list, last), last);
      else
        generate_quiets<BLACK>(generate_captures<BLACK>(list, last), last);
      for (MoveListEntry* e = list; *e; ++e) generated.push_back(entry_move(*e));
      std::sort(generated.begin(), generated.end());

      // Stored moves: legal ones, captures, and random words.
      auto stored = [&]() -> Move {
        switch (random() % 3) {
          case 0:
            return legal[random() % unsigned(n)];
          case 1:
            return Move(random());
          default:
            return MOVE_NONE;
        }
      };
      st->pick_stage = in_check ? PICK_EVASIONS_INIT : PICK_CAPTURES;
      st->pick_flags = 0;
      // As their updates keep them, the two killers differ unless both are empty, and so do
      // the two counter moves.
      st->killers[0] = st->killers[1] = 0;
      update_killers(st, stored());
      update_killers(st, stored());
      st->counter_moves[0] = stored();
      st->counter_moves[1] = stored();
      if (st->counter_moves[1] == st->counter_moves[0]) st->counter_moves[1] = 0;
      std::vector<Move> handed;
      for (Move m; handed.size() < 300 && (m = next_move_any());) handed.push_back(m);
      std::sort(handed.begin(), handed.end());
      EXPECT_EQ(handed, generated) << "ply " << ply << " from " << start;

      if (!in_check) {
        std::vector<Move> expanded;
        for (Move m : generated) {
          if ((m & 0xf000) == MOVE_PROMOTION_KNIGHT) continue;
          expanded.push_back(m);
          if ((m & 0xf000) == MOVE_PROMOTION_QUEEN) {
            const Move plain = m & 0x0fff;
            expanded.push_back(plain | MOVE_PROMOTION_ROOK);
            expanded.push_back(plain | (is_dark_square(move_to(m)) ? MOVE_PROMOTION_DARK_BISHOP
                                                                   : MOVE_PROMOTION_LIGHT_BISHOP));
            expanded.push_back(plain | MOVE_PROMOTION_KNIGHT);
          }
        }
        std::sort(expanded.begin(), expanded.end());
        std::vector<Move> accepted;
        for (u32 code = 0; code < 0x10000; ++code)
          if (us == WHITE ? is_pseudo_legal<WHITE>(code) : is_pseudo_legal<BLACK>(code))
            accepted.push_back(Move(code));
        EXPECT_EQ(accepted, expanded) << "ply " << ply << " from " << start;
      }
      ++positions;
      played[ply] = legal[random() % unsigned(n)];
      make_move_any(played[ply]);
    }
    while (ply > 0) unmake_move_any(played[--ply]);
  }
  EXPECT_GT(positions, 60);
}

}  // namespace
