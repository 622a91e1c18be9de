// The "position" command and the move text: the known conversions, the moves played into the
// root record, the key history kept short, and bad input of every kind (malformed FEN, garbled
// or illegal move tokens, over-long lists) refused without harm to the position.
#include "control/position_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "board/position.h"
#include "board/tables.h"
#include "control/hash_memory.h"
#include "control/new_game.h"
#include "control/search_control.h"
#include "control/uci.h"

namespace {

// What a position command leaves behind, without the evaluation by-products.
struct PositionState {
  // Laid out without padding, so that comparing the bytes compares the fields.
  Board board;
  u64 key, pawn_key;
  i32 material_index, pst_score;
  u8 side, castling, ep_square, fifty;
  i32 history_index;
  u32 previous_own_move;
  u32 reserved;
  u64 history[KEY_HISTORY_SIZE];

  static PositionState take() {
    PositionState s;
    std::memset(&s, 0, sizeof s);
    const StateRecord& r = state_stack[0];
    s.board = ::board;
    s.key = r.key;
    s.pawn_key = r.pawn_key;
    s.material_index = r.material_index;
    s.pst_score = r.pst_score;
    s.side = r.side_to_move;
    s.castling = r.castling;
    s.ep_square = r.ep_square;
    s.fifty = r.fifty_counter;
    s.history_index = key_history_index;
    std::memcpy(s.history, key_history, sizeof(u64) * (key_history_index + 1));
    s.previous_own_move = ::previous_own_move;
    return s;
  }
  bool operator==(const PositionState& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};
static_assert(sizeof(PositionState) == 232 + 8 * KEY_HISTORY_SIZE);

class PositionCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_tables();
    allocate_hash();
  }
  void SetUp() override {
    search_running = 0;
    new_game(0);
  }

  // Runs one line as "position" and returns what it printed.
  static std::string run(const std::string& line) {
    std::memset(command_line, 'x', sizeof command_line);  // an earlier, longer line
    std::memcpy(command_line, line.c_str(), line.size() + 1);
    ::testing::internal::CaptureStdout();
    execute_command_line();
    return ::testing::internal::GetCapturedStdout();
  }

  static void expect_board_consistent() {
    for (int s = 0; s < 64; ++s) {
      const int c = board.squares[s];
      for (int p = 2; p < 16; ++p) EXPECT_EQ((board.piece_bitboards[p] >> s) & 1, u64(c == p)) << s;
      EXPECT_EQ((board.piece_bitboards[WHITE] >> s) & 1, u64(c != 0 && (c & 1) == 0)) << s;
      EXPECT_EQ((board.piece_bitboards[BLACK] >> s) & 1, u64(c != 0 && (c & 1) == 1)) << s;
    }
    EXPECT_EQ(current_state, &state_stack[0]);
  }
};

constexpr int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

TEST_F(PositionCommand, MoveTextTable) {
  struct Case {
    const char* fen;
    const char* text;
    Move move;
  } cases[] = {
      {START_FEN, "e2e4", 0x031c},
      {START_FEN, "g1f3", make_move_code(sq("g1"), sq("f3"))},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 0x1106},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", make_move_code(4, 2, MOVE_CASTLING)},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", make_move_code(60, 62, MOVE_CASTLING)},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8b", make_move_code(49, 57, 0x8000)},  // dark b8
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8b", make_move_code(48, 56, 0x6000)},   // light a8
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", make_move_code(48, 56, 0xc000)},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8r", make_move_code(48, 56, 0xa000)},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", make_move_code(48, 56, 0x4000)},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4e3", make_move_code(27, 20, MOVE_EN_PASSANT)},
      {"4k3/8/8/8/3pP1n1/8/8/4K3 b - e3 0 1", "g4e3", make_move_code(30, 20)},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1", "d4d3", make_move_code(27, 19)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_position_fen(c.fen)) << c.fen;
    std::strcpy(pv_text, c.text);
    EXPECT_EQ(text_to_move(), c.move) << c.text;
    char text[8];
    move_to_text(c.move, text);
    EXPECT_STREQ(text, c.text);
  }
  // A carriage return or any other fifth character is no promotion.
  ASSERT_TRUE(set_position_fen(START_FEN));
  std::strcpy(pv_text, "e2e4\r");
  EXPECT_EQ(text_to_move(), 0x031c);
}

