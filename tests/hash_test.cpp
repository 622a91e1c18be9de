// Stores and probes of the main hash and the PV hash on a small private table: the merge of
// bounds, the move kept or replaced, the replacement choice, dates and saturation. Also where the
// real tables start in memory.
#include "search/hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "board/build_config.h"
#include "board/make_move.h"
#include "board/position.h"
#include "board/tables.h"
#include "control/hash_memory.h"
#include "eval/material.h"
#include "platform/process_memory.h"

namespace {

constexpr u64 TEST_ENTRIES = 64;

// Key of bucket b (an entry index, multiple of 4) with lock `lock`.
constexpr u64 key_of(u64 bucket, u32 lock) { return (bucket << 32) | lock; }

class HashTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pv_storage = new std::vector<PvHashEntry>(PV_HASH_ENTRIES); }
  static void TearDownTestSuite() {
    delete pv_storage;
    pv_storage = nullptr;
  }

  void SetUp() override {
    saved_table = hash_table;
    saved_pv_table = pv_hash_table;
    saved_entries = hash_entries;
    saved_mask = hash_mask;
    saved_date = hash_date;
    saved_state = current_state;
    saved_record = state_stack[0];
    for (auto& e : table) e = HashEntry{};
    std::fill(pv_storage->begin(), pv_storage->end(), PvHashEntry{});
    hash_table = table;
    pv_hash_table = pv_storage->data();
    hash_entries = TEST_ENTRIES;
    hash_mask = TEST_ENTRIES - 4;
    hash_date = 5;
    current_state = &state_stack[0];
  }

  void TearDown() override {
    hash_table = saved_table;
    pv_hash_table = saved_pv_table;
    hash_entries = saved_entries;
    hash_mask = saved_mask;
    hash_date = saved_date;
    state_stack[0] = saved_record;
    current_state = saved_state;
  }

  void at(u64 key) { current_state->key = key; }

  static inline std::vector<PvHashEntry>* pv_storage = nullptr;
  HashEntry table[TEST_ENTRIES];

 private:
  HashEntry* saved_table;
  PvHashEntry* saved_pv_table;
  u64 saved_entries, saved_mask;
  u16 saved_date;
  StateRecord* saved_state;
  StateRecord saved_record;
};

HashEntry entry(u32 lock, u16 date, u16 move, i16 lower, u8 lower_depth, i16 upper,
                u8 upper_depth) {
  HashEntry e{};
  e.lock = lock;
  e.date = date;
  e.move = move;
  e.lower = lower;
  e.lower_depth = lower_depth;
  e.upper = upper;
  e.upper_depth = upper_depth;
  return e;
}

void expect_entry(const HashEntry& e, const HashEntry& want, const char* what) {
  EXPECT_EQ(e.lock, want.lock) << what;
  EXPECT_EQ(e.date, want.date) << what;
  EXPECT_EQ(e.move, want.move) << what;
  EXPECT_EQ(e.lower, want.lower) << what;
  EXPECT_EQ(e.lower_depth, want.lower_depth) << what;
  EXPECT_EQ(e.upper, want.upper) << what;
  EXPECT_EQ(e.upper_depth, want.upper_depth) << what;
  EXPECT_EQ(e.reserved, 0) << what;
}

TEST_F(HashTest, LayoutAndAddressing) {
  EXPECT_EQ(sizeof(HashEntry), 16u);
  EXPECT_EQ(sizeof(PvHashEntry), 24u);
  // The high half of the key picks the bucket (masked), the low half is the lock.
  EXPECT_EQ(hash_bucket(key_of(8, 77)), &table[8]);
  EXPECT_EQ(hash_bucket(key_of(8 + TEST_ENTRIES, 77)), &table[8]);
  EXPECT_EQ(hash_bucket(key_of(11, 77)), &table[8]);
  EXPECT_EQ(pv_hash_bucket(key_of(0x123456789ull, 1)), &(*pv_storage)[0x56788]);
  // A key whose lock is 0 finds a cleared entry as its own: no bounds, no move.
  HashEntry* e = hash_find(key_of(4, 0));
  ASSERT_EQ(e, &table[4]);
  EXPECT_EQ(e->lower_depth, 0);
  EXPECT_EQ(e->upper_depth, 0);
  EXPECT_EQ(e->move, 0);
}

