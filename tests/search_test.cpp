// The tree and quiescence searches called directly: exact mate scores, the draw rules, the
// position left as it was found, and node counts that repeat (after a new game, and between the
// two population-count variants of the evaluation).
#include "search/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "board/build_config.h"
#include "board/make_move.h"
#include "board/position.h"
#include "board/tables.h"
#include "control/new_game.h"
#include "control/process_state.h"
#include "control/search_control.h"
#include "eval/evaluate.h"
#include "platform/cpu.h"
#include "search/hash.h"
#include "search/move_tests.h"
#include "search/search_internal.h"
#include "search/shared_block.h"

namespace {

constexpr u64 TEST_HASH_ENTRIES = u64(1) << 18;  // 4 MB
constexpr int LAST_RECORD = STATE_STACK_SIZE - 1;
constexpr SearchFlags ROOT_SCOUT_FLAGS = FLAG_PROBE_HASH | FLAG_CHECK_DRAWS | FLAG_EVALUATE;

// What must be as before after every search: the board, the position fields of the current
// record, which record is current, and the key history.
struct PositionState {
  Board board_copy;
  StateRecord* state;
  u64 key, pawn_key;
  i32 material_index, pst_score;
  u8 side, castling, ep, fifty, captured;
  u16 last_move;
  i32 key_index;
  std::vector<u64> keys;

  static PositionState capture() {
    PositionState s;
    s.board_copy = board;
    s.state = current_state;
    s.key = current_state->key;
    s.pawn_key = current_state->pawn_key;
    s.material_index = current_state->material_index;
    s.pst_score = current_state->pst_score;
    s.side = current_state->side_to_move;
    s.castling = current_state->castling;
    s.ep = current_state->ep_square;
    s.fifty = current_state->fifty_counter;
    s.captured = current_state->captured;
    s.last_move = current_state->last_move;
    s.key_index = key_history_index;
    s.keys.assign(key_history, key_history + key_history_index + 1);
    return s;
  }

  void expect_unchanged() const {
    EXPECT_EQ(std::memcmp(&board_copy, &board, sizeof(Board)), 0) << "board changed";
    ASSERT_EQ(state, current_state) << "current record moved";
    EXPECT_EQ(key, current_state->key);
    EXPECT_EQ(pawn_key, current_state->pawn_key);
    EXPECT_EQ(material_index, current_state->material_index);
    EXPECT_EQ(pst_score, current_state->pst_score);
    EXPECT_EQ(side, current_state->side_to_move);
    EXPECT_EQ(castling, current_state->castling);
    EXPECT_EQ(ep, current_state->ep_square);
    EXPECT_EQ(fifty, current_state->fifty_counter);
    EXPECT_EQ(captured, current_state->captured);
    EXPECT_EQ(last_move, current_state->last_move);
    ASSERT_EQ(key_index, key_history_index);
    EXPECT_TRUE(std::equal(keys.begin(), keys.end(), key_history)) << "key history changed";
  }
};

class SearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    detect_cpu_features();
    init_tables();
    main_storage = new std::vector<HashEntry>(TEST_HASH_ENTRIES);
    pv_storage = new std::vector<PvHashEntry>(PV_HASH_ENTRIES);
    block = new SharedBlock{};
  }
  static void TearDownTestSuite() {
    delete main_storage;
    delete pv_storage;
    delete block;
  }

  void SetUp() override {
    saved_table = hash_table;
    saved_pv_table = pv_hash_table;
    saved_entries = hash_entries;
    saved_mask = hash_mask;
    if constexpr (!kRevision29) saved_block = shared_block;  // no shared block in 2.9 alpha
    saved_process_count = process_count;
    saved_popcnt = cpu_has_popcnt;
    hash_table = main_storage->data();
    pv_hash_table = pv_storage->data();
    hash_entries = TEST_HASH_ENTRIES;
    hash_mask = TEST_HASH_ENTRIES - 4;
    if constexpr (!kRevision29) shared_block = block;
    process_count = 1;
    process_index = 0;
    fresh_game();
  }

  void TearDown() override {
    hash_table = saved_table;
    pv_hash_table = saved_pv_table;
    hash_entries = saved_entries;
    hash_mask = saved_mask;
    if constexpr (!kRevision29) shared_block = saved_block;
    process_count = saved_process_count;
    cpu_has_popcnt = saved_popcnt;
    input_polling = 1;
  }

  // A new game with cleared tables, and the polls kept quiet (no input read, no output).
  static void fresh_game() {
    new_game(1);
    input_polling = 0;
    info_output = 0;
    nodes = nodes_synced = nodes_at_poll = 0;
  }

  static void setup(const std::string& fen) {
    const char* reason = nullptr;
    ASSERT_TRUE(set_position_fen(fen.c_str(), &reason)) << fen << ": " << (reason ? reason : "");
  }

  // The driver's way of searching the root: full-window PV searches at depths 2, 4, ... up to
  // `depth`, each leaving the position as it found it. Returns the last score.
  static int deepen(int depth) {
    int score = 0;
    for (int d = 2; d <= depth; d += 2) {
      const PositionState before = PositionState::capture();
      score = current_state->side_to_move == WHITE
                  ? search_pv<WHITE>(-MATE_SCORE, MATE_SCORE, d, 0)
                  : search_pv<BLACK>(-MATE_SCORE, MATE_SCORE, d, 0);
      before.expect_unchanged();
    }
    return score;
  }

  static int scout(int beta, int depth, SearchFlags flags = ROOT_SCOUT_FLAGS) {
    return current_state->side_to_move == WHITE ? search_scout<WHITE>(beta, depth, flags)
                                                : search_scout<BLACK>(beta, depth, flags);
  }

  static inline std::vector<HashEntry>* main_storage = nullptr;
  static inline std::vector<PvHashEntry>* pv_storage = nullptr;
  static inline SharedBlock* block = nullptr;

 private:
  HashEntry* saved_table;
  PvHashEntry* saved_pv_table;
  u64 saved_entries, saved_mask;
  SharedBlock* saved_block;
  int saved_process_count;
  bool saved_popcnt;
};

