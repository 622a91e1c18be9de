// Making and unmaking moves and null moves: the known cases of each move kind, and a randomised
// walk in which every pushed record must equal a from-scratch set-up of the same squares and
// every unmake must restore the board and the parent record exactly.
#include "board/make_move.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "board/bitops.h"
#include "board/position.h"
#include "board/tables.h"
#include "eval/weights.h"
#include "search/hash.h"

namespace {

// Squares run from a1 = 0 to h8 = 63, rank by rank: "e4" gives 3 * 8 + 4 = 28. The name is not
// checked, so it must be a lower-case file letter followed by a rank digit.
constexpr int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

// Flags of 0 serve plain moves, captures and double pushes. Castling, en passant and promotion
// need their flag passed in, because nothing here derives it from the board.
Move mv(const char* from, const char* to, u32 flags = 0) {
  return make_move_code(sq(from), sq(to), flags);
}

void play(u32 move) { make_move_any(move); }
void take_back(u32 move) { unmake_move_any(move); }

// Works backwards from s: each kind of piece is imagined standing on s, and its attack set is
// intersected with the real pieces of that kind belonging to `by`. The side to move is not
// consulted, so it can be asked about either side.
bool attacked_by(int s, int by) {
  const u64* sets = board.piece_bitboards;
  const u64 occupancy = sets[WHITE] | sets[BLACK];
  // Light-square and dark-square bishops have separate piece codes, so both sets are needed.
  // Queens join the bishop set and the rook set alike.
  const u64 bishops = sets[piece_of(WHITE_LIGHT_BISHOP, by)] |
                      sets[piece_of(WHITE_DARK_BISHOP, by)] | sets[piece_of(WHITE_QUEEN, by)];
  const u64 rooks = sets[piece_of(WHITE_ROOK, by)] | sets[piece_of(WHITE_QUEEN, by)];
  // The pawn table is read for the opposite colour: a White pawn attacks s exactly from the
  // squares that a Black pawn on s would attack.
  return (PAWN_ATTACKS[by ^ 1][s] & sets[piece_of(WHITE_PAWN, by)]) ||
         (KNIGHT_ATTACKS[s] & sets[piece_of(WHITE_KNIGHT, by)]) ||
         (KING_ATTACKS[s] & sets[piece_of(WHITE_KING, by)]) ||
         (bishop_attacks_slow(s, occupancy) & bishops) || (rook_attacks_slow(s, occupancy) & rooks);
}

// Relies on the side having a king on the board. It also answers for the side that has just moved,
// which is how legal_moves uses it after play.
bool in_check(int side) {
  return attacked_by(lsb(board.piece_bitboards[piece_of(WHITE_KING, side)]), side ^ 1);
}

// Test-local move chooser: every legal move of the side to move, from the slow attack sets.
std::vector<Move> legal_moves() {
  const StateRecord* st = current_state;
  // Taken before any move is tried, because play switches the side to move while the legality test
  // at the end still asks about the mover.
  const int us = st->side_to_move, them = us ^ 1;
  const u64 own = board.piece_bitboards[us], enemy = board.piece_bitboards[them];
  const u64 occupied = own | enemy;
  std::vector<Move> moves;
  auto add_pawn_move = [&](int from, int to, u32 flags) {
    if (rank_of(to) == 0 || rank_of(to) == 7) {
      // The target square settles which bishop code is right: a promotion on a8, a light square,
      // makes a light-square bishop, one on b8 a dark-square bishop.
      const u32 bishop =
          is_dark_square(to) ? MOVE_PROMOTION_DARK_BISHOP : MOVE_PROMOTION_LIGHT_BISHOP;
      for (u32 kind : {u32(MOVE_PROMOTION_QUEEN), u32(MOVE_PROMOTION_ROOK), bishop,
                       u32(MOVE_PROMOTION_KNIGHT)})
        moves.push_back(make_move_code(from, to, kind));
    } else {
      moves.push_back(make_move_code(from, to, flags));
    }
  };
  for (u64 rest = own; rest;) {
    const int from = pop_lsb(rest);
    const int piece = board.squares[from];
    u64 targets = 0;
    // Clearing the lowest bit drops the colour from the piece code, so the White names serve as
    // case labels for both sides.
    switch (piece & 0xfe) {
      case WHITE_PAWN: {
        const int up = us == WHITE ? 8 : -8;
        const int one = from + up;
        // The double push is nested inside this test, since a blocker directly in front stops both
        // pushes. From e2 (12) the squares tested are 20 and then 28.
        if (!(occupied & square_bit(one))) {
          add_pawn_move(from, one, 0);
          const int start_rank = us == WHITE ? 1 : 6;
          if (rank_of(from) == start_rank && !(occupied & square_bit(one + up)))
            moves.push_back(make_move_code(from, one + up));
        }
        // Captures go through add_pawn_move as well, so one that lands on the last rank becomes
        // four promotion moves.
        for (u64 caps = PAWN_ATTACKS[us][from] & enemy; caps;)
          add_pawn_move(from, pop_lsb(caps), 0);
        // Zero can mean "none" because a1 is never an en-passant square. The target square is
        // empty, so the capture loop above cannot find this move.
        if (st->ep_square && (PAWN_ATTACKS[us][from] & square_bit(st->ep_square)))
          moves.push_back(make_move_code(from, st->ep_square, MOVE_EN_PASSANT));
        // Continues the loop over pieces, not the switch: the pawn's moves are already stored and
        // the shared target loop below must not run for it.
        continue;
      }
      case WHITE_KNIGHT:
        targets = KNIGHT_ATTACKS[from];
        break;
      case WHITE_LIGHT_BISHOP:
      case WHITE_DARK_BISHOP:
        targets = bishop_attacks_slow(from, occupied);
        break;
      case WHITE_ROOK:
        targets = rook_attacks_slow(from, occupied);
        break;
      case WHITE_QUEEN:
        targets = bishop_attacks_slow(from, occupied) | rook_attacks_slow(from, occupied);
        break;
      case WHITE_KING: {
        targets = KING_ATTACKS[from];
        const int home = us == WHITE ? 4 : 60;
        // Testing for check first also covers a slider hidden behind the king. A rook on a1
        // attacks f1 through a king on e1, and attacked_by would see it blocked there, but such a
        // rook already gives check.
        if (from == home && !in_check(us)) {
          const int short_right = us == WHITE ? CASTLE_WHITE_SHORT : CASTLE_BLACK_SHORT;
          const int long_right = us == WHITE ? CASTLE_WHITE_LONG : CASTLE_BLACK_LONG;
          if ((st->castling & short_right) &&
              !(occupied & (square_bit(home + 1) | square_bit(home + 2))) &&
              !attacked_by(home + 1, them) && !attacked_by(home + 2, them))
            moves.push_back(make_move_code(home, home + 2, MOVE_CASTLING));
          // Three squares must be empty but just two are tested for attack: the king crosses d1
          // and lands on c1, while b1 is passed by the rook alone and may be attacked.
          if ((st->castling & long_right) &&
              !(occupied & (square_bit(home - 1) | square_bit(home - 2) | square_bit(home - 3))) &&
              !attacked_by(home - 1, them) && !attacked_by(home - 2, them))
            moves.push_back(make_move_code(home, home - 2, MOVE_CASTLING));
        }
        break;
      }
    }
    for (targets &= ~own; targets;) moves.push_back(make_move_code(from, pop_lsb(targets)));
  }
  // The moves so far may leave the king in check, so each is played, tested and taken back. This
  // also catches en passant opening a rank: with a White rook on b4, pawns on e4 and f4 and the
  // Black king on h4, fxe3 removes both pawns from the fourth rank.
  std::vector<Move> legal;
  for (Move m : moves) {
    play(m);
    if (!in_check(us)) legal.push_back(m);
    take_back(m);
  }
  return legal;
}

// What a set-up of the current squares, side, rights and en-passant square computes.
struct Scratch {
  u64 key, pawn_key;
  i32 material_index, pst_score;
  u64 piece_bitboards[16];
};

Scratch from_scratch() {
  // apply_fen_setup works on the same globals that are being tested, so what it would disturb is
  // saved here and put back before returning. The caller can then continue the game from the same
  // record.
  Board saved_board = board;
  StateRecord saved_root;
  // A byte copy carries any padding along with the fields. The random walk compares whole records
  // with memcmp, so the root record has to come back identical in all its bytes.
  std::memcpy(&saved_root, &state_stack[0], sizeof saved_root);
  StateRecord* saved_current = current_state;
  const u64 saved_first_key = key_history[0];
  const i32 saved_index = key_history_index;
  const u16 saved_date = hash_date;

  // The inputs must be gathered before apply_fen_setup runs, since it rewrites the board, and
  // current_state may itself be the root record. The fifty-move counter is not among them, so
  // tests that care about it check it directly.
  FenSetup setup;
  std::memcpy(setup.squares, board.squares, sizeof setup.squares);
  setup.side_to_move = current_state->side_to_move;
  setup.castling = current_state->castling;
  setup.ep_square = current_state->ep_square;
  apply_fen_setup(setup);
  // The results lie in the root record and the board, so they are copied out before the restore
  // below overwrites them.
  Scratch s{state_stack[0].key,
            state_stack[0].pawn_key,
            state_stack[0].material_index,
            state_stack[0].pst_score,
            {}};
  std::memcpy(s.piece_bitboards, board.piece_bitboards, sizeof s.piece_bitboards);

  board = saved_board;
  std::memcpy(&state_stack[0], &saved_root, sizeof saved_root);
  current_state = saved_current;
  key_history[0] = saved_first_key;
  key_history_index = saved_index;
  hash_date = saved_date;
  return s;
}

::testing::AssertionResult matches_scratch() {
  // The squares array is the input of the set-up and thus the reference. A match shows that keys,
  // material, score and bitboards agree with the squares, not that the move changed the right
  // squares, which the individual tests check by name.
  const Scratch s = from_scratch();
  const StateRecord* st = current_state;
  if (s.key != st->key) return ::testing::AssertionFailure() << "key";
  if (s.pawn_key != st->pawn_key) return ::testing::AssertionFailure() << "pawn_key";
  if (s.material_index != st->material_index)
    return ::testing::AssertionFailure()
           << "material_index " << st->material_index << " != " << s.material_index;
  if (s.pst_score != st->pst_score) return ::testing::AssertionFailure() << "pst_score";
  if (std::memcmp(s.piece_bitboards, board.piece_bitboards, sizeof s.piece_bitboards) != 0)
    return ::testing::AssertionFailure() << "piece_bitboards";
  // The key history runs parallel to the record stack: after three plies the current record is
  // state_stack[3] and its key is key_history[3].
  if (key_history[key_history_index] != st->key)
    return ::testing::AssertionFailure() << "key history";
  if (key_history_index != int(st - state_stack))
    return ::testing::AssertionFailure() << "history index";
  return ::testing::AssertionSuccess();
}

// The tables are filled once for the whole suite. The board and the record stack are globals
// shared by all these tests, so each test begins with setup, which makes state_stack[0] the
// current record.
class MakeMove : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_tables(); }
  static void setup(const char* fen) { ASSERT_TRUE(set_position_fen(fen)) << fen; }
};

