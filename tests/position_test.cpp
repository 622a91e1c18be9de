// Position set-up from FEN: the start position's known answers, en-passant and castling
// rules, the material index with its overflow bit, and the refusal of unsafe or malformed text.
#include "board/position.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/bitops.h"
#include "board/tables.h"
#include "search/hash.h"

namespace {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

constexpr int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

class PositionSetup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_tables(); }

  // Sets up a FEN that must be accepted.
  static const StateRecord& setup(const char* fen) {
    const char* reason = nullptr;
    EXPECT_TRUE(set_position_fen(fen, &reason)) << fen << ": " << (reason ? reason : "");
    return state_stack[0];
  }
};

TEST_F(PositionSetup, StartPosition) {
  current_state = &state_stack[5];
  key_history_index = 7;
  const StateRecord& st = setup(START_FEN);
  EXPECT_EQ(current_state, &state_stack[0]);
  EXPECT_EQ(st.side_to_move, WHITE);
  EXPECT_EQ(st.castling, 15);
  EXPECT_EQ(st.ep_square, 0);
  EXPECT_EQ(st.fifty_counter, 0);
  EXPECT_EQ(key_history_index, 0);
  EXPECT_EQ(key_history[0], st.key);
  EXPECT_EQ(st.material_index, 944779);
  EXPECT_EQ(st.material_index, MATERIAL_INDEX_START);
  EXPECT_EQ(board.squares[sq("c1")], WHITE_DARK_BISHOP);
  EXPECT_EQ(board.squares[sq("f1")], WHITE_LIGHT_BISHOP);
  EXPECT_EQ(board.squares[sq("c8")], BLACK_LIGHT_BISHOP);
  EXPECT_EQ(board.squares[sq("f8")], BLACK_DARK_BISHOP);
  EXPECT_EQ(board.piece_bitboards[WHITE], 0xffffull);
  EXPECT_EQ(board.piece_bitboards[BLACK], 0xffff000000000000ull);
  EXPECT_EQ(board.piece_bitboards[WHITE_PAWN], RANK_MASKS[1]);
  EXPECT_EQ(board.piece_bitboards[BLACK_KING], square_bit(sq("e8")));

  // Every occupied square is in its piece set and its colour set, and nothing else is.
  for (int c = 2; c < 16; ++c)
    for (int s = 0; s < 64; ++s)
      EXPECT_EQ((board.piece_bitboards[c] >> s) & 1, board.squares[s] == c ? 1u : 0u);

  // Keys from their definition.
  u64 key = ZOBRIST_PIECE[0][0] ^ ZOBRIST_CASTLE[15], pawn_key = ZOBRIST_CASTLE[15];
  for (int s = 0; s < 64; ++s) {
    const int c = board.squares[s];
    if (!c) continue;
    key ^= ZOBRIST_PIECE[c][s];
    if (c < 4 || c >= 14) pawn_key ^= ZOBRIST_PIECE[c][s];
  }
  EXPECT_EQ(st.key, key);
  EXPECT_EQ(st.pawn_key, pawn_key);

  const u64 white_key = st.key;
  setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(state_stack[0].key, white_key ^ ZOBRIST_SIDE);
}

TEST_F(PositionSetup, SetUpClearsTheRootRecordAndCounters) {
  state_stack[0].killers[0] = 0x1234;
  state_stack[0].eval_key = 99;
  state_stack[0].captured = WHITE_ROOK;
  const StateRecord& st = setup("4k3/8/8/8/8/8/8/4K3 w - - 57 80");
  EXPECT_EQ(st.fifty_counter, 0);
  EXPECT_EQ(st.killers[0], 0);
  EXPECT_EQ(st.eval_key, 0u);
  EXPECT_EQ(st.captured, 0);
  EXPECT_EQ(st.material_index, 0);
}