// Mate distances confirmed by an exhaustive search over the legal moves: the mating side gets
// MATE_SCORE minus the plies to the mate.
struct MateCase {
  const char* fen;
  int moves;
};
constexpr MateCase MATES[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},      // back rank
    {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2},              // a waiting king move first
    {"K7/8/2k5/8/8/8/8/7r b - - 0 1", 2},              // the same for Black
    {"k7/8/8/3K4/8/8/8/7R w - - 0 1", 3},              // king and rook against king
    {"6k1/5p1p/6p1/8/8/8/1Q3PPP/1R4K1 w - - 0 1", 3},  // queen sacrifice on the back rank
};

TEST_F(SearchTest, PvSearchFindsTheExactMateScore) {
  for (const MateCase& c : MATES) {
    SCOPED_TRACE(c.fen);
    fresh_game();
    setup(c.fen);
    EXPECT_EQ(deepen(12), MATE_SCORE - (2 * c.moves - 1));
  }
}

// Far below beta and at depth 19 or less the zero-window search tries only captures and checks
// (its futility mode), so mates with quiet moves need depth 20 at every node that plays one: 24
// here.
TEST_F(SearchTest, ZeroWindowSearchReachesTheMateBoundExactly) {
  for (const MateCase& c : MATES) {
    SCOPED_TRACE(c.fen);
    fresh_game();
    setup(c.fen);
    const int mate = MATE_SCORE - (2 * c.moves - 1);
    const PositionState before = PositionState::capture();
    EXPECT_GE(scout(mate, 24), mate);
    before.expect_unchanged();
    EXPECT_LT(scout(mate + 1, 24), mate + 1) << "no shorter mate exists";
    before.expect_unchanged();
  }
}

