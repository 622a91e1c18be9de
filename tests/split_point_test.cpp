// The split-point operations inside one process: what a snapshot carries to a child and back to
// the owner, and whom releasing a split point stops. The process's own (private) block stands
// in for the shared one.
#include "board/build_config.h"
#if MORV_REVISION_29
// The single-process revision has no split points: nothing here exists in its builds.
#include <gtest/gtest.h>
TEST(SplitPointOps, OnlyInTheMultiProcessRevision) {
  GTEST_SKIP() << "2.9 alpha runs as one process";
}
#else
#include "search/split_point.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/position.h"
#include "search/hash.h"

namespace {

class SplitPointOps : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_index = process_index;
    saved_state = current_state;
    saved_date = hash_date;
    process_index = 0;
    std::memset(&process_slot(0), 0, sizeof(ProcessSlot));
    for (int s = 0; s < MAX_PROCESSES; ++s) process_slot(s).messages = 0;
  }
  void TearDown() override {
    process_index = saved_index;
    current_state = saved_state;
    hash_date = saved_date;
  }

  // A position at `ply` with `keys` entries of history before it, all distinguishable.
  static void make_position(int ply, int history) {
    current_state = &state_stack[ply];
    current_state->key = 0xabcdef0012345678ull + u64(ply);
    current_state->side_to_move = BLACK;
    for (int i = 0; i <= history; ++i) key_history[i] = 1000 + u64(i);
    key_history_index = history;
    for (int r = 0; r < STATE_STACK_SIZE; ++r) {
      state_stack[r].killers[0] = u16(r + 1);
      state_stack[r].killers[1] = u16(r + 501);
    }
    board.squares[12] = WHITE_PAWN;
    board.piece_bitboards[WHITE_PAWN] = square_bit(12);
  }

  int saved_index = 0;
  StateRecord* saved_state = nullptr;
  u16 saved_date = 0;
};

TEST_F(SplitPointOps, ChildTakesTheLastKeysTheKillersAndTheDate) {
  make_position(30, 300);
  hash_date = 77;
  PositionSnapshot snapshot;
  save_position_snapshot(&snapshot);
  EXPECT_EQ(snapshot.key_count, 127);
  EXPECT_EQ(snapshot.keys[127], 1300u);  // ends with the node's own entry
  EXPECT_EQ(snapshot.killers[0][0], 32);
  EXPECT_EQ(snapshot.killers[15][1], 547);

  // A child: another board, history and a later date of its own.
  process_index = 2;
  std::memset(&board, 0, sizeof board);
  std::memset(key_history, 0, sizeof key_history);
  key_history_index = 5;
  hash_date = 90;
  for (int r = 31; r <= 46; ++r) state_stack[r].killers[0] = 0;
  load_position_snapshot(&snapshot, 30);
  EXPECT_EQ(current_state, &state_stack[30]);
  EXPECT_EQ(current_state->key, 0xabcdef0012345678ull + 30);
  EXPECT_EQ(board.squares[12], WHITE_PAWN);
  EXPECT_EQ(key_history_index, 127);
  EXPECT_EQ(key_history[0], 1173u);
  EXPECT_EQ(key_history[127], 1300u);
  EXPECT_EQ(hash_date, 77);  // the snapshot's date, even when lower (a new game lowers it)
  EXPECT_EQ(state_stack[31].killers[0], 32);
  EXPECT_EQ(state_stack[46].killers[0], 47);
}

TEST_F(SplitPointOps, OwnerKeepsItsOwnHistoryAndIndex) {
  make_position(12, 300);
  PositionSnapshot snapshot;
  save_position_snapshot(&snapshot);
  key_history_index = 320;  // deeper in the search
  key_history[20] = 42;     // a history entry the snapshot does not hold
  load_position_snapshot(&snapshot, 12);
  EXPECT_EQ(key_history_index, 300);  // not 127: repetition tests reach back past the snapshot
  EXPECT_EQ(key_history[20], 42u);
  EXPECT_EQ(key_history[300], 1300u);
}

TEST_F(SplitPointOps, KillersStopAtTheLastPly) {
  make_position(120, 10);
  PositionSnapshot snapshot;
  save_position_snapshot(&snapshot);
  EXPECT_EQ(snapshot.killers[5][0], 127);  // record 126
  EXPECT_EQ(snapshot.killers[6][0], 0);    // beyond it: nothing
  state_stack[127].killers[0] = 999;
  load_position_snapshot(&snapshot, 120);
  EXPECT_EQ(state_stack[127].killers[0], 999);  // never written
}

TEST_F(SplitPointOps, ReleaseStopsOnlyOtherWorkersOfListedUnfinishedMoves) {
  make_position(20, 30);
  SplitPoint* sp = open_split_point(0, 49, 50, 12, 0);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(add_split_move(sp, u32(100 + i), 10, 10, 7, 0));
  const struct {
    int worker;
    u8 flags;
  } entries[] = {{3, SPLIT_MOVE_TAKEN},                      // working: stopped
                 {4, SPLIT_MOVE_TAKEN | SPLIT_MOVE_RESULT},  // reported: left alone
                 {0, SPLIT_MOVE_TAKEN},                      // the owner itself
                 {5, 0},                                     // untaken
                 {6, SPLIT_MOVE_TAKEN}};                     // working: stopped
  for (int i = 0; i < 5; ++i) {
    sp->moves[i].worker = u8(entries[i].worker);
    sp->moves[i].flags = entries[i].flags;
  }
  // Behind the list: stale entries are never read.
  sp->moves[5] = SplitMove{0, 1, 0, 0, 0, 0, 7, SPLIT_MOVE_TAKEN};
  sp->active = 1;
  process_slot(0).split_mask[0] = u64(1) << 20;
  release_split_point(sp, 0);
  EXPECT_EQ(sp->active, 0);
  EXPECT_EQ(sp->spin_lock, 0);
  EXPECT_EQ(process_slot(0).split_mask[0], 0u);
  for (int s = 0; s < 8; ++s)
    EXPECT_EQ(process_slot(s).messages, (s == 3 || s == 6) ? MSG_STOP : 0u) << "slot " << s;
}

TEST_F(SplitPointOps, ReleaseFromAPlyLeavesShallowerSplitPoints) {
  make_position(5, 10);
  for (int ply : {3, 8, 40, 70}) {
    process_slot(0).split_points[ply].active = 1;
    process_slot(0).split_mask[ply >> 6] |= u64(1) << (ply & 63);
  }
  release_split_points_from(8);
  EXPECT_EQ(process_slot(0).split_mask[0], u64(1) << 3);
  EXPECT_EQ(process_slot(0).split_mask[1], 0u);
  EXPECT_EQ(process_slot(0).split_points[3].active, 1);
  EXPECT_EQ(process_slot(0).split_points[40].active, 0);
  EXPECT_EQ(process_slot(0).split_points[70].active, 0);
}

TEST_F(SplitPointOps, OnlyTheMainProcessOfAGroupSplits) {
  const int saved_count = process_count;
  process_count = 4;
  EXPECT_TRUE(is_split_candidate(10));
  EXPECT_FALSE(is_split_candidate(9));
  process_index = 1;
  EXPECT_FALSE(is_split_candidate(20));
  process_index = 0;
  process_count = 1;
  EXPECT_FALSE(is_split_candidate(20));
  process_count = saved_count;
}

}  // namespace
#endif  // MORV_REVISION_29
