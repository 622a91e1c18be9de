// Check-evasion generator: king moves, and against a single checker its capture and the
// interpositions on the checking line.
#include "board/bitops.h"
#include "board/gen_helpers.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"

using namespace movegen_detail;

namespace {

constexpr u64 ALL_SQUARES = ~u64(0);

inline bool is_slider(int piece) { return piece >= 6 && piece < 14; }

}  // namespace

template <int Us>
MoveListEntry* generate_evasions(MoveListEntry* list, MoveListEntry* last) {
  constexpr int Them = Us ^ 1;
  constexpr int Up = Us == WHITE ? 8 : -8;
  constexpr u64 SeventhRank = Us == WHITE ? RANK_MASKS[6] : RANK_MASKS[1];
  constexpr u64 LastRank = Us == WHITE ? RANK_MASKS[7] : RANK_MASKS[0];
  constexpr u64 FourthRank = Us == WHITE ? RANK_MASKS[3] : RANK_MASKS[4];
  constexpr int Pawn = piece_of(WHITE_PAWN, Us);
  constexpr int King = piece_of(WHITE_KING, Us);

  const StateRecord* st = current_state;
  const u64 targets = st->capture_targets;
  const u64 us = board.piece_bitboards[Us];
  const u64 occ = us | board.piece_bitboards[Them];
  const int king = lsb(board.piece_bitboards[King]);
  const u64 queens = board.piece_bitboards[piece_of(WHITE_QUEEN, Them)];
  const u64 diagonal = board.piece_bitboards[piece_of(WHITE_LIGHT_BISHOP, Them)] |
                       board.piece_bitboards[piece_of(WHITE_DARK_BISHOP, Them)] | queens;
  const u64 straight = board.piece_bitboards[piece_of(WHITE_ROOK, Them)] | queens;

  // 1. The checkers: knights and pawns by table, sliders with a clear line to the king.
  u64 checkers = (KNIGHT_ATTACKS[king] & board.piece_bitboards[piece_of(WHITE_KNIGHT, Them)]) |
                 (PAWN_ATTACKS[Us][king] & board.piece_bitboards[piece_of(WHITE_PAWN, Them)]);
  u64 sliders = (BISHOP_LINES[king] & diagonal) | (ROOK_LINES[king] & straight);
  while (sliders) {
    const int s = pop_lsb(sliders);
    if (!(BETWEEN[king][s] & occ)) checkers |= square_bit(s);
  }
  if (!checkers) {  // not in check: nothing to answer
    *list = 0;
    return list;
  }

  // 2. King targets. The attack map does not mark the square behind the king on a slider's
  // line (the king itself blocks it), so the whole line through king and slider goes.
  u64 king_targets = KING_ATTACKS[king] & ~(st->attacks[Them] | us) & targets;
  const int checker = lsb(checkers);
  if (is_slider(board.squares[checker])) king_targets &= ~LINE_THROUGH[king][checker];

  // 3. Double check: only the king can move.
  const u64 others = clear_lsb(checkers);
  if (others) {
    const int second = lsb(others);
    if (is_slider(board.squares[second])) king_targets &= ~LINE_THROUGH[king][second];
    list = push_captures(list, last, King, king, king_targets);
    *list = 0;
    return list;
  }

  const u64 pawns = board.piece_bitboards[Pawn];
  const bool all_targets = targets == ALL_SQUARES;

  // 4.1 En passant of the checking pawn that has just advanced two squares.
  if ((targets & square_bit(checker)) && st->ep_square && st->ep_square == checker + Up)
    list = push_en_passant<Us>(list, last, st->ep_square, pawns);

  // 4.2 Pawn captures of the checker; on the last rank as queen promotion, whatever the targets.
  const int victim = board.squares[checker];
  u64 capturers = PAWN_ATTACKS[Them][checker] & pawns;
  if (square_bit(checker) & LastRank) {
    while (capturers) {
      const int from = pop_lsb(capturers);
      list = push_entry(
          list, last,
          queen_capture_entry(victim, make_move_code(from, checker, MOVE_PROMOTION_QUEEN)));
    }
  } else if (targets & square_bit(checker)) {
    while (capturers) {
      const int from = pop_lsb(capturers);
      list = push_entry(list, last, capture_score(Pawn, victim) | make_move_code(from, checker));
    }
  }

  // 4.3 The king moves.
  list = push_captures(list, last, King, king, king_targets);

  // 4.4 Interposing single pushes: promotions always, the others only with all targets.
  const u64 between = BETWEEN[king][checker];
  u64 pushers = pawns & shift_by<-Up>(between);
  while (pushers) {
    const int from = pop_lsb(pushers);
    const int to = from + Up;
    if (square_bit(from) & SeventhRank)
      list =
          push_entry(list, last, queen_push_entry(make_move_code(from, to, MOVE_PROMOTION_QUEEN)));
    else if (all_targets)
      list = push_entry(list, last, make_move_code(from, to));
  }

  // 4.5 Interposing two-square pushes.
  if (all_targets) {
    u64 doubles = between & FourthRank & shift_by<2 * Up>(pawns) & shift_by<Up>(~occ);
    while (doubles) {
      const int to = pop_lsb(doubles);
      list = push_entry(list, last, make_move_code(to - 2 * Up, to));
    }
  }

  // 4.6 Pieces capture the checker or interpose.
  const u64 block = (between | square_bit(checker)) & targets;
  list = push_all_piece_moves<Us>(list, last, occ, block);

  // 4.7 End of the list.
  *list = 0;
  return list;
}

template MoveListEntry* generate_evasions<WHITE>(MoveListEntry*, MoveListEntry*);
template MoveListEntry* generate_evasions<BLACK>(MoveListEntry*, MoveListEntry*);