// Every set-up advances the hash date; past 32,768 it wraps to 2 and every stored entry is
// dated 1.
TEST_F(PositionSetup, HashDateWrapsAtTheSetUp) {
  HashEntry* const saved_table = hash_table;
  PvHashEntry* const saved_pv_table = pv_hash_table;
  const u64 saved_entries = hash_entries;
  const u16 saved_date = hash_date;
  std::vector<HashEntry> main_entries(8);
  std::vector<PvHashEntry> pv_entries(PV_HASH_ENTRIES);
  for (HashEntry& e : main_entries) e.date = 700;
  for (PvHashEntry& e : pv_entries) e.date = 900;
  hash_table = main_entries.data();
  pv_hash_table = pv_entries.data();
  hash_entries = main_entries.size();

  hash_date = 32767;
  setup(START_FEN);
  EXPECT_EQ(hash_date, 32768);
  EXPECT_EQ(main_entries[7].date, 700);
  setup(START_FEN);
  EXPECT_EQ(hash_date, 2);
  for (const HashEntry& e : main_entries) EXPECT_EQ(e.date, 1);
  EXPECT_EQ(pv_entries.front().date, 1);
  EXPECT_EQ(pv_entries.back().date, 1);
  // A refused text does not advance the date.
  EXPECT_FALSE(set_position_fen("8/8/8/8/8/8/8/8 w - - 0 1"));
  EXPECT_EQ(hash_date, 2);

  hash_table = saved_table;
  pv_hash_table = saved_pv_table;
  hash_entries = saved_entries;
  hash_date = saved_date;
}

struct EpCase {
  const char* fen;
  const char* ep;  // expected square, "" = none
};

TEST_F(PositionSetup, EnPassantSquareOnlyWhenACaptureIsPossible) {
  const EpCase cases[] = {
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e3"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", ""},
      {"4k3/8/8/8/6pP/8/8/4K3 b - h3 0 1", "h3"},
      // A pawn on the other edge file of the neighbouring rank is not beside the pawn.
      {"4k3/8/8/p7/7P/8/8/4K3 b - h3 0 1", ""},
      {"4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1", "a6"},
      {"4k3/8/8/p7/7P/8/8/4K3 w - a6 0 1", ""},
      {"4k3/8/P7/7p/8/8/8/4K3 w - h6 0 1", ""},
      // No pushed pawn behind the square, an occupied square, a wrong rank for the side.
      {"4k3/8/8/1P6/8/8/8/4K3 w - a6 0 1", ""},
      {"4k3/8/n7/pP6/8/8/8/4K3 w - a6 0 1", ""},
      {"4k3/8/8/8/3pP3/8/8/4K3 w - e3 0 1", ""},
      // Names of no square.
      {"4k3/8/8/pP6/8/8/8/4K3 w - z6 0 1", ""},
      {"4k3/8/8/pP6/8/8/8/4K3 w - a9 0 1", ""},
      {"4k3/8/8/pP6/8/8/8/4K3 w - a", ""},
  };
  for (const EpCase& c : cases) {
    const StateRecord& st = setup(c.fen);
    const int expected = c.ep[0] ? sq(c.ep) : 0;
    EXPECT_EQ(st.ep_square, expected) << c.fen;
    // The key has the en-passant term exactly when the square is kept.
    std::string without(c.fen);
    const u64 key = st.key;
    const size_t field = without.find(' ', without.find(' ', without.find(' ') + 1) + 1) + 1;
    without = without.substr(0, field) + "-";
    setup(without.c_str());
    EXPECT_EQ(key, state_stack[0].key ^ (expected ? ZOBRIST_EP[expected & 7] : 0)) << c.fen;
  }
}

struct CastlingCase {
  const char* fen;
  int rights;
};

TEST_F(PositionSetup, CastlingRights) {
  const CastlingCase cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0},
      // Letters are taken only in the order K, Q, k, q.
      {"r3k2r/8/8/8/8/8/8/R3K2R w qK - 0 1", CASTLE_BLACK_LONG},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", CASTLE_WHITE_SHORT | CASTLE_BLACK_LONG},
      {"r3k2r/8/8/8/8/8/8/R3K2R w kQ - 0 1", CASTLE_BLACK_SHORT},
      // Rights whose king or rook is not at home are dropped.
      {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", CASTLE_WHITE_SHORT | CASTLE_BLACK_LONG},
      {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG},
      {"1r2k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 15 & ~CASTLE_BLACK_LONG},
      {"r3k2r/8/8/8/8/8/8/R3K2R w", 0},
  };
  for (const CastlingCase& c : cases) EXPECT_EQ(setup(c.fen).castling, c.rights) << c.fen;

  // The rights are part of both keys.
  const StateRecord all = setup(cases[0].fen);
  const StateRecord& none = setup(cases[1].fen);
  EXPECT_EQ(all.key ^ none.key, ZOBRIST_CASTLE[15] ^ ZOBRIST_CASTLE[0]);
  EXPECT_EQ(all.pawn_key ^ none.pawn_key, ZOBRIST_CASTLE[15] ^ ZOBRIST_CASTLE[0]);
}