TEST_F(SearchTest, StalemateScoresZeroAndIsStoredAtDepth127) {
  setup("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(deepen(8), 0);
  const HashEntry* e = hash_find(current_state->key);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->lower_depth, 127);
  EXPECT_EQ(e->upper_depth, 127);
  EXPECT_EQ(e->lower, 0);
  EXPECT_EQ(e->upper, 0);
  fresh_game();
  setup("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(scout(1, 20), 0);
  EXPECT_EQ(scout(0, 20), 0);
}

TEST_F(SearchTest, FiftyMoveRuleScoresZeroEvenWithAMateOnTheBoard) {
  setup("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  current_state->fifty_counter = 100;
  EXPECT_EQ(deepen(6), 0);
  EXPECT_EQ(scout(1, 6), 0);
  EXPECT_EQ(scout(-5, 6), 0);
  // One ply earlier the mate still counts.
  fresh_game();
  setup("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  current_state->fifty_counter = 90;
  EXPECT_EQ(deepen(6), MATE_SCORE - 1);
}

// Plays moves from the current position the way the search reaches its nodes.
void play(std::initializer_list<const char*> moves) {
  for (const char* text : moves) {
    const int from = (text[0] - 'a') + 8 * (text[1] - '1');
    const int to = (text[2] - 'a') + 8 * (text[3] - '1');
    evaluate_position();
    make_move_any(make_move_code(from, to));
  }
}

TEST_F(SearchTest, RepetitionScoresZeroInEverySearch) {
  // White is a queen up, so only the rule can make the score 0.
  setup("4k3/8/8/8/8/8/8/3QK1Nn w - - 0 1");
  play({"g1f3", "h1g3", "f3g1", "g3h1"});
  ASSERT_EQ(current_state->fifty_counter, 4);
  const PositionState before = PositionState::capture();
  EXPECT_EQ(search_pv<WHITE>(-100, 100, 8, 0), 0);
  EXPECT_EQ(search_scout<WHITE>(1, 8, ROOT_SCOUT_FLAGS), 0);
  EXPECT_EQ(search_scout<WHITE>(-200, 8, ROOT_SCOUT_FLAGS), 0);
  EXPECT_EQ(search_quiescence<WHITE>(-100, 100, 1, ROOT_SCOUT_FLAGS), 0);
  before.expect_unchanged();
  // Without the draw flag the same node is searched and the queen counts.
  EXPECT_GT(search_scout<WHITE>(300, 8, FLAG_PROBE_HASH | FLAG_EVALUATE), 300);
  before.expect_unchanged();
}

TEST_F(SearchTest, SearchesOfOrdinaryPositionsLeaveThePositionAsFound) {
  const char* fens[] = {
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",  // en passant
      "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1",                               // in check
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    fresh_game();
    setup(fen);
    deepen(10);  // checks the position after each depth
    const PositionState before = PositionState::capture();
    for (int beta : {-200, 0, 50, 300}) scout(beta, 10);
    before.expect_unchanged();
  }
}

TEST_F(SearchTest, NodesAtTheEndOfTheStackMakeNoMove) {
  // White to move can win the queen, so searches above the evaluation want to make moves.
  setup("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1");
  evaluate_position();
  const int eval = current_state->eval;
  // From ply 126 without the draw flag, with beta next to the evaluation: the deepening finds the
  // capture, so the null move is tried, and its child on the last record may pass too. That node
  // must return its evaluation instead of writing a record past the stack.
  state_stack[126] = state_stack[0];
  current_state = &state_stack[126];
  const PositionState before = PositionState::capture();
  search_scout<WHITE>(eval - 2, 12, FLAG_PROBE_HASH);
  before.expect_unchanged();
  // A quiescence node on the last record returns its evaluation, whatever the window.
  state_stack[LAST_RECORD] = state_stack[0];
  current_state = &state_stack[LAST_RECORD];
  EXPECT_EQ(search_quiescence<WHITE>(eval + 100, eval + 200, 1, FLAG_PROBE_HASH), eval);
  EXPECT_EQ(search_scout<WHITE>(eval + 100, 6, FLAG_PROBE_HASH), eval);
  current_state = &state_stack[0];
}

TEST_F(SearchTest, SameSearchAfterANewGameCountsTheSameNodes) {
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  u64 counts[2];
  int scores[2];
  for (int run = 0; run < 2; ++run) {
    fresh_game();
    setup(fen);
    scores[run] = deepen(18);
    counts[run] = nodes;
  }
  EXPECT_GT(counts[0], 1000u);
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_EQ(scores[0], scores[1]);
}

TEST_F(SearchTest, BothPopcountVariantsCountTheSameNodes) {
  if (!cpu_has_popcnt) GTEST_SKIP() << "no POPCNT instruction on this processor";
  const char* fen = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
  u64 counts[2];
  for (int hw = 0; hw < 2; ++hw) {
    cpu_has_popcnt = hw != 0;
    fresh_game();
    setup(fen);
    deepen(18);
    counts[hw] = nodes;
  }
  EXPECT_GT(counts[0], 1000u);
  EXPECT_EQ(counts[0], counts[1]);
}

TEST_F(SearchTest, QuiescenceStandsPatAndResolvesCaptures) {
  // A hanging queen: the side to move takes it, the quiescence score shows the win.
  setup("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1");
  const PositionState before = PositionState::capture();
  const int v = search_quiescence<WHITE>(-MATE_SCORE, MATE_SCORE, 1, ROOT_SCOUT_FLAGS);
  before.expect_unchanged();
  evaluate_position();
  EXPECT_GT(v, current_state->eval + 500);
  // Stand pat: a window below the evaluation returns eval + 3 at once.
  setup("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
  evaluate_position();
  const int eval = current_state->eval;
  EXPECT_EQ(search_quiescence<WHITE>(eval - 100, eval - 50, 1, ROOT_SCOUT_FLAGS), eval + 3);
}

TEST_F(SearchTest, QuiescenceInCheckWithoutEvasionIsMated) {
  // Mated at the root of the quiescence search: ply 0 - MATE_SCORE.
  setup("R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1");
  EXPECT_EQ(search_quiescence<BLACK>(-MATE_SCORE, MATE_SCORE, 1, ROOT_SCOUT_FLAGS), -MATE_SCORE);
}

// The searches test the picker's stages by the names of kStages, whose numbers differ between
// the revisions: each name must be the stage the picker reports while it hands out such a move.
struct PickedMove {
  Move move;
  int stage;
  bool capture, check;
};

std::vector<PickedMove> pick_all_from(int stage, u64 capture_targets) {
  evaluate_position();
  StateRecord* const st = current_state;
  start_move_picker(st, u8(stage));
  load_counter_moves(st);
  st->capture_targets = capture_targets;
  std::vector<PickedMove> picked;
  while (const Move m = next_move<WHITE>())
    picked.push_back(
        {m, st->pick_stage, board.squares[move_to(m)] != EMPTY, move_gives_check<WHITE>(m)});
  return picked;
}

TEST_F(SearchTest, StageNamesOfTheSearchesAreTheStagesThePickerReports) {
  // exd5 wins a pawn, Qxd5 loses the queen to cxd5; Qh5 and Rh8 are quiet checks.
  setup("4k3/8/2p5/3p4/4P3/8/8/3QK2R w K - 0 1");
  const u64 black_units = board.piece_bitboards[BLACK];

  int quiets = 0, bad_captures = 0;
  for (const PickedMove& p : pick_all_from(kStages.start, 0)) {
    SCOPED_TRACE(p.move);
    if (!p.capture) {
      EXPECT_EQ(p.stage, kStages.quiets) << "no killers or counter moves in a new game";
      ++quiets;
    } else if (!see_passes<WHITE>(p.move, 0)) {
      EXPECT_EQ(p.stage, kStages.bad_captures);
      ++bad_captures;
    } else {
      EXPECT_NE(p.stage, kStages.bad_captures);
    }
  }
  EXPECT_GT(quiets, 10);
  EXPECT_EQ(bad_captures, 1);

  int captures = 0, checks = 0;
  for (const PickedMove& p : pick_all_from(kStages.tactical_start, black_units)) {
    SCOPED_TRACE(p.move);
    if (p.capture) {
      EXPECT_EQ(p.stage, kStages.tactical_captures);
      ++captures;
    } else {
      EXPECT_TRUE(p.check) << "only quiet checks follow the captures";
      EXPECT_EQ(p.stage, kStages.quiet_checks);
      ++checks;
    }
  }
  EXPECT_EQ(captures, 2) << "the losing capture too";
  EXPECT_GE(checks, 2);

  // In check by the rook on e2: the king's moves, among them Kxe2, Kd1 and Kf1.
  setup("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
  constexpr int E1 = 4, D1 = 3, F1 = 5, E2 = 12;
  std::vector<Move> evasions;
  for (const PickedMove& p : pick_all_from(kStages.evasion_start, ~u64(0))) {
    EXPECT_EQ(move_from(p.move), E1) << p.move;
    evasions.push_back(p.move);
  }
  for (const int to : {E2, D1, F1})
    EXPECT_NE(std::find(evasions.begin(), evasions.end(), make_move_code(E1, to)), evasions.end())
        << "to " << to;
}

}  // namespace
