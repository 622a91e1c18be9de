// The frame of the static evaluation: attack maps, king safety, hanging units, the blend with
// the material table, scaling, and the gain-table update. The per-piece and passed-pawn terms
// are in pieces.cpp, the pawn structure in pawns.cpp. The steps run in a fixed order because
// later ones read the attack maps and the threatened set as the earlier ones left them.
#include "eval/evaluate.h"

#include <algorithm>

#include "board/position.h"
#include "eval/eval_context.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "eval/scaling.h"
#include "eval/side_helpers.h"
#include "search/ordering_tables.h"

using namespace eval_detail;

namespace {

constexpr PackedScore S(int opening, int endgame) { return PackedScore::make(opening, endgame); }

template <int Us>
inline u64 piece_units(const u64* bb) {
  return bb[piece_of(WHITE_KNIGHT, Us)] | bb[piece_of(WHITE_LIGHT_BISHOP, Us)] |
         bb[piece_of(WHITE_DARK_BISHOP, Us)] | bb[piece_of(WHITE_ROOK, Us)] |
         bb[piece_of(WHITE_QUEEN, Us)];
}

// King safety of Them's king under Us's attack, as a plain number (opening half), larger is
// better for Us. Runs before the kings' own attacks are in the maps.
template <int Us, bool HW>
int king_danger(const EvalContext& ctx, const StateRecord* st) {
  constexpr int Them = Us ^ 1;
  const u64* bb = board.piece_bitboards;
  const int n = ctx.tally_count[Us];
  int w = ctx.tally_weight[Us];
  const bool has_queen = bb[piece_of(WHITE_QUEEN, Us)] != 0;
  if (n >= 2 && has_queen) {
    w += 48 * popcount<HW>(ctx.king_zone[Them] & st->attacks[Us] & ~st->attacks[Them]);
    if (!(KING_ATTACKS[ctx.king_square[Them]] & ~(bb[Them] | st->attacks[Us]))) w += 64;
  }
  int v = ((KING_ATTACK_SCALE[std::min(n, 15)] * w) >> 3) + ctx.pawn_entry->shelter[Them];
  if (!has_queen) {
    const u64 helpers = bb[piece_of(WHITE_ROOK, Us)] | bb[piece_of(WHITE_LIGHT_BISHOP, Us)] |
                        bb[piece_of(WHITE_DARK_BISHOP, Us)] | bb[piece_of(WHITE_KNIGHT, Us)];
    v = v * popcount<HW>(helpers) / 8;
  }
  return v;
}

// Us's units attacked and not defended join the threatened set; every threatened unit of Us
// costs Us, the second one most.
template <int Us, bool HW>
void hanging_units(EvalContext& ctx, StateRecord* st) {
  constexpr int Them = Us ^ 1;
  const u64 own = board.piece_bitboards[Us];
  st->threatened_pieces |= own & st->attacks[Them] & ~st->attacks[Us];
  const int k = popcount<HW>(own & st->threatened_pieces);
  PackedScore cost = S(20, 11) * k;
  if (k >= 2) cost += S(48, 12);
  if constexpr (Us == WHITE)
    ctx.score -= cost;
  else
    ctx.score += cost;
}

}  // namespace

void update_gain_table() {
  const StateRecord* st = current_state;
  if (st->captured != 0 || st->last_move == 0 || (st->last_move & 0xe000) != 0 ||
      st == &state_stack[0])
    return;
  const int g = -(int(st[-1].eval) + int(st->eval));
  i16& entry = gain_table[st->moved_piece][st->last_move & 0xfff];
  entry = g >= entry ? i16(g) : i16(entry - 1);
}