TEST_F(HashTest, NewEntriesTakeOverWholly) {
  table[0] = entry(99, 1, 0x123, 7, 3, 9, 4);
  table[0].reserved = 0xbeef;
  table[1] = entry(98, 2, 0, 0, 1, 0, 1);
  table[2] = entry(97, 2, 0, 0, 1, 0, 1);
  table[3] = entry(96, 2, 0, 0, 1, 0, 1);
  at(key_of(0, 1234));
  hash_store_upper(-50, 6);
  expect_entry(table[0], entry(1234, 5, 0, 0, 0, -50, 6), "upper store on a miss");

  at(key_of(16, 55));
  hash_store_lower(0x2d3, 80, 9);
  expect_entry(table[16], entry(55, 5, 0x2d3, 80, 9, 0, 0), "lower store on a miss");
}

TEST_F(HashTest, UpperStoreMerge) {
  struct Case {
    const char* what;
    HashEntry before;
    int score, depth;
    HashEntry after;
  };
  const Case cases[] = {
      {"shallower upper store: only the date", entry(7, 1, 0x41, 10, 5, 50, 8), 20, 7,
       entry(7, 5, 0x41, 10, 5, 50, 8)},
      {"as deep and not lower: only the date", entry(7, 1, 0x41, 10, 5, 50, 8), 50, 8,
       entry(7, 5, 0x41, 10, 5, 50, 8)},
      {"as deep and lower: replaces", entry(7, 1, 0x41, 10, 5, 50, 8), 49, 8,
       entry(7, 5, 0x41, 10, 5, 49, 8)},
      {"deeper and higher: replaces", entry(7, 1, 0x41, 10, 5, 50, 8), 70, 9,
       entry(7, 5, 0x41, 10, 5, 70, 9)},
      {"below a lower bound at least as deep: only the date", entry(7, 1, 0x41, 30, 9, 50, 4), 20,
       9, entry(7, 5, 0x41, 30, 9, 50, 4)},
      {"below a shallower lower bound: lower drops with its depth", entry(7, 1, 0x41, 30, 6, 50, 4),
       20, 9, entry(7, 5, 0x41, 20, 6, 20, 9)},
      {"fills an empty upper bound", entry(7, 1, 0x41, -5, 3, 0, 0), 12, 1,
       entry(7, 5, 0x41, -5, 3, 12, 1)},
  };
  for (const Case& c : cases) {
    table[20] = c.before;
    at(key_of(20, 7));
    hash_store_upper(c.score, c.depth);
    expect_entry(table[20], c.after, c.what);
  }
}

TEST_F(HashTest, LowerStoreMerge) {
  struct Case {
    const char* what;
    HashEntry before;
    u32 move;
    int score, depth;
    HashEntry after;
  };
  const Case cases[] = {
      {"deeper: move and bound replaced", entry(9, 1, 0x111, 10, 5, 90, 8), 0x222, 20, 6,
       entry(9, 5, 0x222, 20, 6, 90, 8)},
      {"as deep and higher: replaced", entry(9, 1, 0x111, 10, 5, 90, 8), 0x222, 11, 5,
       entry(9, 5, 0x222, 11, 5, 90, 8)},
      {"winning store with move 0 keeps the move", entry(9, 1, 0x111, 10, 5, 90, 8), 0, 20, 6,
       entry(9, 5, 0x111, 20, 6, 90, 8)},
      {"losing store keeps a stored move", entry(9, 1, 0x111, 10, 5, 90, 8), 0x222, 10, 5,
       entry(9, 5, 0x111, 10, 5, 90, 8)},
      {"losing store fills in a missing move", entry(9, 1, 0, 10, 7, 90, 8), 0x222, 40, 3,
       entry(9, 5, 0x222, 10, 7, 90, 8)},
      {"above an upper bound at least as deep: move and date only",
       entry(9, 1, 0x111, 10, 5, 30, 8), 0x222, 40, 8, entry(9, 5, 0x222, 10, 5, 30, 8)},
      {"above a shallower upper bound: upper rises with its depth",
       entry(9, 1, 0x111, 10, 5, 30, 4), 0x222, 40, 8, entry(9, 5, 0x222, 40, 8, 40, 4)},
  };
  for (const Case& c : cases) {
    table[24] = c.before;
    at(key_of(24, 9));
    hash_store_lower(c.move, c.score, c.depth);
    expect_entry(table[24], c.after, c.what);
  }
}

