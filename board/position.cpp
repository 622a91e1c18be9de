#include "board/position.h"

#include <cstring>

#include "board/bitops.h"
#include "board/tables.h"
#include "eval/weights.h"
#include "search/hash.h"

Board board;
StateRecord state_stack[STATE_STACK_SIZE];
StateRecord* current_state = state_stack;
u64 key_history[KEY_HISTORY_SIZE];
i32 key_history_index;
u64 nodes;

namespace {

constexpr int SQ_A1 = 0, SQ_E1 = 4, SQ_H1 = 7, SQ_A8 = 56, SQ_E8 = 60, SQ_H8 = 63;

// Reads a zero-terminated text of at most `limit` bytes one character at a time; at the end
// it keeps answering 0 and never moves past the terminator.
struct TextCursor {
  const char* text;
  std::size_t limit;
  std::size_t pos = 0;

  char peek() const { return pos < limit ? text[pos] : '\0'; }
  void advance() {
    if (peek() != '\0') ++pos;
  }
  void skip_blanks() {
    while (peek() == ' ') advance();
  }
  bool at_field_end() const { return peek() == '\0' || peek() == ' '; }
};

bool refuse(const char** reason, const char* why) {
  if (reason) *reason = why;
  return false;
}

// Piece sets of a square array, indexed like Board::piece_bitboards.
void piece_sets_of(const u8* squares, u64* sets) {
  std::memset(sets, 0, 16 * sizeof(u64));
  for (int s = 0; s < 64; ++s) {
    if (squares[s]) {
      sets[squares[s]] |= square_bit(s);
      sets[squares[s] & 1] |= square_bit(s);
    }
  }
}

// The units of side `by` that attack square s, from the piece sets alone.
u64 attackers_of(const u64* sets, int s, int by) {
  const u64 occupancy = sets[WHITE] | sets[BLACK];
  const u64 bishops = sets[piece_of(WHITE_LIGHT_BISHOP, by)] |
                      sets[piece_of(WHITE_DARK_BISHOP, by)] | sets[piece_of(WHITE_QUEEN, by)];
  const u64 rooks = sets[piece_of(WHITE_ROOK, by)] | sets[piece_of(WHITE_QUEEN, by)];
  return (PAWN_ATTACKS[by ^ 1][s] & sets[piece_of(WHITE_PAWN, by)]) |
         (KNIGHT_ATTACKS[s] & sets[piece_of(WHITE_KNIGHT, by)]) |
         (KING_ATTACKS[s] & sets[piece_of(WHITE_KING, by)]) |
         (bishop_attacks(s, occupancy) & bishops) | (rook_attacks(s, occupancy) & rooks);
}

// Pieces beyond a side's initial set (one queen, two rooks, two knights, one bishop of each
// square colour) can only come from promotions. Bounding them by the missing pawns keeps every
// position within the move counts that the move lists are sized for.
int promoted_units(const u64* sets, int side) {
  constexpr int INITIAL[5][2] = {{WHITE_QUEEN, 1},
                                 {WHITE_ROOK, 2},
                                 {WHITE_KNIGHT, 2},
                                 {WHITE_LIGHT_BISHOP, 1},
                                 {WHITE_DARK_BISHOP, 1}};
  int extra = 0;
  for (const auto& [code, count] : INITIAL) {
    const int n = popcount_sw(sets[piece_of(code, side)]);
    if (n > count) extra += n - count;
  }
  return extra;
}

bool overflows(const u64* sets) {
  for (int side = WHITE; side <= BLACK; ++side) {
    if (popcount_sw(sets[piece_of(WHITE_KNIGHT, side)]) > 2 ||
        popcount_sw(sets[piece_of(WHITE_LIGHT_BISHOP, side)]) > 1 ||
        popcount_sw(sets[piece_of(WHITE_DARK_BISHOP, side)]) > 1 ||
        popcount_sw(sets[piece_of(WHITE_ROOK, side)]) > 2 ||
        popcount_sw(sets[piece_of(WHITE_QUEEN, side)]) > 2)
      return true;
  }
  return false;
}

}  // namespace