template <bool HardwarePopcnt>
void evaluate_position() {
  constexpr bool HW = HardwarePopcnt;
  StateRecord* st = current_state;

  // 1. One evaluation per key.
  if (st->eval_key == st->key) return;
  st->eval_key = st->key;

  // 2. Kings, pawn attack maps.
  const u64* bb = board.piece_bitboards;
  EvalContext ctx;
  ctx.king_square[WHITE] = lsb(bb[WHITE_KING]);
  ctx.king_square[BLACK] = lsb(bb[BLACK_KING]);
  ctx.occupancy = bb[WHITE] | bb[BLACK];
  ctx.pawn_entry = nullptr;
  ctx.material_entry = nullptr;
  ctx.scale = 32;
  const u64 white_pawns = bb[WHITE_PAWN];
  const u64 black_pawns = bb[BLACK_PAWN];
  const u64 white_pawn_attacks = pawn_attack_set<WHITE>(white_pawns);
  const u64 black_pawn_attacks = pawn_attack_set<BLACK>(black_pawns);
  st->pawn_attacks[WHITE] = st->attacks[WHITE] = white_pawn_attacks;
  st->pawn_attacks[BLACK] = st->attacks[BLACK] = black_pawn_attacks;
  st->passers = 0;
  st->slider_blockers[WHITE] = 0;

  // 3. King zones, mobility areas, pieces attacked by pawns.
  ctx.king_zone[WHITE] =
      KING_ATTACKS[ctx.king_square[WHITE]] & (~white_pawn_attacks | black_pawn_attacks);
  ctx.king_zone[BLACK] =
      KING_ATTACKS[ctx.king_square[BLACK]] & (~black_pawn_attacks | white_pawn_attacks);
  ctx.mobility_area[WHITE] = ~(white_pawns | bb[WHITE_KING] | black_pawn_attacks);
  ctx.mobility_area[BLACK] = ~(black_pawns | bb[BLACK_KING] | white_pawn_attacks);
  st->threatened_pieces =
      (piece_units<BLACK>(bb) & white_pawn_attacks) | (piece_units<WHITE>(bb) & black_pawn_attacks);

  // 4. Piece-square sum; pawns that cannot advance.
  ctx.score = PackedScore(st->pst_score);
  ctx.score -= S(0, 4) * popcount<HW>(white_pawns & (ctx.occupancy >> 8));

  // 5. White's tally.
  ctx.tally_weight[WHITE] = ctx.tally_weight[BLACK] = 0;
  ctx.tally_count[WHITE] = (white_pawn_attacks & ctx.king_zone[BLACK]) ? 1 : 0;

  // 6. White's heavy pieces and knights.
  evaluate_queens<WHITE, HW>(ctx, st);
  evaluate_rooks<WHITE, HW>(ctx, st);
  evaluate_knights<WHITE, HW>(ctx, st);

  // 7. Black's side of steps 2 to 5.
  st->slider_blockers[BLACK] = 0;
  ctx.score += S(0, 4) * popcount<HW>(black_pawns & (ctx.occupancy << 8));
  ctx.tally_count[BLACK] = (black_pawn_attacks & ctx.king_zone[WHITE]) ? 1 : 0;

  // 8. Black's heavy pieces and knights.
  evaluate_queens<BLACK, HW>(ctx, st);
  evaluate_rooks<BLACK, HW>(ctx, st);
  evaluate_knights<BLACK, HW>(ctx, st);

  // 9. Pawn structure from the pawn hash.
  PawnEntry* pawn_entry = pawn_hash_slot(st->pawn_key);
  if (pawn_entry->key != st->pawn_key) compute_pawn_entry<HW>(*pawn_entry);
  ctx.pawn_entry = pawn_entry;
  ctx.score += pawn_entry->score;

  // 10. Bishops.
  evaluate_bishops<WHITE, HW>(ctx, st);
  evaluate_bishops<BLACK, HW>(ctx, st);

  // 11, 12. King safety.
  ctx.score += S(king_danger<WHITE, HW>(ctx, st), 0);
  ctx.score -= S(king_danger<BLACK, HW>(ctx, st), 0);

  // 13. The kings' own attacks.
  st->attacks[WHITE] |= ctx.king_zone[WHITE];
  st->attacks[BLACK] |= ctx.king_zone[BLACK];

  // 14 to 16. Passed pawns and hanging units.
  evaluate_passed_pawns<WHITE, HW>(ctx, st);
  hanging_units<WHITE, HW>(ctx, st);
  evaluate_passed_pawns<BLACK, HW>(ctx, st);
  hanging_units<BLACK, HW>(ctx, st);

  // 17. Material the table cannot express.
  if (st->material_index & MATERIAL_OVERFLOW) {
    evaluate_material_overflow<HW>(ctx.score);
    return;
  }

  // 18. Blend by the game phase and add the material entry.
  const MaterialEntry& m = MATERIAL_TABLE[st->material_index];
  ctx.material_entry = &m;
  const int blended = (ctx.score.endgame() * (128 - m.phase) + ctx.score.opening() * m.phase) / 128;
  st->eval = i16(blended + m.score);

  // 19. Fifty-move rule.
  if (st->fifty_counter >= 50) st->eval = i16(st->eval / 2);

  // 20. Scale for the side ahead; damp a small advantage with few, close pawns.
  if (st->eval > 0) {
    ctx.scale = m.scale[WHITE];
    if (m.flags & MATERIAL_FLAG_WHITE_ENDGAME) scale_endgame<WHITE, HW>(ctx);
    const int e = st->eval;
    st->eval = i16(e - std::min(e, 100) * pawn_entry->draw_factor[WHITE] / 64);
  } else if (st->eval < 0) {
    ctx.scale = m.scale[BLACK];
    if (m.flags & MATERIAL_FLAG_BLACK_ENDGAME) scale_endgame<BLACK, HW>(ctx);
    const int e = st->eval;
    st->eval = i16(e + std::min(-e, 100) * pawn_entry->draw_factor[BLACK] / 64);
  } else {
    ctx.scale = std::min(m.scale[WHITE], m.scale[BLACK]);
  }

  // 21, 22. Scale, then the side to move's view.
  st->eval = i16(st->eval * ctx.scale / 32);
  if (st->side_to_move == BLACK) st->eval = i16(-st->eval);

  // 23. Learn the mover's gain.
  update_gain_table();
}

template void evaluate_position<true>();
template void evaluate_position<false>();