TEST_F(HashTest, ReplacementChoice) {
  struct Case {
    const char* what;
    HashEntry bucket[4];
    int taken;
  };
  const Case cases[] = {
      {"smallest depth + 8 x date",
       {entry(1, 3, 0, 0, 9, 0, 0), entry(2, 3, 0, 0, 0, 0, 4), entry(3, 2, 0, 0, 5, 0, 5),
        entry(4, 3, 0, 0, 2, 0, 6)},
       2},
      {"the deeper of the two bounds counts",
       {entry(1, 1, 0, 0, 1, 0, 12), entry(2, 1, 0, 0, 11, 0, 0), entry(3, 1, 0, 0, 0, 0, 11),
        entry(4, 1, 0, 0, 13, 0, 13)},
       1},
      {"an old generation counts 8 plies shallower",
       {entry(1, 4, 0, 0, 0, 0, 0), entry(2, 3, 0, 0, 7, 0, 0), entry(3, 4, 0, 0, 5, 0, 0),
        entry(4, 3, 0, 0, 9, 0, 0)},
       1},
      {"equal values: the first in bucket order",
       {entry(1, 2, 0, 0, 4, 0, 0), entry(2, 2, 0, 0, 3, 0, 0), entry(3, 1, 0, 0, 11, 0, 0),
        entry(4, 2, 0, 0, 3, 0, 3)},
       1},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) table[32 + i] = c.bucket[i];
    at(key_of(32, 500));
    hash_store_lower(0x1c, 3, 2);
    for (int i = 0; i < 4; ++i) {
      if (i == c.taken)
        EXPECT_EQ(table[32 + i].lock, 500u) << c.what;
      else
        EXPECT_EQ(table[32 + i].lock, c.bucket[i].lock) << c.what << " entry " << i;
    }
  }
}

TEST_F(HashTest, ProbeBound) {
  struct Case {
    const char* what;
    HashEntry before;
    int bound, depth;
    int result;
    u32 move;
    int score;
  };
  const Case cases[] = {
      {"upper bound below the bound decides first, move untouched", entry(3, 1, 0x55, 40, 9, 20, 9),
       30, 9, 1, 0xffff, 20},
      {"lower bound at the bound decides with its move", entry(3, 1, 0x55, 30, 9, 90, 9), 30, 9, 1,
       0x55, 30},
      {"lower bound decides even with move 0", entry(3, 1, 0, 35, 9, 90, 0), 30, 4, 1, 0, 35},
      {"too shallow bounds decide nothing", entry(3, 1, 0x55, 40, 3, 20, 3), 30, 4, 0, 0xffff, -1},
      {"bounds on the wrong side decide nothing", entry(3, 1, 0x55, 10, 9, 60, 9), 30, 4, 0, 0xffff,
       -1},
  };
  for (const Case& c : cases) {
    table[40] = c.before;
    at(key_of(40, 3));
    u32 move = 0xffff;
    int score = -1;
    EXPECT_EQ(hash_probe_bound(c.bound, c.depth, &move, &score), c.result) << c.what;
    EXPECT_EQ(move, c.move) << c.what;
    EXPECT_EQ(score, c.score) << c.what;
    EXPECT_EQ(table[40].date, 5) << c.what << ": a hit refreshes the date";
  }
  // A miss writes nothing.
  at(key_of(40, 4));
  u32 move = 0xffff;
  int score = -1;
  EXPECT_EQ(hash_probe_bound(0, 0, &move, &score), 0);
  EXPECT_EQ(table[40].date, 5);
  EXPECT_EQ(table[40].lock, 3u);
}

