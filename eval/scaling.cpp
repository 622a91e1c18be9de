// Endgame scaling, written once for the strong side moving up the board.
#include "eval/scaling.h"

#include "board/bitops.h"
#include "board/position.h"
#include "board/tables.h"
#include "eval/endgame_rules.h"
#include "eval/endgame_view.h"
#include "eval/material.h"

namespace {

// Lowers context.scale in endgames where the strong side's material is hard to convert, and in two
// cases also rewrites st->eval. Rules for edge pawns come first, then the choice of a special rule
// by material, then a stalemate test. Results are combined by taking the smallest, so several
// rules may apply to one position. The caller must have filled the king squares, occupancy,
// material entry, attack maps and st->eval beforehand.
constexpr u64 FILES_B_TO_G = ~(FILE_MASKS[0] | FILE_MASKS[7]);

// The scale can only go down through here, so the order in which rules report does not matter.
void lower_scale(EvalContext& context, int value) {
  if (value < context.scale) context.scale = value;
}

}  // namespace

template <int Strong, bool HardwarePopcnt>
void scale_endgame(EvalContext& context) {
  using V = EndgameView<Strong>;
  constexpr int Weak = V::Weak;
  constexpr u8 MinorOnlyFlag =
      Strong == WHITE ? MATERIAL_FLAG_WHITE_MINOR_ONLY : MATERIAL_FLAG_BLACK_MINOR_ONLY;
  StateRecord* st = current_state;
  const u64 pawns = V::strong(WHITE_PAWN);
  const u64 weak_pawns = V::weak(WHITE_PAWN);
  const u64 light_bishops = V::strong(WHITE_LIGHT_BISHOP);
  const u64 dark_bishops = V::strong(WHITE_DARK_BISHOP);
  const u64 bishops = light_bishops | dark_bishops;
  const u64 knights = V::strong(WHITE_KNIGHT);
  const u64 rooks = V::strong(WHITE_ROOK);
  const u64 queens = V::strong(WHITE_QUEEN);
  const u64 weak_king_bit = V::weak(WHITE_KING);
  const u64 weak_units = board.piece_bitboards[Weak];
  const int weak_king = context.king_square[Weak];

  // 1. Rook pawns, with at most one bishop and no other piece.
  if (context.material_entry->flags & MinorOnlyFlag) {
    // Also true with no pawns at all; then both corners are tested below. With pawns on both edge
    // files neither corner test can succeed.
    if (!(pawns & FILES_B_TO_G)) {
      const bool a_pawn = (pawns & FILE_MASKS[0]) != 0;
      const bool h_pawn = (pawns & FILE_MASKS[7]) != 0;
      // The promotion corner of the a-pawn is light for White and dark for Black.
      const bool a_corner_dark = is_dark_square(V::promotion_square(0));
      // The two corners of one rank have opposite colours, so one test settles which bishop covers
      // which.
      const u64 a_corner_bishops = a_corner_dark ? dark_bishops : light_bishops;
      const u64 h_corner_bishops = a_corner_dark ? light_bishops : dark_bishops;
      const u64 a_corner = V::square(0, V::SEVENTH_RANK) | V::square(1, V::SEVENTH_RANK) |
                           V::square(0, V::EIGHTH_RANK) | V::square(1, V::EIGHTH_RANK);
      const u64 h_corner = V::square(6, V::SEVENTH_RANK) | V::square(7, V::SEVENTH_RANK) |
                           V::square(6, V::EIGHTH_RANK) | V::square(7, V::EIGHTH_RANK);

      // Wrong corner: the defending king holds the corner the bishop cannot cover.
      if ((!h_pawn && !a_corner_bishops && (a_corner & weak_king_bit)) ||
          (!a_pawn && !h_corner_bishops && (h_corner & weak_king_bit))) {
        // The evaluation is positive for White. Negating around the shift makes Black's case round
        // like White's: 75 becomes 37 and -75 becomes -37, where a plain shift would give -38.
        if (Strong == WHITE)
          st->eval = i16(st->eval >> 1);
        else
          st->eval = i16(-((-st->eval) >> 1));
        lower_scale(context, 1);
        bool keeps_chances = false;
        // Guards lowest_pawn, which needs at least one pawn.
        if (pawns) {
          const int rear = V::lowest_pawn(pawns);
          const bool levers = (V::adjacent_files_up(rear) & weak_pawns) != 0;
          const bool two_pawns = more_than_one(pawns) || more_than_one(weak_pawns);
          // Scale 1 survives only if a weak pawn stands on a file next to the rear pawn and ahead
          // of it, and one side has two pawns or more. White a5 against Black b6 alone ends at 0;
          // with a further black pawn on g5 it stays at 1.
          keeps_chances = levers && two_pawns;
        }
        if (!keeps_chances) context.scale = 0;
      }

      // Blocked rook pawn: a rook pawn on the sixth rank blocked by a pawn, the defending king near
      // the corner.
      u64 sixth = pawns & V::rank_mask(V::SIXTH_RANK);
      bool blocked = false;
      while (sixth)
        if (weak_pawns & square_bit(pop_lsb(sixth) + V::Up)) blocked = true;
      if (blocked) {
        // The king's area is wider than in the corner test, taking in the c- or f-file, and the
        // bishop's colour plays no part.
        const u64 a_side = a_corner | V::square(2, V::SEVENTH_RANK) | V::square(2, V::EIGHTH_RANK);
        const u64 h_side = h_corner | V::square(5, V::SEVENTH_RANK) | V::square(5, V::EIGHTH_RANK);
        if (!h_pawn && (a_side & weak_king_bit)) lower_scale(context, 1);
        if (!a_pawn && (h_side & weak_king_bit)) lower_scale(context, 1);
      }
    }

    // King and pawn: the bitbase decides.
    if (!bishops && pawns && !more_than_one(pawns)) {
      const int r = scale_kpk<Strong>();
      lower_scale(context, r);
      // The shift of 300 toward the strong side needs a bare weak king, while the scale above
      // applies even if the weak side has other units.
      if (weak_units == weak_king_bit && r == 32)
        st->eval = i16(st->eval + (Strong == WHITE ? 300 : -300));
    }
  }

  // 2. The small endgames.
  if (!queens && !rooks) {
    if (bishops && !more_than_one(bishops) && !knights && pawns) {
      const u64 weak_bishops = V::weak(WHITE_LIGHT_BISHOP) | V::weak(WHITE_DARK_BISHOP);
      const int pawn_count = popcount<HardwarePopcnt>(pawns);
      if (pawn_count == 1) {
        // If the weak side has both a bishop and a knight, the bishop's rule is used.
        if (weak_bishops)
          lower_scale(context, scale_kbp_kb<Strong>());
        else if (V::weak(WHITE_KNIGHT))
          lower_scale(context, scale_kbp_kn<Strong>());
      } else if (pawn_count == 2 && weak_bishops) {
        lower_scale(context, scale_kbpp_kb<Strong>());
      }
    }
  } else if (!knights && !bishops) {
    if (!pawns && !rooks) {
      // The equality admits exactly a king and one pawn, so any further weak unit rules this case
      // out.
      if (weak_pawns && !more_than_one(weak_pawns) && weak_units == (weak_king_bit | weak_pawns))
        lower_scale(context, scale_kq_kp<Strong>());
    } else if (!queens && rooks && !more_than_one(rooks)) {
      const int pawn_count = popcount<HardwarePopcnt>(pawns);
      const bool weak_rook = V::weak(WHITE_ROOK) != 0;
      if (pawn_count == 0) {
        if (weak_pawns) lower_scale(context, scale_kr_kp<Strong>());
      } else if (weak_rook) {
        if (pawn_count == 1) {
          lower_scale(context, scale_krp_kr<Strong>());
        } else if (pawn_count == 2) {
          lower_scale(context, scale_krpp_kr<Strong>());
          // Both rules run when the weak side has pawns as well, and the smaller result stands.
          if (weak_pawns) lower_scale(context, scale_krpp_krp<Strong>());
        } else if (pawn_count == 3 && more_than_one(weak_pawns)) {
          lower_scale(context, scale_krppp_krpp<Strong>());
        }
      }
    }
  }

  // 3. Stalemate: the defender, to move with king and blocked pawns only, has no move at all.
  if (weak_units == (weak_king_bit | weak_pawns) && V::weak_to_move()) {
    const u64 covered = st->attacks[Strong];
    // Weak pawns move against the strong side's direction, hence the downward shift when White is
    // strong. Without pawns this is 0 and the push test passes, so a bare king is handled too.
    const u64 pushes = Strong == WHITE ? weak_pawns >> 8 : weak_pawns << 8;
    // The king must not be in check, or this would be mate. A neighbouring strong piece that
    // nothing defends is not in covered, so capturing it counts as a move; pawn captures and
    // pushes are excluded by the other two tests.
    if (!(covered & weak_king_bit) && (KING_ATTACKS[weak_king] & ~covered) == 0 &&
        !(st->pawn_attacks[Weak] & board.piece_bitboards[Strong]) &&
        (pushes & ~context.occupancy) == 0)
      context.scale = 0;
  }
}

// The definition lives in this file, so each combination that callers use must be instantiated
// here.
template void scale_endgame<WHITE, true>(EvalContext&);
template void scale_endgame<WHITE, false>(EvalContext&);
template void scale_endgame<BLACK, true>(EvalContext&);
template void scale_endgame<BLACK, false>(EvalContext&);