TEST_F(PositionCommand, MovesArePlayedIntoTheRootRecord) {
  EXPECT_EQ(run("position startpos moves e2e4 e7e5"), "");
  EXPECT_EQ(previous_own_move, 0x031cu);
  EXPECT_EQ(board.squares[sq("e4")], WHITE_PAWN);
  EXPECT_EQ(board.squares[sq("e5")], BLACK_PAWN);
  EXPECT_EQ(state_stack[0].side_to_move, WHITE);
  EXPECT_EQ(key_history_index, 0);  // the pawn move reset the fifty-move counter
  expect_board_consistent();

  run("position startpos moves e2e4 e7e5 g1f3");
  EXPECT_EQ(previous_own_move, u32(make_move_code(sq("e7"), sq("e5"))));
  run("position startpos moves e2e4");
  EXPECT_EQ(previous_own_move, 0u);

  // Castling moves the rook too; en passant removes the pawn; a knight to the en-passant
  // square is an ordinary move.
  run("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1");
  EXPECT_EQ(board.squares[sq("g1")], WHITE_KING);
  EXPECT_EQ(board.squares[sq("f1")], WHITE_ROOK);
  EXPECT_EQ(board.squares[sq("h1")], EMPTY);
  EXPECT_EQ(state_stack[0].castling, CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG);
  run("position fen 4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1 moves e2e4 d4e3");
  EXPECT_EQ(board.squares[sq("e4")], EMPTY);
  EXPECT_EQ(board.squares[sq("e3")], BLACK_PAWN);
  run("position fen 4k3/8/8/8/3p2n1/8/4P3/4K3 w - - 0 1 moves e2e4 g4e3");
  EXPECT_EQ(board.squares[sq("e4")], WHITE_PAWN);
  EXPECT_EQ(board.squares[sq("e3")], BLACK_KNIGHT);
  run("position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8b");
  EXPECT_EQ(board.squares[sq("b8")], WHITE_DARK_BISHOP);
  expect_board_consistent();
}

TEST_F(PositionCommand, LineFormsThatStillWork) {
  run("position startpos moves e2e4 e7e5");
  const PositionState after_two = PositionState::take();
  const char* lines[] = {
      "position startpos moves e2e4 e7e5\r",  // a carriage return ends the list
      "position startpos moves e2e4 e7e5 ",
      "position startpos moves  e2e4   e7e5",
      "position moves e2e4 e7e5",  // neither "fen " nor startpos: the start position
      "position xyz moves e2e4 e7e5",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 e7e5",
  };
  for (const char* line : lines) {
    new_game(0);
    EXPECT_EQ(run(line), "") << line;
    EXPECT_TRUE(PositionState::take() == after_two) << line;
  }
  run("position startpos moves");  // "moves" without a blank: no list
  EXPECT_EQ(board.squares[sq("e2")], WHITE_PAWN);
}