TEST_F(HashTest, ScoresAndDepthsSaturate) {
  at(key_of(44, 1));
  // A lower bound from far below the window must stay a loss, not wrap to a winning score.
  hash_store_lower(0x77, -40000, 300);
  EXPECT_EQ(table[44].lower, -32768);
  EXPECT_EQ(table[44].lower_depth, 255);
  hash_store_upper(40000, -7);
  EXPECT_EQ(table[44].upper_depth, 0) << "a negative depth is no deeper than none";
  at(key_of(44, 2));
  hash_store_upper(40000, 256);
  EXPECT_EQ(table[45].upper, 32767);
  EXPECT_EQ(table[45].upper_depth, 255);
  // The comparisons use the narrowed values: a second store of the same out-of-range upper
  // bound at the saturated depth changes nothing but the date.
  hash_date = 6;
  hash_store_upper(50000, 999);
  EXPECT_EQ(table[45].upper, 32767);
  EXPECT_EQ(table[45].date, 6);

  at(key_of(48, 3));
  pv_hash_store(0x99, -70000, 1000, 90000, 400, 0);
  const PvHashEntry* p = pv_hash_find(key_of(48, 3));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->score, -32768);
  EXPECT_EQ(p->depth, 255);
  EXPECT_EQ(p->singular_margin, 32767);
  EXPECT_EQ(p->singular_depth, 255);
}

TEST_F(HashTest, PvStore) {
  PvHashEntry* bucket = &(*pv_storage)[0x100];
  const u64 key = key_of(0x100, 42);
  current_state->fifty_counter = 3;
  at(key);
  pv_hash_store(0x3f, 25, 10, -7, 6, 100);
  EXPECT_EQ(bucket[0].lock, 42u);
  EXPECT_EQ(bucket[0].date, 5);
  EXPECT_EQ(bucket[0].move, 0x3f);
  EXPECT_EQ(bucket[0].score, 25);
  EXPECT_EQ(bucket[0].depth, 10);
  EXPECT_EQ(bucket[0].singular_margin, -7);
  EXPECT_EQ(bucket[0].singular_depth, 6);
  EXPECT_EQ(bucket[0].effort, 100);
  EXPECT_EQ(bucket[0].fifty, 3);

  // Shallower: only the date and the effort change.
  hash_date = 7;
  current_state->fifty_counter = 9;
  pv_hash_store(0x40, 99, 9, 1, 2, 5);
  EXPECT_EQ(bucket[0].date, 7);
  EXPECT_EQ(bucket[0].effort, 105);
  EXPECT_EQ(bucket[0].move, 0x3f);
  EXPECT_EQ(bucket[0].score, 25);
  EXPECT_EQ(bucket[0].fifty, 3);
  EXPECT_EQ(bucket[0].singular_depth, 6);

  // As deep, without a singular result: the score, move and fifty change, the singular result
  // stays.
  pv_hash_store(0x41, -12, 10, 33, 0, 1);
  EXPECT_EQ(bucket[0].move, 0x41);
  EXPECT_EQ(bucket[0].score, -12);
  EXPECT_EQ(bucket[0].fifty, 9);
  EXPECT_EQ(bucket[0].singular_margin, -7);
  EXPECT_EQ(bucket[0].singular_depth, 6);
  EXPECT_EQ(bucket[0].effort, 106);

  // Deeper with a singular result replaces it too.
  pv_hash_store(0x42, 8, 12, 44, 8, 0);
  EXPECT_EQ(bucket[0].depth, 12);
  EXPECT_EQ(bucket[0].singular_margin, 44);
  EXPECT_EQ(bucket[0].singular_depth, 8);

  // Replacement: smallest depth + 8 x date, first of equals; the reserved field is not written.
  bucket[1] = PvHashEntry{};
  bucket[1].lock = 1, bucket[1].date = 6, bucket[1].depth = 4;   // 52
  bucket[2].lock = 2, bucket[2].date = 5, bucket[2].depth = 12;  // 52
  bucket[3].lock = 3, bucket[3].date = 6, bucket[3].depth = 3;   // 51
  bucket[3].reserved = 0x1234;
  at(key_of(0x100, 43));
  pv_hash_store(0x50, 1, 2, 0, 0, 0);
  EXPECT_EQ(bucket[3].lock, 43u);
  EXPECT_EQ(bucket[3].reserved, 0x1234);
  bucket[3].depth = 4;  // now 52 as well: the first of the three equal entries goes
  bucket[3].date = 6;
  at(key_of(0x100, 44));
  pv_hash_store(0x51, 1, 2, 0, 0, 0);
  EXPECT_EQ(bucket[1].lock, 44u);
}

