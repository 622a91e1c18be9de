// Move tests of the searches; see move_tests.h.
#include "search/move_tests.h"

#include "board/make_move.h"
#include "search/ordering_tables.h"

namespace {

inline u64 occupancy() { return board.piece_bitboards[WHITE] | board.piece_bitboards[BLACK]; }

inline u64 pieces(int white_code, int side) {
  return board.piece_bitboards[piece_of(white_code, side)];
}

inline u64 bishops_of(int side) {
  return pieces(WHITE_LIGHT_BISHOP, side) | pieces(WHITE_DARK_BISHOP, side);
}

// The lines of a slider kind from a square: bishops diagonals, rooks files and ranks, queens
// both. Codes 6..13.
inline u64 slider_lines(int piece, int square) {
  if (piece < 10) return BISHOP_LINES[square];
  if (piece < 12) return ROOK_LINES[square];
  return QUEEN_LINES[square];
}

// Is `square` attacked by a unit of side `by`? Reads the board alone, so it holds right after
// make_move, before the new record is evaluated.
bool square_attacked(int square, int by) {
  const u64 bishops = bishops_of(by) | pieces(WHITE_QUEEN, by);
  const u64 rooks = pieces(WHITE_ROOK, by) | pieces(WHITE_QUEEN, by);
  return (PAWN_ATTACKS[by ^ 1][square] & pieces(WHITE_PAWN, by)) ||
         (KNIGHT_ATTACKS[square] & pieces(WHITE_KNIGHT, by)) ||
         (KING_ATTACKS[square] & pieces(WHITE_KING, by)) ||
         (bishop_attacks(square, occupancy()) & bishops) ||
         (rook_attacks(square, occupancy()) & rooks);
}

}  // namespace

template <int Us>
bool make_move_if_legal(u32 m) {
  constexpr int Them = Us ^ 1;
  if (!is_pseudo_legal<Us>(m) || !move_is_legal<Us>(m)) return false;
  make_move<Us>(m);
  if (square_attacked(lsb(pieces(WHITE_KING, Us)), Them)) {
    unmake_move<Us>(m);
    return false;
  }
  return true;
}

template <int Us>
bool is_pseudo_legal(u32 m) {
  constexpr int Them = Us ^ 1;
  constexpr int Up = Us == WHITE ? 8 : -8;
  constexpr u64 LastRank = Us == WHITE ? RANK_MASKS[7] : RANK_MASKS[0];
  constexpr u64 FourthRank = Us == WHITE ? RANK_MASKS[3] : RANK_MASKS[4];
  constexpr int E1 = Us == WHITE ? 4 : 60;
  const StateRecord* st = current_state;
  const int from = move_from(m);
  const int to = move_to(m);
  const int kind = move_kind(m);
  const int piece = board.squares[from];
  const int victim = board.squares[to];
  const u64 occ = occupancy();

  // 1, 2. Our unit moves; a unit on the target is the enemy's and not its king.
  if (piece == 0 || color_of(piece) != Us) return false;
  if (victim != 0 && (color_of(victim) != Them || victim >= 14)) return false;
  // 3. Sliders need a clear line.
  if (piece >= 6 && piece < 14 &&
      (!(QUEEN_LINES[from] & square_bit(to)) || (BETWEEN[from][to] & occ)))
    return false;

  const bool is_pawn = piece < 4;
  // 4. En passant: a pawn taking onto the en-passant square, which it must attack.
  if (kind == (MOVE_EN_PASSANT >> 12))
    return is_pawn && st->ep_square != 0 && to == st->ep_square &&
           (PAWN_ATTACKS[Us][from] & square_bit(to));
  // 5. Castling only by the king, promotions only by a pawn to the last rank; a stored move may
  // carry a kind that names no move at all, or a bishop of the other square colour.
  if (kind == (MOVE_CASTLING >> 12)) {
    if (piece < 14) return false;
  } else if (is_promotion(m)) {
    if (!is_pawn || !(LastRank & square_bit(to)) || (kind & 1) || kind > 12) return false;
    if (kind == (MOVE_PROMOTION_LIGHT_BISHOP >> 12) && is_dark_square(to)) return false;
    if (kind == (MOVE_PROMOTION_DARK_BISHOP >> 12) && !is_dark_square(to)) return false;
  } else if (kind != 0) {
    return false;
  }

  // 6. Pawns: push, two-square push from the start rank, or capture; the last rank only as a
  // promotion.
  if (is_pawn) {
    if ((LastRank & square_bit(to)) && !is_promotion(m)) return false;
    if (to == from + Up) return victim == 0;
    if (to == from + 2 * Up)
      return victim == 0 && !board.squares[from + Up] && (FourthRank & square_bit(to));
    return (PAWN_ATTACKS[Us][from] & square_bit(to)) && victim != 0;
  }

  if (piece >= 14) {
    // 7. Castling from the home square to one of the two castling squares.
    if (kind == (MOVE_CASTLING >> 12)) {
      const u64 attacked = st->attacks[Them];
      if (from != E1) return false;
      if (to == E1 + 2)
        return (st->castling & (Us == WHITE ? CASTLE_WHITE_SHORT : CASTLE_BLACK_SHORT)) &&
               !(occ & (square_bit(E1 + 1) | square_bit(E1 + 2))) &&
               !(attacked & (square_bit(E1) | square_bit(E1 + 1) | square_bit(E1 + 2)));
      if (to == E1 - 2)
        return (st->castling & (Us == WHITE ? CASTLE_WHITE_LONG : CASTLE_BLACK_LONG)) &&
               !(occ & (square_bit(E1 - 1) | square_bit(E1 - 2) | square_bit(E1 - 3))) &&
               !(attacked & (square_bit(E1) | square_bit(E1 - 1) | square_bit(E1 - 2)));
      return false;
    }
    // 8. A king step onto a square the enemy does not attack.
    return (KING_ATTACKS[from] & square_bit(to)) && !(st->attacks[Them] & square_bit(to));
  }

  // 9. Knights by table, sliders along their own lines (the path was tested above).
  if (piece < 6) return (KNIGHT_ATTACKS[from] & square_bit(to)) != 0;
  return (slider_lines(piece, from) & square_bit(to)) != 0;
}