struct MaterialCase {
  const char* fen;
  bool overflow;
  i32 index;  // the plain sum, -1 = not checked
};

TEST_F(PositionSetup, MaterialIndexAndOverflow) {
  const MaterialCase cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", false, 0},
      {"4k3/8/8/8/8/8/8/1NNN1K2 w - - 0 1", true, 3 * 1296},
      {"4k3/8/8/8/8/8/8/1NN2K2 w - - 0 1", false, 2 * 1296},
      // Two White bishops on light squares (b1 and d1 are light).
      {"4k3/8/8/8/8/8/8/1B1B1K2 w - - 0 1", true, 2 * 81},
      {"4k3/8/8/8/8/8/8/BB3K2 w - - 0 1", false, 81 + 324},
      {"1bb1k3/8/8/8/8/8/8/4K3 w - - 0 1", false, 162 + 648},
      {"1b1bk3/8/8/8/8/8/8/4K3 w - - 0 1", true, 2 * 648},
      {"4k3/8/8/8/8/8/8/RRR1K3 w - - 0 1", true, 27},
      {"qqq1k3/8/8/8/8/8/8/4K3 w - - 0 1", true, 9},
      {"qq2k3/8/8/8/8/8/8/4K3 w - - 0 1", false, 6},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", false, 8 * 11664 + 8 * 104976},
  };
  for (const MaterialCase& c : cases) {
    const StateRecord& st = setup(c.fen);
    EXPECT_EQ((st.material_index & MATERIAL_OVERFLOW) != 0, c.overflow) << c.fen;
    EXPECT_EQ(st.material_index & ~MATERIAL_OVERFLOW, c.index) << c.fen;
    EXPECT_EQ(material_overflows(), c.overflow) << c.fen;
  }
}

