// Drawing patterns of small endgames, each written once for the strong side moving up the board.
#include "eval/endgame_rules.h"

#include "board/bitops.h"
#include "board/position.h"
#include "board/tables.h"
#include "eval/endgame_view.h"
#include "eval/kpk.h"

namespace {

constexpr u64 FILES_A_H = FILE_MASKS[0] | FILE_MASKS[7];
constexpr u64 FILES_C_F = FILE_MASKS[2] | FILE_MASKS[5];
constexpr u64 FILES_D_E = FILE_MASKS[3] | FILE_MASKS[4];
constexpr u64 FILES_B_C_G_H = FILE_MASKS[1] | FILE_MASKS[2] | FILE_MASKS[6] | FILE_MASKS[7];

int distance(int a, int b) {
  const int df = file_of(a) > file_of(b) ? file_of(a) - file_of(b) : file_of(b) - file_of(a);
  const int dr = rank_of(a) > rank_of(b) ? rank_of(a) - rank_of(b) : rank_of(b) - rank_of(a);
  return df > dr ? df : dr;
}

bool next_to(int a, int b) { return (KING_ATTACKS[a] >> b) & 1; }

// Opposite-coloured bishops: the strong side's one bishop and a defending bishop of the other
// square colour.
template <int Strong>
bool opposite_bishops() {
  using V = EndgameView<Strong>;
  return (V::strong(WHITE_LIGHT_BISHOP) && V::weak(WHITE_DARK_BISHOP)) ||
         (V::strong(WHITE_DARK_BISHOP) && V::weak(WHITE_LIGHT_BISHOP));
}

// The defending king stands on the pawn's path on a square the strong bishop never reaches.
template <int Strong>
bool king_blocks_on_other_colour(int pawn) {
  using V = EndgameView<Strong>;
  const int king = V::weak_king();
  const bool bishop_dark = V::strong(WHITE_DARK_BISHOP) != 0;
  return (V::path(pawn) & square_bit(king)) && is_dark_square(king) != bishop_dark;
}

// The defending king's zone in the rook endings with pawns on both sides: its own file below it
// and the adjacent files at or below its rank, as the strong side sees the board.
template <int Strong>
u64 king_zone_below(int king) {
  using V = EndgameView<Strong>;
  return V::file_below(king) | V::adjacent_files_down(king);
}

}  // namespace

template <int Strong>
int scale_kpk() {
  using V = EndgameView<Strong>;
  int pawn = lsb(V::strong(WHITE_PAWN));
  int strong_king = V::strong_king();
  int weak_king = V::weak_king();
  // The bitbase has the pawn side moving up; the Black pawn side is turned around both axes.
  if (Strong == BLACK) {
    pawn = 63 - pawn;
    strong_king = 63 - strong_king;
    weak_king = 63 - weak_king;
  }
  const int s = V::strong_to_move() ? 0 : 1;
  if (kpk_is_won(s, pawn, strong_king, weak_king)) return 32;
  return V::weak_has_only_king() ? 0 : 1;
}

template <int Strong>
int scale_kbp_kb() {
  using V = EndgameView<Strong>;
  const int pawn = lsb(V::strong(WHITE_PAWN));
  if (!opposite_bishops<Strong>()) return king_blocks_on_other_colour<Strong>(pawn) ? 0 : 32;

  const int r = V::rank(pawn);
  if (r <= V::FIFTH_RANK) return 0;
  if (r <= V::SIXTH_RANK && (V::path(pawn) & square_bit(V::weak_king()))) return 0;
  const u64 occupancy = board.piece_bitboards[WHITE] | board.piece_bitboards[BLACK];
  u64 bishops = V::weak(WHITE_LIGHT_BISHOP) | V::weak(WHITE_DARK_BISHOP);
  while (bishops) {
    const int b = pop_lsb(bishops);
    const u64 attacks = bishop_attacks(b, occupancy);
    if (V::rank(b) <= V::FIFTH_RANK && (attacks & V::path(pawn))) return 0;
    if (V::weak_to_move() && (attacks & square_bit(pawn))) return 0;
  }
  return 32;
}

template <int Strong>
int scale_kbp_kn() {
  using V = EndgameView<Strong>;
  const int pawn = lsb(V::strong(WHITE_PAWN));
  if (king_blocks_on_other_colour<Strong>(pawn)) return 0;
  if (V::weak_to_move() && (KNIGHT_ATTACKS[pawn] & V::weak(WHITE_KNIGHT))) return 0;
  return 32;
}