template <int Us>
bool move_gives_check(u32 m) {
  constexpr int Them = Us ^ 1;
  constexpr u64 LastRank = Us == WHITE ? RANK_MASKS[7] : RANK_MASKS[0];
  const int from = move_from(m);
  const int to = move_to(m);
  const int piece = board.squares[from];
  const int king = lsb(pieces(WHITE_KING, Them));
  const u64 occ = occupancy();

  // 1. Discovered check: the unit leaves the line of one of our sliders.
  if ((current_state->slider_blockers[Us] & square_bit(from)) &&
      !(LINE_THROUGH[king][from] & square_bit(to)))
    return true;
  // 2. Pawns, with any promotion counted as attacking along the last rank.
  if (piece < 4) {
    if (PAWN_ATTACKS[Us][to] & square_bit(king)) return true;
    return (LastRank & square_bit(to)) && (LastRank & square_bit(king)) &&
           !(BETWEEN[to][king] & occ);
  }
  // 3. Pieces from their new square, through the occupancy before the move.
  if (piece < 6) return (KNIGHT_ATTACKS[to] & square_bit(king)) != 0;
  if (piece < 14) return (slider_lines(piece, to) & square_bit(king)) && !(BETWEEN[to][king] & occ);
  // 4. King moves (and so the castling rook) are not looked at.
  return false;
}