bool parse_fen(const char* text, FenSetup* out, const char** reason, std::size_t max_length) {
  if (text == nullptr) return refuse(reason, "no FEN text");
  TextCursor in{text, max_length};
  FenSetup setup{};

  // Placement, rank 8 down to rank 1.
  in.skip_blanks();
  for (int rank = 7; rank >= 0; --rank) {
    int file = 0;
    while (file < 8) {
      const char c = in.peek();
      if (c >= '1' && c <= '8') {
        file += c - '0';
        if (file > 8) return refuse(reason, "a rank of the placement is longer than eight files");
      } else if (FEN_PIECE[u8(c)] != 0) {
        int code = FEN_PIECE[u8(c)];
        // A bishop's code tells the colour of the squares it runs on.
        if ((code & 0xfe) == WHITE_LIGHT_BISHOP && is_dark_square(rank * 8 + file)) code += 2;
        setup.squares[rank * 8 + file] = u8(code);
        ++file;
      } else if (c == '\0') {
        return refuse(reason, "the placement is cut short");
      } else {
        return refuse(reason, "the placement holds a character that is no piece or count");
      }
      in.advance();
    }
    if (rank > 0) {
      if (in.peek() != '/') return refuse(reason, "a rank of the placement is not eight files");
      in.advance();
    }
  }
  if (in.peek() != ' ') return refuse(reason, "the placement is not followed by the side to move");

  // Side to move.
  in.skip_blanks();
  const char side = in.peek();
  if (side != 'w' && side != 'b') return refuse(reason, "the side to move is not w or b");
  setup.side_to_move = side == 'b' ? BLACK : WHITE;
  in.advance();
  if (!in.at_field_end()) return refuse(reason, "the side to move is not w or b");

  // Castling rights: "K", "Q", "k", "q", each only in this order; anything else in the field
  // is passed over.
  in.skip_blanks();
  if (in.peek() == '-') in.advance();
  if (in.peek() == 'K') setup.castling |= CASTLE_WHITE_SHORT, in.advance();
  if (in.peek() == 'Q') setup.castling |= CASTLE_WHITE_LONG, in.advance();
  if (in.peek() == 'k') setup.castling |= CASTLE_BLACK_SHORT, in.advance();
  if (in.peek() == 'q') setup.castling |= CASTLE_BLACK_LONG, in.advance();
  while (!in.at_field_end()) in.advance();

  // En-passant square, kept only when a pawn of the side to move can take there.
  in.skip_blanks();
  int ep = -1;
  const char ep_file = in.peek();
  if (ep_file >= 'a' && ep_file <= 'h') {
    in.advance();
    const char ep_rank = in.peek();
    if (ep_rank >= '1' && ep_rank <= '8') ep = (ep_rank - '1') * 8 + (ep_file - 'a');
  }

  // The position must be safe to search.
  u64 sets[16];
  piece_sets_of(setup.squares, sets);
  for (int c = WHITE; c <= BLACK; ++c) {
    if (popcount_sw(sets[piece_of(WHITE_KING, c)]) != 1)
      return refuse(reason, "each side needs exactly one king");
    if (popcount_sw(sets[piece_of(WHITE_PAWN, c)]) > 8)
      return refuse(reason, "a side has more than eight pawns");
    if (popcount_sw(sets[c]) > 16) return refuse(reason, "a side has more than sixteen units");
    if (promoted_units(sets, c) > 8 - popcount_sw(sets[piece_of(WHITE_PAWN, c)]))
      return refuse(reason, "a side has more promoted pieces than missing pawns");
  }
  if ((sets[WHITE_PAWN] | sets[BLACK_PAWN]) & (RANK_MASKS[0] | RANK_MASKS[7]))
    return refuse(reason, "a pawn stands on the first or last rank");
  const int us = setup.side_to_move, them = us ^ 1;
  if (attackers_of(sets, lsb(sets[piece_of(WHITE_KING, them)]), us))
    return refuse(reason, "the side not to move is in check");
  // No move gives more than a double check; the evasions are built for at most two checkers.
  if (popcount_sw(attackers_of(sets, lsb(sets[piece_of(WHITE_KING, us)]), them)) > 2)
    return refuse(reason, "the side to move is in check from more than two units");

  // Rights whose king or rook has left home cannot be used.
  const u8* sq = setup.squares;
  if (sq[SQ_E1] != WHITE_KING || sq[SQ_H1] != WHITE_ROOK) setup.castling &= ~CASTLE_WHITE_SHORT;
  if (sq[SQ_E1] != WHITE_KING || sq[SQ_A1] != WHITE_ROOK) setup.castling &= ~CASTLE_WHITE_LONG;
  if (sq[SQ_E8] != BLACK_KING || sq[SQ_H8] != BLACK_ROOK) setup.castling &= ~CASTLE_BLACK_SHORT;
  if (sq[SQ_E8] != BLACK_KING || sq[SQ_A8] != BLACK_ROOK) setup.castling &= ~CASTLE_BLACK_LONG;

  // The square must lie behind a pawn of the side not to move that has just advanced two
  // squares, with a pawn of the side to move beside it.
  if (ep >= 0 && rank_of(ep) == (us == WHITE ? 5 : 2) && sq[ep] == EMPTY) {
    const int pushed = ep ^ 8;
    const u64 beside =
        ((square_bit(pushed) << 1) & ~FILE_MASKS[0]) | ((square_bit(pushed) >> 1) & ~FILE_MASKS[7]);
    if (sq[pushed] == piece_of(WHITE_PAWN, them) && (beside & sets[piece_of(WHITE_PAWN, us)]))
      setup.ep_square = u8(ep);
  }

  *out = setup;
  return true;
}