template <int Strong>
int scale_kbpp_kb() {
  using V = EndgameView<Strong>;
  if (!opposite_bishops<Strong>()) return 32;
  const u64 pawns = V::strong(WHITE_PAWN);
  const int lo = V::lowest_pawn(pawns);
  const int hi = V::highest_pawn(pawns);
  const int king = V::weak_king();

  if (file_of(lo) == file_of(hi)) {
    if (V::rank(hi) <= V::FOURTH_RANK) return 0;
    if (V::rank(hi) <= V::SIXTH_RANK && (V::path(hi) & square_bit(king))) return 0;
    return 32;
  }

  const int file_gap =
      file_of(lo) > file_of(hi) ? file_of(lo) - file_of(hi) : file_of(hi) - file_of(lo);
  if (file_gap != 1) return 32;
  const bool bishop_dark = V::strong(WHITE_DARK_BISHOP) != 0;
  if (is_dark_square(king) == bishop_dark) return 32;
  const u64 occupancy = board.piece_bitboards[WHITE] | board.piece_bitboards[BLACK];
  const int bishop = lsb(V::weak(WHITE_LIGHT_BISHOP) | V::weak(WHITE_DARK_BISHOP));
  const u64 covered = bishop_attacks(bishop, occupancy);
  const u64 king_area = KING_ATTACKS[king] | square_bit(king);
  const int ahead = hi + V::Up;
  const int beside = rank_of(hi) * 8 + file_of(lo);
  const bool ahead_held = (king_area & covered & square_bit(ahead)) != 0;
  const bool beside_held = (king_area & covered & square_bit(beside)) != 0;
  return ahead_held && beside_held ? 0 : 32;
}

template <int Strong>
int scale_kq_kp() {
  using V = EndgameView<Strong>;
  const int pawn = lsb(V::weak(WHITE_PAWN));
  // The defending pawn one step from promotion, on a rook or bishop file, beside its king.
  if (V::rank(pawn) != V::SECOND_RANK || !((FILES_A_H | FILES_C_F) & square_bit(pawn)) ||
      !next_to(V::weak_king(), pawn))
    return 32;
  const int promotion = pawn - V::Up;
  const u64 blockers = V::strong(WHITE_KING) | V::strong(WHITE_QUEEN);
  if (blockers & square_bit(promotion)) return 32;
  return (FILES_A_H & square_bit(pawn)) ? 1 : 4;
}

template <int Strong>
int scale_kr_kp() {
  using V = EndgameView<Strong>;
  const u64 pawns = V::weak(WHITE_PAWN);
  const int king = V::weak_king();
  const u64 advanced = pawns & V::rank_mask(V::SECOND_RANK) & KING_ATTACKS[king];
  if (advanced == 0) return 32;
  const int lowest = V::lowest_pawn(pawns);
  if (V::file_below(lowest) & square_bit(V::strong_king())) return 32;
  return 0;
}

template <int Strong>
int scale_krp_kr() {
  using V = EndgameView<Strong>;
  const int pawn = lsb(V::strong(WHITE_PAWN));
  const int r = V::rank(pawn);
  const int strong_king = V::strong_king();
  const int weak_king = V::weak_king();
  const u64 weak_rooks = V::weak(WHITE_ROOK);
  const int weak_rook = lsb(weak_rooks);
  const u64 strong_rooks = V::strong(WHITE_ROOK);
  const int strong_rook = lsb(strong_rooks);
  const u64 other = board.piece_bitboards[V::Weak] & ~weak_rooks & ~V::weak(WHITE_KING);
  const u64 occupancy = board.piece_bitboards[WHITE] | board.piece_bitboards[BLACK];
  const u64 pawn_attacks = PAWN_ATTACKS[Strong][pawn];
  const int low = other ? 8 : 0;
  int result = 15;
  auto lower = [&] { result = result < low ? result : low; };

  // 1. A defending unit beside or behind the pawn stops it for good.
  if (other & (V::adjacent_files_down(pawn) | V::file_below(pawn))) return 32;

  const bool strong_in_check = (current_state->attacks[V::Weak] >> strong_king) & 1;
  if (V::path(pawn) & square_bit(weak_king)) {
    // 2. The defending king stands in front of the pawn.
    if (r <= V::FOURTH_RANK) lower();
    if (r == V::FIFTH_RANK && V::rank(strong_king) <= V::FIFTH_RANK &&
        V::rank(weak_rook) == V::SIXTH_RANK && V::rank(weak_king) >= V::SEVENTH_RANK) {
      if (V::weak_to_move())
        lower();
      else if (!(rook_attacks(strong_rook, occupancy) & pawn_attacks & ~KING_ATTACKS[weak_king]))
        lower();
    }
    if (r >= V::SIXTH_RANK && V::rank(weak_rook) <= V::SECOND_RANK &&
        (V::weak_to_move() || strong_in_check || distance(strong_king, pawn) >= 2))
      lower();
    // After any of the above: the defending rook checks from the long side along the back rank.
    if ((FILES_B_C_G_H & square_bit(weak_king)) && (weak_rooks & V::rank_mask(V::EIGHTH_RANK)) &&
        (BETWEEN[weak_king][weak_rook] & FILES_D_E) &&
        !(strong_rooks & V::rank_mask(V::EIGHTH_RANK)))
      lower();
  } else {
    // 3. The defending king stands beside the pawn's path.
    const int promotion = V::promotion_square(pawn);
    if (next_to(weak_king, promotion)) {
      if (r <= V::FIFTH_RANK && V::rank(strong_king) <= V::FIFTH_RANK &&
          V::rank(weak_rook) == V::SIXTH_RANK)
        lower();
      if (r == V::SIXTH_RANK && V::rank(weak_rook) <= V::SECOND_RANK && V::weak_to_move()) {
        lower();
      } else if (!(pawn_attacks & KING_ATTACKS[strong_king] & ~KING_ATTACKS[weak_king])) {
        if (strong_in_check || distance(strong_king, pawn) >= 2) lower();
      }
    }
    // A rook pawn with the rook in front and the defending rook behind, the defending king cut
    // off on the seventh rank across the centre.
    const u64 seventh_corners = V::square(0, V::SEVENTH_RANK) | V::square(1, V::SEVENTH_RANK) |
                                V::square(6, V::SEVENTH_RANK) | V::square(7, V::SEVENTH_RANK);
    if ((strong_rooks & V::path(pawn)) && (weak_rooks & V::file_below(pawn)) &&
        (seventh_corners & square_bit(weak_king)) && (FILES_A_H & square_bit(pawn)) &&
        (BETWEEN[weak_king][pawn] & FILES_D_E))
      lower();
  }
  return result;
}