TEST_F(HashTest, PvHitCopiesIntoMainHash) {
  PvHashEntry* bucket = &(*pv_storage)[0x200];
  bucket[2].lock = 77;
  bucket[2].date = 1;
  bucket[2].move = 0x1e5;
  bucket[2].score = -33;
  bucket[2].depth = 14;
  at(key_of(0x200, 77));
  PvHashEntry* hit = pv_hash_find(key_of(0x200, 77));
  ASSERT_EQ(hit, &bucket[2]);
  copy_pv_hit_to_hash(hit);
  EXPECT_EQ(bucket[2].date, 5);
  const HashEntry* e = hash_find(key_of(0x200, 77));
  ASSERT_NE(e, nullptr);
  expect_entry(*e, entry(77, 5, 0x1e5, -33, 14, -33, 14), "exact score as both bounds");
}

TEST_F(HashTest, ClearAndRewindDates) {
  table[5] = entry(8, 900, 0x12, 1, 2, 3, 4);
  (*pv_storage)[77].date = 1234;
  (*pv_storage)[77].lock = 6;
  rewind_hash_dates();
  for (const HashEntry& e : table) EXPECT_EQ(e.date, 1);
  EXPECT_EQ(table[5].move, 0x12);
  EXPECT_EQ((*pv_storage)[77].date, 1);
  EXPECT_EQ((*pv_storage)[PV_HASH_ENTRIES - 1].date, 1);
  clear_hash_tables();
  EXPECT_EQ(table[5].lock, 0u);
  EXPECT_EQ(table[5].date, 0);
  EXPECT_EQ((*pv_storage)[77].lock, 0u);
}

}  // namespace