void apply_fen_setup(const FenSetup& setup) {
  current_state = state_stack;
  std::memset(&board, 0, sizeof board);
  std::memset(&state_stack[0], 0, sizeof state_stack[0]);
  std::memcpy(board.squares, setup.squares, sizeof board.squares);
  state_stack[0].side_to_move = setup.side_to_move;
  state_stack[0].castling = setup.castling;
  state_stack[0].ep_square = setup.ep_square;
  finish_position_setup();
}

bool set_position_fen(const char* text, const char** reason) {
  FenSetup setup;
  if (!parse_fen(text, &setup, reason)) return false;
  apply_fen_setup(setup);
  return true;
}

bool material_overflows() { return overflows(board.piece_bitboards); }

void finish_position_setup() {
  hash_date = u16(hash_date + 1);
  if (hash_date > 32768) {
    hash_date = 2;
    rewind_hash_dates();
  }
  key_history_index = 0;

  StateRecord& st = state_stack[0];
  u64 key = ZOBRIST_PIECE[0][0] ^ ZOBRIST_CASTLE[st.castling];
  if (st.side_to_move == BLACK) key ^= ZOBRIST_SIDE;
  if (st.ep_square) key ^= ZOBRIST_EP[st.ep_square & 7];
  u64 pawn_key = ZOBRIST_CASTLE[st.castling];
  i32 material = 0;
  PackedScore pst;

  std::memset(board.piece_bitboards, 0, sizeof board.piece_bitboards);
  for (int s = 0; s < 64; ++s) {
    const int c = board.squares[s];
    if (c == EMPTY) continue;
    board.piece_bitboards[c] |= square_bit(s);
    board.piece_bitboards[c & 1] |= square_bit(s);
    key ^= ZOBRIST_PIECE[c][s];
    if (c < WHITE_KNIGHT || c >= WHITE_KING) pawn_key ^= ZOBRIST_PIECE[c][s];
    if (c < WHITE_KING) material += MATERIAL_CODE[c];
    pst += PIECE_SQUARE[c][s];
  }
  if (material_overflows()) material |= MATERIAL_OVERFLOW;

  st.key = key;
  st.pawn_key = pawn_key;
  st.material_index = material;
  st.pst_score = pst.value;
  st.captured = 0;
  st.killers[0] = st.killers[1] = 0;
  st.fifty_counter = 0;
  key_history[0] = key;
}