template <int Strong>
int scale_krpp_kr() {
  using V = EndgameView<Strong>;
  const u64 pawns = V::strong(WHITE_PAWN);
  const int lo = V::lowest_pawn(pawns);
  const int hi = V::highest_pawn(pawns);
  const int king = V::weak_king();

  // 1. Any other defending unit level with or ahead of the rear pawn.
  u64 other = board.piece_bitboards[V::Weak] & ~V::weak(WHITE_ROOK) & ~V::weak(WHITE_KING);
  while (other)
    if (V::rank(pop_lsb(other)) >= V::rank(lo)) return 32;

  // 2. Doubled pawns.
  if (file_of(lo) == file_of(hi)) return (V::path(hi) & square_bit(king)) ? 16 : 32;

  // 3. Connected rook and knight pawns on the fifth and sixth ranks, blockaded.
  const int file_gap =
      file_of(lo) > file_of(hi) ? file_of(lo) - file_of(hi) : file_of(hi) - file_of(lo);
  const bool blockaded = king == lo + V::Up || king == hi + V::Up;
  const bool rook_behind =
      (V::weak(WHITE_ROOK) & (V::rank_mask(V::SIXTH_RANK) | V::rank_mask(V::SEVENTH_RANK))) != 0;
  if (file_gap == 1 && (FILES_A_H & (square_bit(lo) | square_bit(hi))) &&
      V::rank(hi) == V::SIXTH_RANK && V::rank(lo) == V::FIFTH_RANK && blockaded && rook_behind)
    return 10;
  return 32;
}

template <int Strong>
int scale_krpp_krp() {
  using V = EndgameView<Strong>;
  const u64 pawns = V::strong(WHITE_PAWN);
  if (pawns & current_state->passers) return 32;
  return (pawns & ~king_zone_below<Strong>(V::weak_king())) ? 32 : 1;
}

template <int Strong>
int scale_krppp_krpp() {
  using V = EndgameView<Strong>;
  const u64 pawns = V::strong(WHITE_PAWN);
  if (pawns & current_state->passers) return 32;
  const u64 weak_pawns = V::weak(WHITE_PAWN);
  const u64 near_ends =
      KING_ATTACKS[V::highest_pawn(weak_pawns)] | KING_ATTACKS[V::lowest_pawn(weak_pawns)];
  if (!(weak_pawns & near_ends)) return 32;
  return (pawns & ~king_zone_below<Strong>(V::weak_king())) ? 32 : 4;
}

template int scale_kpk<WHITE>();
template int scale_kbp_kb<WHITE>();
template int scale_kbp_kn<WHITE>();
template int scale_kbpp_kb<WHITE>();
template int scale_kq_kp<WHITE>();
template int scale_kr_kp<WHITE>();
template int scale_krp_kr<WHITE>();
template int scale_krpp_kr<WHITE>();
template int scale_krpp_krp<WHITE>();
template int scale_krppp_krpp<WHITE>();
template int scale_kpk<BLACK>();
template int scale_kbp_kb<BLACK>();
template int scale_kbp_kn<BLACK>();
template int scale_kbpp_kb<BLACK>();
template int scale_kq_kp<BLACK>();
template int scale_kr_kp<BLACK>();
template int scale_krp_kr<BLACK>();
template int scale_krpp_kr<BLACK>();
template int scale_krpp_krp<BLACK>();
template int scale_krppp_krpp<BLACK>();
