// Entry writers and ordering scores shared by the capture and evasion generators. All inline, so
// each generator compiles to the same code as with them written out in place.
#pragma once

#include "board/bitops.h"
#include "board/build_config.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"

namespace movegen_detail {

inline u32 capture_score(int attacker, int victim) { return u32(CAPTURE_SCORE[attacker][victim]); }

constexpr u32 QUEEN_PROMOTION_SCORE = 0x21000000;

// Revision 2.8 marks queen promotions with a fixed score; revision 2.9 scores them with cells of
// its CAPTURE_SCORE table instead, so that its picker sorts them among the captures. The helpers
// return the whole entry, score | move, so that each entry stays one expression where it is
// written.

// A pushed queen promotion: 2.9 ranks it like a queen taking a queen (25).
inline u32 queen_push_entry(u32 move) {
  if constexpr (kRevision29)
    return capture_score(WHITE_QUEEN, BLACK_QUEEN) | move;
  else
    return QUEEN_PROMOTION_SCORE | move;
}

// A queen promotion that takes `victim`: 2.9 gives 26 for a pawn or minor victim, 28 for a rook
// and 30 for a queen.
inline u32 queen_capture_entry(int victim, u32 move) {
  if constexpr (kRevision29) {
    const u32 score = victim < WHITE_ROOK    ? capture_score(WHITE_ROOK, BLACK_QUEEN)
                      : victim < WHITE_QUEEN ? capture_score(WHITE_KNIGHT, BLACK_QUEEN)
                                             : capture_score(WHITE_KING, BLACK_QUEEN);
    return score | move;
  } else {
    return QUEEN_PROMOTION_SCORE | capture_score(0, victim) | move;
  }
}

// Every move of the unit on `from` onto `targets`, each scored as its capture of the target.
inline MoveListEntry* push_captures(MoveListEntry* list, const MoveListEntry* last, int piece,
                                    int from, u64 targets) {
  while (targets) {
    const int to = pop_lsb(targets);
    list =
        push_entry(list, last, capture_score(piece, board.squares[to]) | make_move_code(from, to));
  }
  return list;
}

// The units of `pieces` in square order, each onto attacks(square) & targets.
template <typename Attacks>
inline MoveListEntry* push_piece_moves(MoveListEntry* list, const MoveListEntry* last, u64 pieces,
                                       u64 targets, Attacks attacks) {
  while (pieces) {
    const int from = pop_lsb(pieces);
    list = push_captures(list, last, board.squares[from], from, attacks(from) & targets);
  }
  return list;
}

// Knights, bishops of both colours together, rooks, queens of Us, each onto targets.
template <int Us>
inline MoveListEntry* push_all_piece_moves(MoveListEntry* list, const MoveListEntry* last, u64 occ,
                                           u64 targets) {
  list = push_piece_moves(list, last, board.piece_bitboards[piece_of(WHITE_KNIGHT, Us)], targets,
                          [](int s) { return KNIGHT_ATTACKS[s]; });
  list = push_piece_moves(list, last,
                          board.piece_bitboards[piece_of(WHITE_LIGHT_BISHOP, Us)] |
                              board.piece_bitboards[piece_of(WHITE_DARK_BISHOP, Us)],
                          targets, [occ](int s) { return bishop_attacks(s, occ); });
  list = push_piece_moves(list, last, board.piece_bitboards[piece_of(WHITE_ROOK, Us)], targets,
                          [occ](int s) { return rook_attacks(s, occ); });
  return push_piece_moves(list, last, board.piece_bitboards[piece_of(WHITE_QUEEN, Us)], targets,
                          [occ](int s) { return queen_attacks(s, occ); });
}

// Every en-passant capture onto `to` (the record's ep_square) by Us's `pawns`. Neither
// revision's CAPTURE_SCORE depends on colour, so White's cell serves both sides.
template <int Us>
inline MoveListEntry* push_en_passant(MoveListEntry* list, const MoveListEntry* last, int to,
                                      u64 pawns) {
  constexpr int Them = Us ^ 1;
  u64 capturers = PAWN_ATTACKS[Them][to] & pawns;
  while (capturers) {
    const int from = pop_lsb(capturers);
    list = push_entry(
        list, last,
        capture_score(WHITE_PAWN, BLACK_PAWN) | make_move_code(from, to, MOVE_EN_PASSANT));
  }
  return list;
}

}  // namespace movegen_detail