TEST_F(PositionCommand, RefusedFenKeepsThePreviousPosition) {
  const char* fens[] = {
      "",
      "   ",
      "rnbqkbnr/pppp",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
      "rnbqkbnr/pppxpppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "8/8/8/8/8/8/8/8 w - - 0 1",                         // no kings
      "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",                    // two White kings
      "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1",             // nine Black pawns
      "4k2P/8/8/8/8/8/8/4K3 w - - 0 1",                    // pawn on the last rank
      "4k3/8/8/8/8/8/8/p3K3 b - - 0 1",                    // pawn on the first rank
      "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",                   // the side not to move is in check
      "qqqqkqqq/qqqqqqqq/qqqqqqqq/8/8/8/8/4K3 w - - 0 1",  // more than sixteen units
  };
  run("position startpos moves g1f3 g8f6 f3g1");
  const PositionState before = PositionState::take();
  const StateRecord record = state_stack[0];
  for (const char* fen : fens) {
    const std::string out = run(std::string("position fen ") + fen + " moves e7e5");
    EXPECT_EQ(out.rfind("info string ", 0), 0u) << fen;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_TRUE(PositionState::take() == before) << fen;
    EXPECT_EQ(std::memcmp(&record, &state_stack[0], sizeof record), 0) << fen;
  }
  // Text as long as the line buffer allows: the parser stops at the first fault.
  for (char c : {'1', 'p', '/', ' '}) {
    const std::string out = run("position fen " + std::string(COMMAND_LINE_SIZE - 20, c));
    EXPECT_EQ(out.rfind("info string ", 0), 0u) << c;
    EXPECT_TRUE(PositionState::take() == before) << c;
  }
  // While a search runs, "position" is not even looked at.
  search_running = 1;
  EXPECT_EQ(run("position startpos moves e2e4"), "");
  EXPECT_TRUE(PositionState::take() == before);
  search_running = 0;
}