namespace {

// The attacker kinds in the order the exchange takes them: pawn, knight, both bishops, rook,
// queen, king.
enum AttackerKind { KIND_PAWN, KIND_KNIGHT, KIND_BISHOP, KIND_ROOK, KIND_QUEEN, KIND_KING };

struct Attacker {
  int square;
  int kind;
};

// The least valuable unit of `side` in `attackers` (the lowest square among equals).
inline Attacker least_valuable(u64 attackers, int side) {
  u64 b;
  if ((b = attackers & pieces(WHITE_PAWN, side))) return {lsb(b), KIND_PAWN};
  if ((b = attackers & pieces(WHITE_KNIGHT, side))) return {lsb(b), KIND_KNIGHT};
  if ((b = attackers & bishops_of(side))) return {lsb(b), KIND_BISHOP};
  if ((b = attackers & pieces(WHITE_ROOK, side))) return {lsb(b), KIND_ROOK};
  if ((b = attackers & pieces(WHITE_QUEEN, side))) return {lsb(b), KIND_QUEEN};
  return {lsb(attackers), KIND_KING};
}

// One side's capture on the target: the attacker leaves its set and the occupancy, and a
// reserve slider of the same side behind it joins the attackers. A knight leaves only its set
// (it opens no line worth looking at); the king leaves neither, as nothing may take it.
inline void take_attacker(Attacker a, int target, u64& attackers, u64& occ, u64 diagonal_reserve,
                          u64 straight_reserve) {
  if (a.kind == KIND_KING) return;
  attackers &= ~square_bit(a.square);
  if (a.kind == KIND_KNIGHT) return;
  occ &= ~square_bit(a.square);
  u64 reserve = 0;
  if (a.kind == KIND_PAWN || a.kind == KIND_BISHOP || a.kind == KIND_QUEEN)
    reserve |= diagonal_reserve;
  if (a.kind == KIND_ROOK || a.kind == KIND_QUEEN) reserve |= straight_reserve;
  u64 candidates = reserve & LINE_THROUGH[target][a.square] & ~attackers & occ;
  while (candidates) {
    const int s = pop_lsb(candidates);
    if (!(BETWEEN[target][s] & occ)) {
      attackers |= square_bit(s);
      return;
    }
  }
}

}  // namespace

template <int Us>
bool see_passes(u32 m, int margin) {
  constexpr int Them = Us ^ 1;
  const StateRecord* st = current_state;
  const int from = move_from(m);
  const int to = move_to(m);
  const int mover = board.squares[from];
  const int a = PIECE_VALUES[mover];
  const int g = PIECE_VALUES[board.squares[to]];

  // 1-5. The cases settled without looking at the exchange.
  if (g - a >= margin) return true;
  if (mover >= 14) return true;
  if (st->slider_blockers[Us] & square_bit(from)) return true;
  if (move_kind(m) == (MOVE_EN_PASSANT >> 12)) return true;
  if (!(st->attacks[Them] & square_bit(to))) return true;

  // 6-8. A cheap enemy defender makes the capture lose at once.
  const u64 enemy_pawns = PAWN_ATTACKS[Us][to] & pieces(WHITE_PAWN, Them);
  if (enemy_pawns && a - g + margin > 90) return false;
  const u64 enemy_knights = KNIGHT_ATTACKS[to] & pieces(WHITE_KNIGHT, Them);
  if ((enemy_pawns | enemy_knights) && a - g > 325 - margin) return false;
  u64 occ = occupancy() & ~square_bit(from);
  const u64 diagonal_attacks = bishop_attacks(to, occ);
  if ((diagonal_attacks & bishops_of(Them)) && a - g > 325 - margin) return false;

  // 9. The swap loop over both sides' attackers, least valuable first.
  const u64 straight_attacks = rook_attacks(to, occ);
  const u64 enemy_diagonal = bishops_of(Them) | pieces(WHITE_QUEEN, Them);
  const u64 enemy_straight = pieces(WHITE_ROOK, Them) | pieces(WHITE_QUEEN, Them);
  const u64 own_diagonal = (bishops_of(Us) | pieces(WHITE_QUEEN, Us)) & ~square_bit(from);
  const u64 own_straight = (pieces(WHITE_ROOK, Us) | pieces(WHITE_QUEEN, Us)) & ~square_bit(from);
  u64 enemy_attackers = enemy_pawns | enemy_knights |
                        (KING_ATTACKS[to] & pieces(WHITE_KING, Them)) |
                        (diagonal_attacks & enemy_diagonal) | (straight_attacks & enemy_straight);
  u64 own_attackers = ((PAWN_ATTACKS[Them][to] & pieces(WHITE_PAWN, Us)) |
                       (KNIGHT_ATTACKS[to] & pieces(WHITE_KNIGHT, Us)) |
                       (KING_ATTACKS[to] & pieces(WHITE_KING, Us)) |
                       (diagonal_attacks & own_diagonal) | (straight_attacks & own_straight)) &
                      ~square_bit(from);
  const u64 enemy_diagonal_reserve = enemy_diagonal & BISHOP_LINES[to];
  const u64 enemy_straight_reserve = enemy_straight & ROOK_LINES[to];
  const u64 own_diagonal_reserve = own_diagonal & BISHOP_LINES[to];
  const u64 own_straight_reserve = own_straight & ROOK_LINES[to];

  int balance = g;
  int on_target = a;
  for (;;) {
    // 9.1 The enemy takes.
    if (!enemy_attackers) return true;
    const Attacker e = least_valuable(enemy_attackers, Them);
    balance -= on_target;
    on_target = PIECE_VALUES[board.squares[e.square]];
    take_attacker(e, to, enemy_attackers, occ, enemy_diagonal_reserve, enemy_straight_reserve);
    // 9.2 Even taking back would not reach the margin.
    if (balance < -15000) return false;
    balance += on_target;
    if (balance < margin) return false;
    // 9.3 We take back.
    if (!own_attackers) return false;
    const Attacker s = least_valuable(own_attackers, Us);
    on_target = PIECE_VALUES[board.squares[s.square]];
    take_attacker(s, to, own_attackers, occ, own_diagonal_reserve, own_straight_reserve);
    // 9.4 Even losing the recapturing unit keeps the margin.
    if (balance > 15000) return true;
    if (balance - on_target >= margin) return true;
  }
}