TEST_F(PositionSetup, AcceptsShortAndSpacedForms) {
  EXPECT_EQ(setup("  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -").castling, 15);
  EXPECT_EQ(setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4").castling,
            15);
  EXPECT_EQ(setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b").side_to_move, BLACK);
  // The side to move may be in check (even twice); only the side not to move may not.
  EXPECT_EQ(setup("4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1").side_to_move, WHITE);
}

// The whole root state, to show that a refused set-up changed nothing.
struct RootState {
  Board board;
  StateRecord record;
  u64 first_key;
  i32 history_index;
};

RootState root_state() {
  RootState r;
  std::memcpy(&r.board, &board, sizeof board);
  std::memcpy(&r.record, &state_stack[0], sizeof r.record);
  r.first_key = key_history[0];
  r.history_index = key_history_index;
  return r;
}

bool same(const RootState& a, const RootState& b) {
  return std::memcmp(&a.board, &b.board, sizeof a.board) == 0 &&
         std::memcmp(&a.record, &b.record, sizeof a.record) == 0 && a.first_key == b.first_key &&
         a.history_index == b.history_index;
}

TEST_F(PositionSetup, RefusesUnsafeOrMalformedText) {
  const std::string long_rank =
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR" + std::string(70000, '1');
  const std::string long_tail = std::string(START_FEN) + std::string(70000, 'x');
  const std::string many_slashes = std::string(70000, '/');
  const char* cases[] = {
      "",
      "   ",
      "rnbqkbnr/pppppppp/8/8",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
      "hello world",
      "\xff\xfe\x80/8/8/8/8/8/8/8 w - - 0 1",
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/44p/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnrpppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1",
      // Kings.
      "kk6/8/8/8/8/8/8/4K3 w - - 0 1",
      "8/8/8/8/8/8/8/4K3 w - - 0 1",
      "4k3/8/8/8/8/8/8/8 b - - 0 1",
      "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",
      // Pawns and units.
      "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1",
      "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1",
      "4k3/8/8/8/NNNNNNNN/8/PPPPPPPP/4K3 w - - 0 1",
      // More promoted pieces than missing pawns.
      "4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1",
      "QQQQQQQQ/QQ6/8/8/8/8/8/K6k b - - 0 1",
      "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",
      "4k3/8/8/8/8/8/8/p3K3 b - - 0 1",
      // The side not to move in check.
      "4k3/8/8/8/8/8/8/4K2r b - - 0 1",
      "4k3/8/8/8/8/8/3p4/4K3 b - - 0 1",
      "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",
      "4k3/8/8/8/1b6/8/8/4K3 b - - 0 1",
      "4k3/8/8/8/8/8/2n5/4K3 b - - 0 1",
      "8/8/8/3kK3/8/8/8/8 w - - 0 1",
      // The side to move in check from three units (rank, file, knight).
      "R3k3/8/3N4/8/8/7K/8/4R3 b - - 0 1",
      long_rank.c_str(),
      many_slashes.c_str(),
  };
  setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  const RootState before = root_state();
  for (const char* fen : cases) {
    const char* reason = nullptr;
    FenSetup parsed;
    EXPECT_FALSE(parse_fen(fen, &parsed, &reason)) << fen;
    EXPECT_NE(reason, nullptr) << fen;
    EXPECT_FALSE(set_position_fen(fen)) << fen;
    EXPECT_TRUE(same(before, root_state())) << fen;
  }
  EXPECT_FALSE(set_position_fen(nullptr));
  EXPECT_TRUE(same(before, root_state()));

  // A well-formed FEN with a long tail is fine: only its first fields are read.
  EXPECT_EQ(setup(long_tail.c_str()).castling, 15);
}

// The parser never reads past the given length, even without a terminating zero.
TEST_F(PositionSetup, BoundedByLength) {
  const std::string fen = START_FEN;
  FenSetup parsed;
  for (size_t n = 0; n <= fen.size(); ++n) {
    std::vector<char> bytes(fen.begin(), fen.begin() + n);  // no terminating zero
    const char* text = bytes.empty() ? "" : bytes.data();
    const bool ok = parse_fen(text, &parsed, nullptr, n);
    // Placement and side letter are enough; shorter prefixes are refused.
    EXPECT_EQ(ok, n >= fen.find(" w") + 2) << n;
  }
  ASSERT_TRUE(parse_fen(fen.c_str(), &parsed, nullptr, fen.size()));
  EXPECT_EQ(parsed.castling, 15);
  EXPECT_EQ(parsed.squares[sq("e1")], WHITE_KING);
  EXPECT_EQ(parsed.squares[sq("c8")], BLACK_LIGHT_BISHOP);
}

// Random bytes and random mutations of valid FENs: never a crash, never a bad board.
TEST_F(PositionSetup, FuzzedTextIsRefusedOrSafe) {
  const char* seeds[] = {START_FEN,
                         "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
                         "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
  const char alphabet[] = "pnbrqkPNBRQK12345678/ wb-KQkqa3e6";
  u32 state = 2463534242u;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  FenSetup parsed;
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = seeds[i % 3];
    const int edits = 1 + next() % 4;
    for (int e = 0; e < edits; ++e) {
      const size_t at = next() % (text.size() + 1);
      const char c = (next() & 3) ? alphabet[next() % (sizeof alphabet - 1)] : char(next() & 0xff);
      switch (next() % 3) {
        case 0:
          text.insert(at, 1, c);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = c;
          break;
      }
    }
    if (!parse_fen(text.c_str(), &parsed)) continue;
    ++accepted;
    int kings[2] = {0, 0}, units[2] = {0, 0};
    for (int s = 0; s < 64; ++s) {
      const int c = parsed.squares[s];
      ASSERT_LT(c, 16);
      ASSERT_NE(c, 1);
      if (!c) continue;
      ++units[c & 1];
      if (c >= WHITE_KING) ++kings[c & 1];
      if (c < WHITE_KNIGHT) {
        ASSERT_TRUE(rank_of(s) != 0 && rank_of(s) != 7) << text;
      }
    }
    ASSERT_EQ(kings[0], 1) << text;
    ASSERT_EQ(kings[1], 1) << text;
    ASSERT_LE(units[0], 16);
    ASSERT_LE(units[1], 16);
    ASSERT_LT(parsed.ep_square, 64);
    ASSERT_LT(parsed.castling, 16);
  }
  EXPECT_GT(accepted, 100);
}

}  // namespace
