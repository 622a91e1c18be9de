// Quiet-move generators: every quiet move scored by history, or only those whose learned gain
// reaches the record's threshold, scored by that gain. Both walk the moves in one order:
// castling, pawn pushes, knights, bishops, rooks, queens, king.
#include "board/bitops.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"
#include "search/ordering_tables.h"

namespace {

// Scores and writes one quiet move of the unit `piece`. With Gain, the move is written only
// when its gain reaches the threshold.
template <bool Gain>
struct QuietWriter {
  MoveListEntry* list;
  const MoveListEntry* last;
  int threshold;

  void add(int piece, Move m) {
    if constexpr (Gain) {
      const int gain = gain_table[piece][m & 0xfff];
      if (gain >= threshold) list = push_entry(list, last, (u32(gain + 0x4000) << 16) | m);
    } else {
      list =
          push_entry(list, last, (u32(history_ratio(history_table[piece][move_to(m)])) << 16) | m);
    }
  }

  template <typename Attacks>
  void add_pieces(u64 pieces, u64 targets, Attacks attacks) {
    while (pieces) {
      const int from = pop_lsb(pieces);
      const int piece = board.squares[from];
      u64 to_set = attacks(from) & targets;
      while (to_set) add(piece, make_move_code(from, pop_lsb(to_set)));
    }
  }
};

template <int Us, bool Gain>
MoveListEntry* write_quiets(MoveListEntry* list, MoveListEntry* last) {
  constexpr int Them = Us ^ 1;
  constexpr int Up = Us == WHITE ? 8 : -8;
  constexpr u64 SeventhRank = Us == WHITE ? RANK_MASKS[6] : RANK_MASKS[1];
  constexpr u64 ThirdRank = Us == WHITE ? RANK_MASKS[2] : RANK_MASKS[5];
  constexpr int King = piece_of(WHITE_KING, Us);
  constexpr int Pawn = piece_of(WHITE_PAWN, Us);
  constexpr int E1 = Us == WHITE ? 4 : 60;  // the king's home square
  constexpr int ShortRight = Us == WHITE ? CASTLE_WHITE_SHORT : CASTLE_BLACK_SHORT;
  constexpr int LongRight = Us == WHITE ? CASTLE_WHITE_LONG : CASTLE_BLACK_LONG;

  const StateRecord* st = current_state;
  const u64 occ = board.piece_bitboards[WHITE] | board.piece_bitboards[BLACK];
  const u64 empty = ~occ;
  const u64 enemy_attacks = st->attacks[Them];
  QuietWriter<Gain> out{list, last, st->gain_threshold};

  // 1, 2. Castling: the squares between king and rook empty, the king's path unattacked (on the
  // long side the square next to the rook may be attacked).
  if ((st->castling & ShortRight) && !(occ & (square_bit(E1 + 1) | square_bit(E1 + 2))) &&
      !(enemy_attacks & (square_bit(E1) | square_bit(E1 + 1) | square_bit(E1 + 2))))
    out.add(King, make_move_code(E1, E1 + 2, MOVE_CASTLING));
  if ((st->castling & LongRight) &&
      !(occ & (square_bit(E1 - 1) | square_bit(E1 - 2) | square_bit(E1 - 3))) &&
      !(enemy_attacks & (square_bit(E1) | square_bit(E1 - 1) | square_bit(E1 - 2))))
    out.add(King, make_move_code(E1, E1 - 2, MOVE_CASTLING));

  // 3. Pawn pushes below the last rank, by target square; the two-square push first.
  u64 single = shift_by<Up>(board.piece_bitboards[Pawn] & ~SeventhRank) & empty;
  while (single) {
    const int to = pop_lsb(single);
    if ((square_bit(to) & ThirdRank) && !board.squares[to + Up])
      out.add(Pawn, make_move_code(to - Up, to + Up));
    out.add(Pawn, make_move_code(to - Up, to));
  }

  // 4-7. Knights, bishops of both colours together, rooks, queens.
  out.add_pieces(board.piece_bitboards[piece_of(WHITE_KNIGHT, Us)], empty,
                 [](int s) { return KNIGHT_ATTACKS[s]; });
  out.add_pieces(board.piece_bitboards[piece_of(WHITE_LIGHT_BISHOP, Us)] |
                     board.piece_bitboards[piece_of(WHITE_DARK_BISHOP, Us)],
                 empty, [occ](int s) { return bishop_attacks(s, occ); });
  out.add_pieces(board.piece_bitboards[piece_of(WHITE_ROOK, Us)], empty,
                 [occ](int s) { return rook_attacks(s, occ); });
  out.add_pieces(board.piece_bitboards[piece_of(WHITE_QUEEN, Us)], empty,
                 [occ](int s) { return queen_attacks(s, occ); });

  // 8. The king, to unattacked empty squares.
  out.add_pieces(board.piece_bitboards[King], empty & ~enemy_attacks,
                 [](int s) { return KING_ATTACKS[s]; });

  // 9. End of the list.
  *out.list = 0;
  return out.list;
}

}  // namespace

template <int Us>
MoveListEntry* generate_quiets(MoveListEntry* list, MoveListEntry* last) {
  return write_quiets<Us, false>(list, last);
}

template <int Us>
MoveListEntry* generate_gain_quiets(MoveListEntry* list, MoveListEntry* last) {
  return write_quiets<Us, true>(list, last);
}

template MoveListEntry* generate_quiets<WHITE>(MoveListEntry*, MoveListEntry*);
template MoveListEntry* generate_quiets<BLACK>(MoveListEntry*, MoveListEntry*);
template MoveListEntry* generate_gain_quiets<WHITE>(MoveListEntry*, MoveListEntry*);
template MoveListEntry* generate_gain_quiets<BLACK>(MoveListEntry*, MoveListEntry*);