template <int Us>
bool move_answers_threat(u32 m, u32 threat) {
  if (threat == 0) return false;
  const int from = move_from(m);
  const int to = move_to(m);
  const int threat_from = move_from(threat);
  const int threat_to = move_to(threat);
  // 2. The threatened unit steps away.
  if (from == threat_to) return true;

  const u64 occ = occupancy();
  if (PIECE_VALUES[board.squares[threat_from]] >= PIECE_VALUES[board.squares[threat_to]]) {
    // 3.1 The mover defends the threatened square from its new square.
    const int piece = board.squares[from];
    if (piece < 4) {
      if (PAWN_ATTACKS[Us][to] & square_bit(threat_to)) return true;
    } else if (piece < 6) {
      if (KNIGHT_ATTACKS[to] & square_bit(threat_to)) return true;
    } else if (piece >= 14) {
      if (KING_ATTACKS[threat_to] & square_bit(to)) return true;
    } else {
      const bool already_defends =
          (slider_lines(piece, from) & square_bit(threat_to)) && !(BETWEEN[threat_to][from] & occ);
      if ((slider_lines(piece, to) & square_bit(threat_to)) && !already_defends &&
          !(BETWEEN[threat_to][to] & occ & ~square_bit(threat_from)))
        return true;
    }
    // 3.2 The move uncovers a defender behind it.
    const u64 line = LINE_THROUGH[threat_to][from];
    if (line && !(line & square_bit(to))) {
      const u64 queens = pieces(WHITE_QUEEN, Us);
      u64 defenders = (((bishops_of(Us) | queens) & BISHOP_LINES[threat_to]) |
                       ((pieces(WHITE_ROOK, Us) | queens) & ROOK_LINES[threat_to])) &
                      line;
      while (defenders) {
        const int s = pop_lsb(defenders);
        if ((BETWEEN[threat_to][s] & occ) == square_bit(from)) return true;
      }
    }
  }
  // 4. The move interposes on the threat's line without losing the unit.
  if ((BETWEEN[threat_to][threat_from] & square_bit(to)) && see_passes<Us>(m, 0)) return true;
  return false;
}

template <int Us>
int passed_pawn_push_extension(u32 m, int depth, int pv) {
  const int from = move_from(m);
  const int rank = Us == WHITE ? rank_of(from) : 7 - rank_of(from);
  if ((current_state->passers & square_bit(from)) && (rank == 5 || rank == 6) && depth < 16)
    return pv ? 2 : 1;
  return 0;
}

template bool is_pseudo_legal<WHITE>(u32);
template bool is_pseudo_legal<BLACK>(u32);
template bool make_move_if_legal<WHITE>(u32);
template bool make_move_if_legal<BLACK>(u32);
template bool move_gives_check<WHITE>(u32);
template bool move_gives_check<BLACK>(u32);
template bool see_passes<WHITE>(u32, int);
template bool see_passes<BLACK>(u32, int);
template bool move_answers_threat<WHITE>(u32, u32);
template bool move_answers_threat<BLACK>(u32, u32);
template int passed_pawn_push_extension<WHITE>(u32, int, int);
template int passed_pawn_push_extension<BLACK>(u32, int, int);
