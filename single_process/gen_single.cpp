// The capture, quiet-check and evasion generators of the single-process revision. They write
// exactly the moves of the multi-process revision's generators, in the same order, and end the
// list at the same place; only the ordering scores differ. Every score is a cell of this
// revision's CAPTURE_SCORE table (value << 26): the entries that carry fixed marks elsewhere
// (queen promotions, discovered checks) or no score (a checking knight promotion) take the cells
// named below, so the picker's sort orders them among the captures by those values.
#include "board/bitops.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"

namespace {

inline u32 cell(int attacker, int victim) { return u32(CAPTURE_SCORE[attacker][victim]); }

// A pushed queen promotion ranks like a queen taking a queen (25).
inline u32 queen_push_score() { return cell(WHITE_QUEEN, BLACK_QUEEN); }
// A queen promotion that captures: 26 for a pawn or minor victim, 28 for a rook, 30 for a queen.
inline u32 queen_capture_score(int victim) {
  if (victim < WHITE_ROOK) return cell(WHITE_ROOK, BLACK_QUEEN);
  if (victim < WHITE_QUEEN) return cell(WHITE_KNIGHT, BLACK_QUEEN);
  return cell(WHITE_KING, BLACK_QUEEN);
}
// A checking knight promotion: by a push like a knight taking a knight (13), with a capture like
// the king taking the victim.
inline u32 knight_push_score() { return cell(WHITE_KNIGHT, BLACK_KNIGHT); }
inline u32 knight_capture_score(int victim) { return cell(WHITE_KING, victim); }
// Discovered checks: a pawn push like a queen taking a pawn (1), any other move like the king
// taking what stands on the target (0 on an empty square).
inline u32 discovered_push_score() { return cell(WHITE_QUEEN, WHITE_PAWN); }
inline u32 discovered_move_score(int victim) { return cell(WHITE_KING, victim); }

inline bool is_slider(int piece) { return piece >= 6 && piece < 14; }

// Every move of the unit on `from` onto `targets`, each scored as its capture of the target.
inline MoveListEntry* push_captures(MoveListEntry* list, const MoveListEntry* last, int piece,
                                    int from, u64 targets) {
  while (targets) {
    const int to = pop_lsb(targets);
    list = push_entry(list, last, cell(piece, board.squares[to]) | make_move_code(from, to));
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
  if (st->ep_square) {
    const int to = st->ep_square;
    u64 capturers = PAWN_ATTACKS[Them][to] & pawns;
    while (capturers) {
      const int from = pop_lsb(capturers);
      list = push_entry(
          list, last,
          cell(Pawn, piece_of(WHITE_PAWN, Them)) | make_move_code(from, to, MOVE_EN_PASSANT));
    }
  }

  // 2. Promotions by a push, whatever the targets; the knight only when it checks.
  u64 pushers = pawns & SeventhRank & shift_by<-Up>(~occ);
  while (pushers) {
    const int from = pop_lsb(pushers);
    const int to = from + Up;
    list =
        push_entry(list, last, queen_push_score() | make_move_code(from, to, MOVE_PROMOTION_QUEEN));
    if (knight_checks & square_bit(to))
      list = push_entry(list, last,
                        knight_push_score() | make_move_code(from, to, MOVE_PROMOTION_KNIGHT));
  }

  // 3, 4. Promotions with capture onto the targets, towards the h-file first.
  const u64 promoting = pawns & SeventhRank;
  u64 to_h = shift_by<TowardsH>(promoting & ~FILE_MASKS[7]) & targets;
  while (to_h) {
    const int to = pop_lsb(to_h);
    const int from = to - TowardsH;
    const int victim = board.squares[to];
    list = push_entry(list, last,
                      queen_capture_score(victim) | make_move_code(from, to, MOVE_PROMOTION_QUEEN));
    if (knight_checks & square_bit(to))
      list = push_entry(
          list, last,
          knight_capture_score(victim) | make_move_code(from, to, MOVE_PROMOTION_KNIGHT));
  }
  u64 to_a = shift_by<TowardsA>(promoting & ~FILE_MASKS[0]) & targets;
  while (to_a) {
    const int to = pop_lsb(to_a);
    const int from = to - TowardsA;
    const int victim = board.squares[to];
    list = push_entry(list, last,
                      queen_capture_score(victim) | make_move_code(from, to, MOVE_PROMOTION_QUEEN));
    if (knight_checks & square_bit(to))
      list = push_entry(
          list, last,
          knight_capture_score(victim) | make_move_code(from, to, MOVE_PROMOTION_KNIGHT));
  }

  // 5. Nothing of ours reaches a target: the rest would be empty.
  if (targets & st->attacks[Us]) {
    // 6. Pawn captures below the last rank.
    const u64 capturers = pawns & ~SeventhRank;
    u64 h_side = shift_by<TowardsH>(capturers & ~FILE_MASKS[7]) & targets;
    while (h_side) {
      const int to = pop_lsb(h_side);
      list =
          push_entry(list, last, cell(Pawn, board.squares[to]) | make_move_code(to - TowardsH, to));
    }
    u64 a_side = shift_by<TowardsA>(capturers & ~FILE_MASKS[0]) & targets;
    while (a_side) {
      const int to = pop_lsb(a_side);
      list =
          push_entry(list, last, cell(Pawn, board.squares[to]) | make_move_code(to - TowardsA, to));
    }

    // 7. The king, never onto a defended unit.
    const int king = lsb(board.piece_bitboards[piece_of(WHITE_KING, Us)]);
    list = push_captures(list, last, piece_of(WHITE_KING, Us), king,
                         KING_ATTACKS[king] & targets & ~st->attacks[Them]);

    // 8-11. Knights, bishops of both colours together, rooks, queens.
    list = push_piece_moves(list, last, board.piece_bitboards[piece_of(WHITE_KNIGHT, Us)], targets,
                            [](int s) { return KNIGHT_ATTACKS[s]; });
    list = push_piece_moves(list, last,
                            board.piece_bitboards[piece_of(WHITE_LIGHT_BISHOP, Us)] |
                                board.piece_bitboards[piece_of(WHITE_DARK_BISHOP, Us)],
                            targets, [occ](int s) { return bishop_attacks(s, occ); });
    list = push_piece_moves(list, last, board.piece_bitboards[piece_of(WHITE_ROOK, Us)], targets,
                            [occ](int s) { return rook_attacks(s, occ); });
    list = push_piece_moves(list, last, board.piece_bitboards[piece_of(WHITE_QUEEN, Us)], targets,
                            [occ](int s) { return queen_attacks(s, occ); });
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
        list = push_entry(list, last, discovered_push_score() | make_move_code(from, ahead));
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
                        discovered_move_score(board.squares[to]) | make_move_code(from, to));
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
  const bool all_targets = targets == ~u64(0);

  // 4.1 En passant of the checking pawn that has just advanced two squares.
  if ((targets & square_bit(checker)) && st->ep_square && st->ep_square == checker + Up) {
    const int to = st->ep_square;
    u64 capturers = PAWN_ATTACKS[Them][to] & pawns;
    while (capturers) {
      const int from = pop_lsb(capturers);
      list = push_entry(
          list, last,
          cell(Pawn, piece_of(WHITE_PAWN, Them)) | make_move_code(from, to, MOVE_EN_PASSANT));
    }
  }

  // 4.2 Pawn captures of the checker; on the last rank as queen promotion, whatever the targets.
  const int victim = board.squares[checker];
  u64 capturers = PAWN_ATTACKS[Them][checker] & pawns;
  if (square_bit(checker) & LastRank) {
    while (capturers) {
      const int from = pop_lsb(capturers);
      list = push_entry(
          list, last,
          queen_capture_score(victim) | make_move_code(from, checker, MOVE_PROMOTION_QUEEN));
    }
  } else if (targets & square_bit(checker)) {
    while (capturers) {
      const int from = pop_lsb(capturers);
      list = push_entry(list, last, cell(Pawn, victim) | make_move_code(from, checker));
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
      list = push_entry(list, last,
                        queen_push_score() | make_move_code(from, to, MOVE_PROMOTION_QUEEN));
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
  list = push_piece_moves(list, last, board.piece_bitboards[piece_of(WHITE_KNIGHT, Us)], block,
                          [](int s) { return KNIGHT_ATTACKS[s]; });
  list = push_piece_moves(list, last,
                          board.piece_bitboards[piece_of(WHITE_LIGHT_BISHOP, Us)] |
                              board.piece_bitboards[piece_of(WHITE_DARK_BISHOP, Us)],
                          block, [occ](int s) { return bishop_attacks(s, occ); });
  list = push_piece_moves(list, last, board.piece_bitboards[piece_of(WHITE_ROOK, Us)], block,
                          [occ](int s) { return rook_attacks(s, occ); });
  list = push_piece_moves(list, last, board.piece_bitboards[piece_of(WHITE_QUEEN, Us)], block,
                          [occ](int s) { return queen_attacks(s, occ); });

  // 4.7 End of the list.
  *list = 0;
  return list;
}

template MoveListEntry* generate_captures<WHITE>(MoveListEntry*, MoveListEntry*);
template MoveListEntry* generate_captures<BLACK>(MoveListEntry*, MoveListEntry*);
template MoveListEntry* generate_quiet_checks<WHITE>(MoveListEntry*, MoveListEntry*);
template MoveListEntry* generate_quiet_checks<BLACK>(MoveListEntry*, MoveListEntry*);
template MoveListEntry* generate_evasions<WHITE>(MoveListEntry*, MoveListEntry*);
template MoveListEntry* generate_evasions<BLACK>(MoveListEntry*, MoveListEntry*);