namespace {

// The principal variation read back from the tables of a real position.
class PvReadBack : public HashTest {
 protected:
  static void SetUpTestSuite() {
    HashTest::SetUpTestSuite();
    init_tables();
  }
  void SetUp() override {
    HashTest::SetUp();
    ASSERT_TRUE(set_position_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    hash_date = 5;
  }

  // Stores each move as the lower-bound move of the position it is played in, along the line.
  void store_line(std::initializer_list<Move> line, int depth = 4) {
    for (Move m : line) {
      hash_store_lower(m, 0, depth);
      make_move_any(m);
    }
    for (auto it = std::rbegin(line); it != std::rend(line); ++it) unmake_move_any(*it);
    ASSERT_EQ(current_state, &state_stack[0]);
  }

  std::vector<Move> read_back(int capacity) {
    pv_capacity = capacity;
    pv_length = 0;
    extract_pv_from_hash();
    std::vector<Move> line;
    for (int i = 0; i < PV_ARRAY_SIZE && pv_array[i] != 0; ++i) line.push_back(pv_array[i]);
    return line;
  }
};

constexpr Move E2E4 = make_move_code(12, 28), E7E5 = make_move_code(52, 36),
               G1F3 = make_move_code(6, 21), G8F6 = make_move_code(62, 45),
               F3G1 = make_move_code(21, 6), F6G8 = make_move_code(45, 62),
               D2D4 = make_move_code(11, 27);

TEST_F(PvReadBack, FollowsTheStoredLineAndRestoresThePosition) {
  store_line({E2E4, E7E5, G1F3});
  const u64 key = current_state->key;
  const i32 history = key_history_index;
  const Board before = board;
  hash_date = 9;
  EXPECT_EQ(read_back(64), (std::vector<Move>{E2E4, E7E5, G1F3}));
  EXPECT_EQ(pv_array[3], 0);
  EXPECT_EQ(current_state, &state_stack[0]);
  EXPECT_EQ(current_state->key, key);
  EXPECT_EQ(key_history_index, history);
  EXPECT_EQ(std::memcmp(&board, &before, sizeof(Board)), 0);
  for (const HashEntry& e : table) {
    if (e.lock != 0) {
      // 2.9 alpha refreshes the entries it reads.
      EXPECT_EQ(e.date, kRevision29 ? 9 : 5) << "the read-back writes no dates";
    }
  }
}

TEST_F(PvReadBack, StopsAtTheCapacity) {
  store_line({E2E4, E7E5, G1F3});
  EXPECT_EQ(read_back(2), (std::vector<Move>{E2E4, E7E5}));
  EXPECT_EQ(pv_array[2], 0);
  EXPECT_EQ(read_back(1), (std::vector<Move>{E2E4}));
}

TEST_F(PvReadBack, StopsAfterTheMoveThatRepeats) {
  // Without the repetition stop the knight shuffle would run to the capacity.
  store_line({G1F3, G8F6, F3G1, F6G8});
  EXPECT_EQ(read_back(64), (std::vector<Move>{G1F3, G8F6, F3G1, F6G8}));
  EXPECT_EQ(current_state, &state_stack[0]);
}

TEST_F(PvReadBack, PrefersTheDeeperOfMainAndPvHash) {
  hash_store_lower(E2E4, 0, 6);
  pv_hash_store(D2D4, 0, 6, 0, 0, 0);
  EXPECT_EQ(read_back(1), (std::vector<Move>{E2E4})) << "an equal PV depth does not replace";
  pv_hash_store(D2D4, 0, 7, 0, 0, 0);
  EXPECT_EQ(read_back(1), (std::vector<Move>{D2D4}));
}

TEST_F(PvReadBack, RefusesAMoveThatDoesNotFit) {
  // A colliding entry holding a move that is impossible here: the line ends before it.
  hash_store_lower(make_move_code(12, 44), 0, 5);  // e2-e6
  EXPECT_TRUE(read_back(64).empty());
  EXPECT_EQ(pv_array[0], 0);
  hash_store_lower(make_move_code(60, 52), 0, 6);  // e8-e7: not White's piece
  EXPECT_TRUE(read_back(64).empty());
  EXPECT_EQ(current_state, &state_stack[0]);
}

TEST_F(PvReadBack, RefusesAMoveThatIgnoresACheck) {
  // The rook on a1 checks: e2e3 fits every test but the king's safety, and ends the line unplayed.
  ASSERT_TRUE(set_position_fen("4k3/8/8/8/8/8/4P3/r3K3 w - - 0 1"));
  const Board before = board;
  const i32 history = key_history_index;
  hash_store_lower(make_move_code(12, 20), 0, 5);  // e2-e3
  EXPECT_TRUE(read_back(64).empty());
  EXPECT_EQ(pv_array[0], 0);
  EXPECT_EQ(current_state, &state_stack[0]);
  EXPECT_EQ(key_history_index, history);
  EXPECT_EQ(std::memcmp(&board, &before, sizeof(Board)), 0);
  // A stored evasion stands in the line.
  hash_store_lower(make_move_code(4, 13), 0, 6);  // e1-f2
  EXPECT_EQ(read_back(64), (std::vector<Move>{make_move_code(4, 13)}));
}

// ---------------------------------------------------------------------------------------------
// The memory of the large tables.

bool on_a_line(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

// Every table starts on a 64-byte cache line, so a main-hash bucket (four 16-byte entries) fills
// one line: the process group's mappings are page-aligned, the single process's blocks are taken
// so, the main hash again at every new size.
TEST(HashMemory, LargeTablesStartOnACacheLine) {
  init_tables();
  const u64 saved_entries = hash_entries;
  for (const u64 entries : {u64(1) << 20, u64(1) << 16, u64(1) << 17, saved_entries}) {
    hash_entries = entries;
    allocate_hash();
    EXPECT_TRUE(on_a_line(hash_table)) << entries;
    EXPECT_EQ(hash_mask, entries - 4);
  }
  EXPECT_TRUE(on_a_line(pv_hash_table));
  EXPECT_TRUE(on_a_line(SLIDER_ATTACKS));
  EXPECT_TRUE(on_a_line(MATERIAL_TABLE));
}

TEST(HashMemory, BlocksAreZeroedAlignedAndGivenBack) {
  // Sizes of every remainder, taken while others are held, so calloc hands out varied addresses.
  std::vector<unsigned char*> blocks;
  for (const std::size_t bytes : {1, 7, 8, 24, 63, 64, 65, 1000, 4096, 1 << 20, (1 << 20) + 24}) {
    auto* block = static_cast<unsigned char*>(take_zeroed_block(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_TRUE(on_a_line(block)) << bytes;
    EXPECT_TRUE(std::all_of(block, block + bytes, [](unsigned char b) { return b == 0; }));
    std::memset(block, 0xa5, bytes);  // the whole block is usable
    blocks.push_back(block);
  }
  for (unsigned char* block : blocks) release_block(block);
  release_block(nullptr);
}

}  // namespace
