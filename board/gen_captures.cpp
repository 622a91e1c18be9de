// Capture and quiet-check generators. Squares are always taken from the lowest up, so the lists
// come out in the same order in every process and build.
#include "board/bitops.h"
#include "board/gen_helpers.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"

using namespace movegen_detail;

namespace {

constexpr u32 DISCOVERED_CHECK_SCORE = 0x40000000;

// Revision 2.8 leaves a checking knight promotion by a push unscored and marks discovered checks
// with a fixed score; revision 2.9 takes cells of its CAPTURE_SCORE table for these entries too.
// Like the queen promotion helpers, each returns the whole entry.

// A checking knight promotion by a push: 2.9 ranks it like a knight taking a knight (13).
inline u32 knight_push_entry(u32 move) {
  if constexpr (kRevision29)
    return capture_score(WHITE_KNIGHT, BLACK_KNIGHT) | move;
  else
    return move;
}

// A checking knight promotion that takes `victim`: 2.8 scores it as the pawn's capture, 2.9 as
// the king's.
template <int Us>
inline u32 knight_capture_entry(int victim, u32 move) {
  if constexpr (kRevision29)
    return capture_score(WHITE_KING, victim) | move;
  else
    return capture_score(piece_of(WHITE_PAWN, Us), victim) | move;
}

// A pawn push that uncovers a check: 2.9 ranks it like a queen taking a pawn (1).
inline u32 discovered_push_entry(u32 move) {
  if constexpr (kRevision29)
    return capture_score(WHITE_QUEEN, WHITE_PAWN) | move;
  else
    return DISCOVERED_CHECK_SCORE | move;
}

// Any other move that uncovers a check, onto `victim` (0 on an empty square): 2.9 scores it like
// the king taking the victim.
inline u32 discovered_move_entry(int victim, u32 move) {
  if constexpr (kRevision29)
    return capture_score(WHITE_KING, victim) | move;
  else
    return DISCOVERED_CHECK_SCORE | capture_score(0, victim) | move;
}

// Promotions with capture onto `to_set`, each from the square Dir (a diagonal step) behind it:
// the queen always, the knight when it checks.
template <int Us, int Dir>
inline MoveListEntry* push_promotion_captures(MoveListEntry* list, const MoveListEntry* last,
                                              u64 to_set, u64 knight_checks) {
  while (to_set) {
    const int to = pop_lsb(to_set);
    const int from = to - Dir;
    const int victim = board.squares[to];
    list = push_entry(list, last,
                      queen_capture_entry(victim, make_move_code(from, to, MOVE_PROMOTION_QUEEN)));
    if (knight_checks & square_bit(to))
      list = push_entry(
          list, last,
          knight_capture_entry<Us>(victim, make_move_code(from, to, MOVE_PROMOTION_KNIGHT)));
  }
  return list;
}

}  // namespace

template <int Us>
MoveListEntry* generate_captures(MoveListEntry* list, MoveListEntry* last) {
  constexpr int Them = Us ^ 1;
  constexpr int Up = Us == WHITE ? 8 : -8;
  constexpr int TowardsH = Us == WHITE ? 9 : -7;  // capture towards the h-file
  constexpr int TowardsA = Us == WHITE ? 7 : -9;  // capture towards the a-file
  constexpr u64 SeventhRank = Us == WHITE ? RANK_MASKS[6] : RANK_MASKS[1];
  constexpr int Pawn = piece_of(WHITE_PAWN, Us);

  const StateRecord* st = current_state;
  const u64 them = board.piece_bitboards[Them];
  const u64 occ = board.piece_bitboards[Us] | them;
  const u64 targets = st->capture_targets & them;
  const int enemy_king = lsb(board.piece_bitboards[piece_of(WHITE_KING, Them)]);
  const u64 knight_checks = KNIGHT_ATTACKS[enemy_king];
  const u64 pawns = board.piece_bitboards[Pawn];

  // 1. En passant, whatever the targets.
  if (st->ep_square) list = push_en_passant<Us>(list, last, st->ep_square, pawns);

  // 2. Promotions by a push, whatever the targets; the knight only when it checks.
  u64 pushers = pawns & SeventhRank & shift_by<-Up>(~occ);
  while (pushers) {
    const int from = pop_lsb(pushers);
    const int to = from + Up;
    list = push_entry(list, last, queen_push_entry(make_move_code(from, to, MOVE_PROMOTION_QUEEN)));
    if (knight_checks & square_bit(to))
      list = push_entry(list, last,
                        knight_push_entry(make_move_code(from, to, MOVE_PROMOTION_KNIGHT)));
  }

  // 3, 4. Promotions with capture onto the targets, towards the h-file first.
  const u64 promoting = pawns & SeventhRank;
  list = push_promotion_captures<Us, TowardsH>(
      list, last, shift_by<TowardsH>(promoting & ~FILE_MASKS[7]) & targets, knight_checks);
  list = push_promotion_captures<Us, TowardsA>(
      list, last, shift_by<TowardsA>(promoting & ~FILE_MASKS[0]) & targets, knight_checks);

  // 5. Nothing of ours reaches a target: the rest would be empty.
  if (targets & st->attacks[Us]) {
    // 6. Pawn captures below the last rank.
    const u64 capturers = pawns & ~SeventhRank;
    u64 h_side = shift_by<TowardsH>(capturers & ~FILE_MASKS[7]) & targets;
    while (h_side) {
      const int to = pop_lsb(h_side);
      list = push_entry(list, last,
                        capture_score(Pawn, board.squares[to]) | make_move_code(to - TowardsH, to));
    }
    u64 a_side = shift_by<TowardsA>(capturers & ~FILE_MASKS[0]) & targets;
    while (a_side) {
      const int to = pop_lsb(a_side);
      list = push_entry(list, last,
                        capture_score(Pawn, board.squares[to]) | make_move_code(to - TowardsA, to));
    }

    // 7. The king, never onto a defended unit.
    const int king = lsb(board.piece_bitboards[piece_of(WHITE_KING, Us)]);
    list = push_captures(list, last, piece_of(WHITE_KING, Us), king,
                         KING_ATTACKS[king] & targets & ~st->attacks[Them]);

    // 8-11. Knights, bishops of both colours together, rooks, queens.
    list = push_all_piece_moves<Us>(list, last, occ, targets);
  }

  // 12. End of the list.
  *list = 0;
  return list;
}