TEST_F(PositionCommand, BadMoveTokenEndsTheListAndIsNamed) {
  struct Case {
    const char* start;  // the position and the good moves
    const char* token;  // the first move that is refused
  } cases[] = {
      {"startpos moves e2e4 e7e5", "zz99"},
      {"startpos moves e2e4 e7e5", "e2"},
      {"startpos moves e2e4 e7e5", "e2e4e5"},
      {"startpos moves e2e4 e7e5", "e9e4"},
      {"startpos moves e2e4 e7e5", "E2E4"},
      {"startpos moves e2e4 e7e5", "g1f3x"},  // no promotion letter
      {"startpos moves e2e4 e7e5", "g1f3q"},  // promotion of a knight
      {"startpos moves e2e4 e7e5", "e2e4"},   // nothing on e2 any more
      {"startpos moves e2e4 e7e5", "d7d5"},   // Black's pawn, White to move
      {"startpos moves e2e4 e7e5", "d1d2"},   // onto its own unit
      {"startpos moves e2e4 e7e5", "a1a3"},   // through its own pawn
      {"startpos moves e2e4 e7e5", "e4e5"},   // a pawn push onto a unit
      {"startpos moves e2e4 e7e5", "e1g1"},   // castling through the bishop
      {"startpos moves e2e4 e7e5", "g1g3"},   // no knight move
      {"startpos", "e2e5"},
      {"startpos", "e1e2"},
      {"fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8"},     // promotion letter missing
      {"fen 4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1", "a1a2"},   // leaves the king in check
      {"fen 4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1", "e1c1"},   // castling out of check
      {"fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3"},  // pinned bishop
      {"fen 8/8/8/K1pP3r/8/8/8/7k w - c6 0 1", "d5c6"},   // en passant opens the rank
      {"fen 4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1e2"},    // king into check
      {"fen 4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "e1c1"},     // no castling right
      // En passant only right after the double step.
      {"fen 4k3/8/8/8/4p3/8/3P4/4K3 w - - 0 1 moves d2d4 e8e7 e1f2", "e4d3"},
      {"fen 4k3/8/8/8/8/8/8/4K2r w - - 0 1", "e1h1"},  // no king step
  };
  for (const Case& c : cases) {
    new_game(0);
    const std::string good = std::string("position ") + c.start;
    const std::string with_moves =
        good.find(" moves") == std::string::npos ? good + " moves" : good;
    EXPECT_EQ(run(good), "") << good;
    const PositionState expected = PositionState::take();
    new_game(0);
    const std::string out = run(with_moves + " " + c.token + " e7e6 d2d4");
    EXPECT_EQ(out.rfind("info string ", 0), 0u) << c.token;
    EXPECT_NE(out.find(c.token), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_TRUE(PositionState::take() == expected) << c.start << " / " << c.token;
    expect_board_consistent();
  }
}

TEST_F(PositionCommand, LegalEdgeMovesAreAccepted) {
  // The king takes the undefended checking rook; the king steps beside a rook's file; en passant
  // and castling where they are allowed.
  const char* lines[] = {
      "position fen 4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1 moves e1e2",
      "position fen 4k3/8/8/8/8/8/3r4/4K3 w - - 0 1 moves e1f1",
      "position fen 4k3/8/8/8/4p3/8/3P4/4K3 w - - 0 1 moves d2d4 e4d3",
      "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1c1 e8g8",
      "position fen 4k3/8/8/8/8/8/8/4K2r w - - 0 1 moves e1f2",
  };
  for (const char* line : lines) {
    EXPECT_EQ(run(line), "") << line;
    expect_board_consistent();
  }
}

TEST_F(PositionCommand, LongMoveListsKeepTheKeyHistoryInBounds) {
  // Knights out and back: every four plies the start position again, and no irreversible move,
  // so the fifty-move counter stops at 255 and the history keeps the last 256 keys.
  u64 cycle_keys[4];
  const char* prefixes[] = {"", " g1f3", " g1f3 g8f6", " g1f3 g8f6 f3g1"};
  for (int i = 0; i < 4; ++i) {
    run(std::string("position startpos moves") + prefixes[i]);
    cycle_keys[i] = state_stack[0].key;
  }
  for (int cycles : {1, 300, 700, 3000}) {
    std::string line = "position startpos moves";
    for (int i = 0; i < cycles; ++i) line += " g1f3 g8f6 f3g1 f6g8";
    ASSERT_LT(line.size(), std::size_t(COMMAND_LINE_SIZE));
    EXPECT_EQ(run(line), "");
    const int plies = 4 * cycles;
    const int kept = plies < 255 ? plies : 255;
    EXPECT_EQ(state_stack[0].fifty_counter, kept);
    ASSERT_EQ(key_history_index, kept);
    for (int i = 0; i <= kept; ++i)
      ASSERT_EQ(key_history[i], cycle_keys[(plies - kept + i) % 4]) << cycles << " " << i;
    EXPECT_EQ(state_stack[0].key, cycle_keys[0]);
    EXPECT_TRUE(is_repetition());
    expect_board_consistent();
  }
  // A pawn move at the end leaves a single key.
  std::string line = "position startpos moves";
  for (int i = 0; i < 600; ++i) line += " g1f3 g8f6 f3g1 f6g8";
  run(line + " e2e4");
  EXPECT_EQ(key_history_index, 0);
  EXPECT_EQ(key_history[0], state_stack[0].key);
}

TEST_F(PositionCommand, RandomGarbageNeverHarmsThePosition) {
  // Random FEN-like text and random move tokens: each command is either carried out or refused,
  // and the board always stays consistent (the sanitizer builds watch the reads and writes).
  std::mt19937 rng(12345);
  const std::string fen_chars = "pnbrqkPNBRQK12345678/ -wbKQkqabcdefgh0123456789";
  const std::string move_chars = "abcdefgh12345678qrbnx ";
  for (int i = 0; i < 400; ++i) {
    std::string fen;
    const int length = int(rng() % 90);
    for (int k = 0; k < length; ++k) fen += fen_chars[rng() % fen_chars.size()];
    run("position fen " + fen);
    expect_board_consistent();
    std::string moves = "position startpos moves";
    for (int k = 0; k < 8; ++k) {
      moves += ' ';
      const int n = 4 + int(rng() % 2);
      for (int j = 0; j < n; ++j) moves += move_chars[rng() % move_chars.size()];
    }
    run(moves);
    expect_board_consistent();
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