TEST_F(MakeMove, DoublePushSetsEnPassantOnlyWhenCapturable) {
  setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const u64 nodes_before = nodes;
  play(mv("e2", "e4"));
  EXPECT_EQ(current_state, &state_stack[1]);
  EXPECT_EQ(nodes, nodes_before + 1);
  // No Black pawn stands on d4 or f4, so nothing could capture on e3 and the square is left out of
  // the record and the key.
  EXPECT_EQ(current_state->ep_square, 0);
  EXPECT_EQ(current_state->side_to_move, BLACK);
  EXPECT_EQ(current_state->moved_piece, WHITE_PAWN);
  EXPECT_EQ(current_state->last_move, mv("e2", "e4"));
  EXPECT_EQ(current_state->fifty_counter, 0);
  EXPECT_TRUE(matches_scratch());

  setup("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const u64 parent_key = current_state->key;
  play(mv("e2", "e4"));
  EXPECT_EQ(current_state->ep_square, sq("e3"));
  EXPECT_TRUE(matches_scratch());
  // from_scratch reads the en-passant square from the current record, so clearing it for one call
  // gives the key of the same position without that right. The old value is put back at once.
  const Scratch without_ep = [] {
    const u8 ep = current_state->ep_square;
    current_state->ep_square = 0;
    const Scratch s = from_scratch();
    current_state->ep_square = ep;
    return s;
  }();
  // XOR cancels everything the two keys share. What remains is the en-passant term, indexed by
  // file, with e as 4.
  EXPECT_EQ(current_state->key ^ without_ep.key, ZOBRIST_EP[4]);
  take_back(mv("e2", "e4"));
  EXPECT_EQ(current_state->key, parent_key);
}

TEST_F(MakeMove, EnPassantCapture) {
  setup("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  ASSERT_EQ(current_state->ep_square, sq("d6"));
  const Board before = board;
  const i32 material = current_state->material_index;
  const Move m = mv("e5", "d6", MOVE_EN_PASSANT);
  play(m);
  // The captured field stays 0 although a pawn disappears. The board comparison after take_back
  // therefore shows that the pawn on d5 returns without help from this field.
  EXPECT_EQ(current_state->captured, 0);
  EXPECT_EQ(current_state->fifty_counter, 0);
  EXPECT_EQ(current_state->ep_square, 0);
  EXPECT_EQ(board.squares[sq("d5")], EMPTY);
  EXPECT_EQ(board.squares[sq("d6")], WHITE_PAWN);
  EXPECT_EQ(board.piece_bitboards[BLACK_PAWN], 0u);
  // A White pawn weighs 11664 in the index and a Black pawn nine times that, 104976, which leaves
  // room for White counts from 0 to 8.
  EXPECT_EQ(current_state->material_index, material - 104976);
  EXPECT_TRUE(matches_scratch());
  take_back(m);
  EXPECT_EQ(std::memcmp(&before, &board, sizeof board), 0);

  // For Black the removed pawn stands one rank above the target square, not below it. Afterwards
  // one Black pawn and two kings remain and the index is exactly 104976, so kings add nothing to
  // it.
  setup("4k3/8/8/8/4pP2/8/8/4K3 b - f3 0 1");
  play(mv("e4", "f3", MOVE_EN_PASSANT));
  EXPECT_EQ(board.squares[sq("f4")], EMPTY);
  EXPECT_EQ(current_state->material_index, 104976);
  EXPECT_TRUE(matches_scratch());
}

TEST_F(MakeMove, CastlingMovesTheRookAndClearsRights) {
  setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1");
  // A non-zero counter is planted so that the 0 expected below proves that castling resets it.
  current_state->fifty_counter = 5;
  const Board before = board;
  const Move short_castle = mv("e1", "g1", MOVE_CASTLING);
  // From-square 4 and to-square 6 account for 0x106 (4 * 64 + 6), and the castling flag for
  // 0x1000.
  EXPECT_EQ(short_castle, 0x1106);
  play(short_castle);
  // All four rights together are 15. The 10 left here is 8 + 2, Black's pair, so both of White's
  // bits went with one move.
  EXPECT_EQ(current_state->castling, 10);
  EXPECT_EQ(current_state->fifty_counter, 0);
  EXPECT_EQ(board.squares[sq("f1")], WHITE_ROOK);
  EXPECT_EQ(board.squares[sq("h1")], EMPTY);
  EXPECT_EQ(board.squares[sq("g1")], WHITE_KING);
  EXPECT_TRUE(matches_scratch());
  // Black O-O-O in reply.
  play(mv("e8", "c8", MOVE_CASTLING));
  EXPECT_EQ(current_state->castling, 0);
  EXPECT_EQ(board.squares[sq("d8")], BLACK_ROOK);
  EXPECT_EQ(board.squares[sq("a8")], EMPTY);
  EXPECT_TRUE(matches_scratch());
  // Moves come back in reverse order, since each unmake steps back by one record and expects the
  // board as its own move left it.
  take_back(mv("e8", "c8", MOVE_CASTLING));
  take_back(short_castle);
  EXPECT_EQ(board.squares[sq("h1")], WHITE_ROOK);
  EXPECT_EQ(board.squares[sq("e1")], WHITE_KING);
  EXPECT_EQ(std::memcmp(&before, &board, sizeof board), 0);
  EXPECT_EQ(current_state, &state_stack[0]);
  EXPECT_EQ(key_history_index, 0);
}

TEST_F(MakeMove, RookMovesAndCapturesOnHomeSquaresClearRights) {
  setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  play(mv("a1", "a8"));  // takes the rook: White's and Black's O-O-O go
  EXPECT_EQ(current_state->castling, CASTLE_WHITE_SHORT | CASTLE_BLACK_SHORT);
  EXPECT_EQ(current_state->captured, BLACK_ROOK);
  EXPECT_EQ(current_state->fifty_counter, 0);
  EXPECT_TRUE(matches_scratch());
  play(mv("e8", "e7"));
  EXPECT_EQ(current_state->castling, CASTLE_WHITE_SHORT);
  // Losing a castling right through a quiet king move does not reset the counter: it goes from 0
  // after the capture to 1.
  EXPECT_EQ(current_state->fifty_counter, 1);
  play(mv("h1", "h8"));
  EXPECT_EQ(current_state->castling, 0);
  EXPECT_TRUE(matches_scratch());

  setup("r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1");
  play(mv("g2", "h1"));  // a Black capture on h1 clears White's O-O
  EXPECT_EQ(current_state->castling, 15 & ~CASTLE_WHITE_SHORT);
  EXPECT_TRUE(matches_scratch());
}

TEST_F(MakeMove, PromotionsAndTheOverflowBit) {
  // A second light-square bishop (b8 is dark, a8 light; f1 is light).
  setup("1n2k3/P7/8/8/8/8/8/4KB2 w - - 0 1");
  ASSERT_EQ(board.squares[sq("f1")], WHITE_LIGHT_BISHOP);
  const i32 base = current_state->material_index;
  play(mv("a7", "a8", MOVE_PROMOTION_LIGHT_BISHOP));
  EXPECT_EQ(board.squares[sq("a8")], WHITE_LIGHT_BISHOP);
  // The index has room for one light-square bishop on a side, so the second sets the overflow bit.
  // Below that bit the index stays a plain sum: the pawn's 11664 leaves and a bishop's 81 is
  // added.
  EXPECT_NE(current_state->material_index & MATERIAL_OVERFLOW, 0);
  EXPECT_EQ(current_state->material_index & ~MATERIAL_OVERFLOW, base - 11664 + 81);
  EXPECT_TRUE(matches_scratch());
  // Capturing a knight while two light bishops remain keeps the bit.
  play(mv("b8", "c6"));
  play(mv("a8", "c6"));
  EXPECT_NE(current_state->material_index & MATERIAL_OVERFLOW, 0);
  EXPECT_TRUE(matches_scratch());
  take_back(mv("a8", "c6"));
  // Capturing the extra bishop clears it.
  play(mv("f1", "b5"));
  play(mv("c6", "b4"));
  play(mv("a8", "b7"));
  play(mv("b4", "c6"));
  play(mv("b7", "c6"));
  // Both light-square bishops, on b5 and c6, are still on the board, so this capture must not
  // clear the bit either.
  EXPECT_NE(current_state->material_index & MATERIAL_OVERFLOW, 0);
  setup("4k3/P7/8/1n6/8/8/8/4KB2 w - - 0 1");
  play(mv("a7", "a8", MOVE_PROMOTION_LIGHT_BISHOP));
  play(mv("b5", "c7"));
  play(mv("f1", "d3"));
  play(mv("c7", "a8"));  // Black takes the promoted bishop
  // Just the bishop on d3 is left, so the count fits again and the bit has to go.
  EXPECT_EQ(current_state->material_index & MATERIAL_OVERFLOW, 0);
  EXPECT_TRUE(matches_scratch());

  // The same for a second dark-square bishop (b8 is dark, c1 is dark).
  setup("4k3/1P6/8/8/8/8/8/2B1K3 w - - 0 1");
  play(mv("b7", "b8", MOVE_PROMOTION_DARK_BISHOP));
  EXPECT_EQ(board.squares[sq("b8")], WHITE_DARK_BISHOP);
  EXPECT_NE(current_state->material_index & MATERIAL_OVERFLOW, 0);
  EXPECT_TRUE(matches_scratch());

  // A third queen overflows, a second does not.
  setup("4k3/P7/8/8/8/8/8/QQ2K3 w - - 0 1");
  play(mv("a7", "a8", MOVE_PROMOTION_QUEEN));
  EXPECT_NE(current_state->material_index & MATERIAL_OVERFLOW, 0);
  setup("4k3/P7/8/8/8/8/8/Q3K3 w - - 0 1");
  play(mv("a7", "a8", MOVE_PROMOTION_QUEEN));
  EXPECT_EQ(current_state->material_index & MATERIAL_OVERFLOW, 0);
  EXPECT_TRUE(matches_scratch());

  // Black's promotion kind holds the White code; Black's make_move adds 1.
  setup("4k3/8/8/8/8/8/p7/4K3 b - - 0 1");
  play(mv("a2", "a1", MOVE_PROMOTION_QUEEN));
  EXPECT_EQ(board.squares[sq("a1")], BLACK_QUEEN);
  // The record names the piece that left a2, not the queen that arrived on a1.
  EXPECT_EQ(current_state->moved_piece, BLACK_PAWN);
  EXPECT_TRUE(matches_scratch());
  take_back(mv("a2", "a1", MOVE_PROMOTION_QUEEN));
  EXPECT_EQ(board.squares[sq("a2")], BLACK_PAWN);
  EXPECT_EQ(board.piece_bitboards[BLACK_QUEEN], 0u);

  // Promotion with capture.
  setup("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  const Board before = board;
  play(mv("a7", "b8", MOVE_PROMOTION_KNIGHT));
  EXPECT_EQ(current_state->captured, BLACK_ROOK);
  EXPECT_EQ(board.squares[sq("b8")], WHITE_KNIGHT);
  EXPECT_TRUE(matches_scratch());
  take_back(mv("a7", "b8", MOVE_PROMOTION_KNIGHT));
  EXPECT_EQ(std::memcmp(&before, &board, sizeof board), 0);
}

TEST_F(MakeMove, NullMove) {
  // The double push next to the pawn on d4 leaves an en-passant square behind, which gives the
  // null move something to clear.
  setup("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  play(mv("e2", "e4"));
  ASSERT_EQ(current_state->ep_square, sq("e3"));
  StateRecord* parent = current_state;
  // Recognisable values are planted in the parent, to be found again if the null move copies them.
  // Those in parent[1], the slot it is about to fill, show which fields it leaves untouched.
  parent->eval = 37;
  parent->eval_key = parent->key;
  parent->attacks[WHITE] = 0x1234;
  parent->threatened_pieces = 0x55;
  parent->reserved120[1] = 7;
  parent[1].capture_targets = 0x99;
  parent[1].moved_piece = WHITE_ROOK;
  make_null_move();
  StateRecord* st = current_state;
  EXPECT_EQ(st, parent + 1);
  // Passing turns the side to move and ends the en-passant right on the e-file. No piece moves, so
  // these two terms are the whole difference.
  EXPECT_EQ(st->key, parent->key ^ ZOBRIST_SIDE ^ ZOBRIST_EP[4]);
  EXPECT_EQ(st->pawn_key, parent->pawn_key);
  EXPECT_EQ(st->ep_square, 0);
  // The score changes sign because it is now seen from the other side.
  EXPECT_EQ(st->eval, -37);
  EXPECT_EQ(st->eval_key, 0u);
  EXPECT_EQ(st->side_to_move, WHITE);
  EXPECT_EQ(st->last_move, 0);
  // The parent's counter was already 0 after the pawn push, so this shows that a null move does
  // not count as a ply.
  EXPECT_EQ(st->fifty_counter, 0);
  EXPECT_EQ(st->attacks[WHITE], 0x1234u);
  EXPECT_EQ(st->threatened_pieces, 0x55u);
  EXPECT_EQ(st->reserved120[1], 7);
  EXPECT_EQ(st->capture_targets, 0x99u);  // kept from the slot
  EXPECT_EQ(st->moved_piece, WHITE_ROOK);
  EXPECT_EQ(key_history[key_history_index], st->key);
  EXPECT_TRUE(matches_scratch());
  unmake_null_move();
  EXPECT_EQ(current_state, parent);
  EXPECT_EQ(key_history_index, 1);
}

TEST_F(MakeMove, FiftyCounterSaturates) {
  setup("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  // One below the ceiling: the first quiet move reaches 255 and the second must stay there. A
  // counter that wrapped to 0 would make the draw checked below vanish.
  current_state->fifty_counter = 254;
  play(mv("a1", "a2"));
  EXPECT_EQ(current_state->fifty_counter, 255);
  play(mv("e8", "d8"));
  EXPECT_EQ(current_state->fifty_counter, 255);
  EXPECT_TRUE(is_draw_by_rule());
}

TEST_F(MakeMove, RepetitionRule) {
  setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const Move line[] = {mv("g1", "f3"), mv("g8", "f6"), mv("f3", "g1"), mv("f6", "g8")};
  // None of the positions before the fourth move has occurred before. That move brings back the
  // start position, and one earlier occurrence is enough.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(is_repetition()) << i;
    play(line[i]);
  }
  EXPECT_TRUE(is_repetition());
  EXPECT_TRUE(is_draw_by_rule());
  // After a pawn move the shuffle repeats the position behind it, 4 plies back.
  play(mv("e2", "e4"));
  // Black is to move after the push, so the knight moves are played in the order 1, 0, 3, 2. No
  // Black pawn can capture on e3, so no en-passant square sets the first occurrence apart from the
  // second.
  play(line[1]);
  play(line[0]);
  EXPECT_FALSE(is_repetition());
  play(line[3]);
  play(line[2]);
  EXPECT_EQ(current_state->fifty_counter, 4);
  EXPECT_TRUE(is_repetition());
  // The look-back never reaches beyond the fifty-move counter.
  current_state->fifty_counter = 3;
  // The earlier occurrence lies 4 plies back, one more than the counter now allows.
  EXPECT_FALSE(is_repetition());
  EXPECT_FALSE(is_draw_by_rule());
  current_state->fifty_counter = 100;
  EXPECT_TRUE(is_draw_by_rule());
}

TEST_F(MakeMove, TwoMoveOrdersGiveTheSameRecord) {
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  setup(start);
  for (Move m : {mv("e2", "e4"), mv("d7", "d5"), mv("g1", "f3"), mv("d5", "e4")}) play(m);
  // A copy, not a pointer: the second move order is played into the same stack slots and would
  // overwrite the record.
  const StateRecord first = *current_state;
  EXPECT_TRUE(matches_scratch());
  setup(start);
  for (Move m : {mv("g1", "f3"), mv("d7", "d5"), mv("e2", "e4"), mv("d5", "e4")}) play(m);
  EXPECT_EQ(current_state->key, first.key);
  EXPECT_EQ(current_state->pawn_key, first.pawn_key);
  EXPECT_EQ(current_state->material_index, first.material_index);
  EXPECT_EQ(current_state->pst_score, first.pst_score);
  EXPECT_EQ(current_state->captured, WHITE_PAWN);
  EXPECT_EQ(current_state->material_index, MATERIAL_INDEX_START - 11664);
}

// Random games with random take-backs: every pushed record equals a from-scratch set-up, and
// every unmake restores the board and the parent record byte for byte.
TEST_F(MakeMove, RandomWalksMatchFromScratchAndUnmakeRestores) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "2b5/PPPPPPPP/k7/8/8/K7/pppppppp/2B5 w - - 0 1",
      "r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 1",
  };
  // A fixed seed and plain remainders of the generator's output repeat the same games on each run,
  // so the game and step in a failure message can be found again.
  std::mt19937 rng(20240601);
  struct Ply {
    Move move;  // 0 = null move
    Board board_before;
    StateRecord parent;
  };
  std::vector<Ply> stack;
  int checked = 0, overflow_seen = 0;
  for (int game = 0; game < 140; ++game) {
    setup(fens[game % 7]);
    stack.clear();
    for (int step = 0; step < 300; ++step) {
      // About one step in five goes back, and reaching 120 plies forces it, which bounds the depth
      // of the record stack. With nothing on the stack the walk can only go forward.
      const bool take_back_now = !stack.empty() && (rng() % 5 == 0 || stack.size() >= 120);
      if (take_back_now) {
        const Ply& ply = stack.back();
        if (ply.move)
          take_back(ply.move);
        else
          unmake_null_move();
        ASSERT_EQ(std::memcmp(&ply.board_before, &board, sizeof board), 0) << "board after unmake";
        ASSERT_EQ(std::memcmp(&ply.parent, current_state, sizeof ply.parent), 0)
            << "record after unmake";
        // The ply has not been popped yet, so with three on the stack the index must already be 2.
        ASSERT_EQ(key_history_index, int(stack.size()) - 1);
        stack.pop_back();
        continue;
      }
      Ply ply;
      ply.board_before = board;
      std::memcpy(&ply.parent, current_state, sizeof ply.parent);
      const int us = current_state->side_to_move;
      // Passing while in check would let the king be captured, so null moves are made only out of
      // check.
      if (rng() % 8 == 0 && !in_check(us)) {
        ply.move = 0;
        make_null_move();
      } else {
        const std::vector<Move> moves = legal_moves();
        // Mate or stalemate ends the game early, and the loop after the steps still unwinds what
        // was played.
        if (moves.empty()) break;
        // Favour captures and promotions so the material paths get exercised.
        Move m = moves[rng() % moves.size()];
        // Two further draws replace the choice when they hit an occupied square, en passant or a
        // promotion. If a quarter of the moves are of that kind, one gets played with probability
        // 1 - (3/4)^3, about 58 percent instead of 25.
        for (int tries = 0; tries < 2; ++tries) {
          const Move c = moves[rng() % moves.size()];
          if (board.squares[move_to(c)] || is_ep_or_promotion(c)) m = c;
        }
        ply.move = m;
        play(m);
      }
      stack.push_back(ply);
      ASSERT_TRUE(matches_scratch()) << "game " << game << " step " << step;
      // Making a move may fill only the new record. The parent, one slot below, has to stay as it
      // was saved, because unmake returns to it without rebuilding it.
      ASSERT_EQ(std::memcmp(&ply.parent, current_state - 1, sizeof ply.parent), 0)
          << "parent record changed";
      overflow_seen += (current_state->material_index & MATERIAL_OVERFLOW) != 0;
      ++checked;
    }
    // Whatever is left of the game is taken back to the root, so the pointer and index checks
    // below prove that makes and unmakes balanced.
    while (!stack.empty()) {
      if (stack.back().move)
        take_back(stack.back().move);
      else
        unmake_null_move();
      ASSERT_EQ(std::memcmp(&stack.back().board_before, &board, sizeof board), 0);
      stack.pop_back();
    }
    ASSERT_EQ(current_state, &state_stack[0]);
    ASSERT_EQ(key_history_index, 0);
  }
  // Guards against an empty success: the walks must have compared thousands of positions, and the
  // material overflow must have come up in at least one of them.
  EXPECT_GT(checked, 5000);
  EXPECT_GT(overflow_seen, 0);
}

}  // namespace