template <int Us>
MoveListEntry* generate_quiet_checks(MoveListEntry* list, MoveListEntry* last) {
  constexpr int Them = Us ^ 1;
  constexpr int Up = Us == WHITE ? 8 : -8;
  constexpr u64 SeventhRank = Us == WHITE ? RANK_MASKS[6] : RANK_MASKS[1];
  constexpr int Pawn = piece_of(WHITE_PAWN, Us);

  const StateRecord* st = current_state;
  const u64 us = board.piece_bitboards[Us];
  const u64 them = board.piece_bitboards[Them];
  const u64 occ = us | them;
  const int enemy_king = lsb(board.piece_bitboards[piece_of(WHITE_KING, Them)]);
  // A check may land on an empty square or on an enemy unit outside the capture targets.
  const u64 allowed = ~(st->capture_targets | us);
  // Our units whose move off the line uncovers a check by one of our sliders.
  const u64 discoverers = us & st->slider_blockers[Us];

  // 1. Discovered checks, every piece kind.
  u64 units = discoverers;
  while (units) {
    const int from = pop_lsb(units);
    const int piece = board.squares[from];
    const u64 off_line = allowed & ~LINE_THROUGH[enemy_king][from];
    u64 to_set;
    if (piece < 4) {
      if (square_bit(from) & SeventhRank) continue;  // its moves are promotions
      to_set = PAWN_ATTACKS[Us][from] & them & off_line;
      const int ahead = from + Up;
      if (!board.squares[ahead] && (off_line & square_bit(ahead)))
        list = push_entry(list, last, discovered_push_entry(make_move_code(from, ahead)));
    } else if (piece < 6) {
      to_set = KNIGHT_ATTACKS[from] & off_line;
    } else if (piece < 10) {
      to_set = bishop_attacks(from, occ) & off_line;
    } else if (piece < 12) {
      to_set = rook_attacks(from, occ) & off_line;
    } else if (piece < 14) {
      to_set = queen_attacks(from, occ) & off_line;
    } else {
      to_set = KING_ATTACKS[from] & ~st->attacks[Them] & off_line;
    }
    while (to_set) {
      const int to = pop_lsb(to_set);
      list = push_entry(list, last,
                        discovered_move_entry(board.squares[to], make_move_code(from, to)));
    }
  }

  // 2. Knight checks.
  const u64 knight_squares = KNIGHT_ATTACKS[enemy_king] & allowed;
  u64 knights =
      KNIGHT_TWICE[enemy_king] & board.piece_bitboards[piece_of(WHITE_KNIGHT, Us)] & ~discoverers;
  while (knights) {
    const int from = pop_lsb(knights);
    list = push_captures(list, last, piece_of(WHITE_KNIGHT, Us), from,
                         KNIGHT_ATTACKS[from] & knight_squares);
  }

  // 3. Pawn checks: captures, then the single push (a two-square push is not tried).
  const u64 pawn_squares = PAWN_ATTACKS[Them][enemy_king];
  u64 pawns = board.piece_bitboards[Pawn] & WITHIN_TWO[enemy_king] & ~discoverers & ~SeventhRank;
  while (pawns) {
    const int from = pop_lsb(pawns);
    list = push_captures(list, last, Pawn, from,
                         PAWN_ATTACKS[Us][from] & pawn_squares & them & allowed);
    const int ahead = from + Up;
    if (!board.squares[ahead] && (pawn_squares & square_bit(ahead)))
      list = push_entry(list, last, make_move_code(from, ahead));
  }

  // 4-6. Bishops of the enemy king's square colour, rooks, queens.
  const u64 diagonal_checks = bishop_attacks(enemy_king, occ) & allowed;
  const u64 straight_checks = rook_attacks(enemy_king, occ) & allowed;
  const int bishop = is_dark_square(enemy_king) ? piece_of(WHITE_DARK_BISHOP, Us)
                                                : piece_of(WHITE_LIGHT_BISHOP, Us);
  list = push_piece_moves(list, last, board.piece_bitboards[bishop] & ~discoverers, diagonal_checks,
                          [occ](int s) { return bishop_attacks(s, occ); });
  list =
      push_piece_moves(list, last, board.piece_bitboards[piece_of(WHITE_ROOK, Us)] & ~discoverers,
                       straight_checks, [occ](int s) { return rook_attacks(s, occ); });
  list = push_piece_moves(
      list, last, board.piece_bitboards[piece_of(WHITE_QUEEN, Us)] & ~discoverers,
      diagonal_checks | straight_checks, [occ](int s) { return queen_attacks(s, occ); });

  // 7. End of the list.
  *list = 0;
  return list;
}

template MoveListEntry* generate_captures<WHITE>(MoveListEntry*, MoveListEntry*);
template MoveListEntry* generate_captures<BLACK>(MoveListEntry*, MoveListEntry*);
template MoveListEntry* generate_quiet_checks<WHITE>(MoveListEntry*, MoveListEntry*);
template MoveListEntry* generate_quiet_checks<BLACK>(MoveListEntry*, MoveListEntry*);
