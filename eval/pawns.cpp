// Pawn structure, king shelter and pawn storms, computed on a pawn-hash miss. Everything is
// written once for a side Us and mirrored by the template; Black's terms are subtracted.
#include "eval/pawns.h"

#include "board/position.h"
#include "eval/side_helpers.h"
#include "eval/weights.h"

using namespace eval_detail;

PawnEntry pawn_hash[PAWN_HASH_SIZE];

namespace {

constexpr PackedScore S(int opening, int endgame) { return PackedScore::make(opening, endgame); }

// Shelter of Us's king by its own pawns on the three files of its wing, and the storm of the
// enemy pawns coming at it; larger is worse for Us.
template <int Us>
i16 king_shelter(u64 own_pawns, u64 enemy_pawns, const StateRecord* st) {
  constexpr int Them = Us ^ 1;
  constexpr int Up = Us == WHITE ? 8 : -8;
  const u64* bb = board.piece_bitboards;
  const int king = lsb(bb[piece_of(WHITE_KING, Us)]);
  const int enemy_king_file = file_of(lsb(bb[piece_of(WHITE_KING, Them)]));
  const int kf = file_of(king);
  const int kr = rank_of(king);
  const u64 all_pawns = own_pawns | enemy_pawns;
  const u64 own_double_attacks = pawn_double_attack_set<Us>(own_pawns);

  // Row 0 is the file nearest the edge on the king's wing.
  const int first_file = kf <= 3 ? (kf > 0 ? kf - 1 : 0) : (kf < 7 ? kf + 1 : 7);
  const int file_step = kf <= 3 ? 1 : -1;
  const int base_rank = Us == WHITE ? (kr > 0 ? kr - 1 : 0) : (kr < 7 ? kr + 1 : 7);

  i16 sum = 0;
  for (int row = 0; row < 3; ++row) {
    const int F = first_file + row * file_step;
    const u64 file = FILE_MASKS[F];

    const u64 shelter = own_pawns & file & ranks_ahead<Us>(base_rank);
    sum = i16(sum + SHELTER[row][shelter ? relative_rank<Us>(nearest_square<Us>(shelter)) : 0]);

    if (!(enemy_pawns & file)) {
      if (!(own_pawns & file)) sum = i16(sum + 20);
      continue;
    }
    const int s = nearest_square<Us>(enemy_pawns & file);
    const int t = relative_rank<Them>(s);
    if (t >= 6) continue;
    if (t >= 3) sum = i16(sum + STORM_RANK[t - 3]);

    const u64 levers = own_pawns & ADJACENT_FILES[F] & ranks_behind<Us>(rank_of(s));
    if (!levers) continue;
    const int q = farthest_square<Us>(levers);
    // The square of F that q attacks, unless that is s itself.
    const int attacked = q + Up + (F - file_of(q));
    const u64 L = attacked == s ? 0 : square_bit(attacked);

    const bool king_near = file_distance(kf, file_of(q)) <= 1;
    const bool lever_square_open = !(L & own_double_attacks) || (L & st->pawn_attacks[Them]);
    const bool q_is_rearmost = !(own_pawns & file_behind<Us>(q));
    const bool nothing_between =
        !(all_pawns & file & ranks_ahead<Us>(rank_of(q)) & ranks_behind<Us>(rank_of(s)));
    if (!(king_near && lever_square_open && q_is_rearmost && nothing_between)) continue;

    if (t >= 3) {
      sum = i16(sum + STORM_LEVER[t - 3]);
      if (st->pawn_attacks[Them] & square_bit(s - Up)) sum = i16(sum + STORM_SUPPORTED[t - 3]);
      if (!(all_pawns & file_behind<Us>(s))) sum = i16(sum + STORM_OPEN_FILE[t - 3]);
    }
    if (file_distance(enemy_king_file, F) > 1 && t <= 4) sum = i16(sum + STORM_KING_AWAY[t - 1]);
  }
  return sum;
}

// The structure terms of Us's pawns, from Us's point of view; sets Us's passer files.
template <int Us, bool HW>
PackedScore pawn_terms(u64 own_pawns, u64 enemy_pawns, const StateRecord* st, PawnEntry& entry) {
  constexpr int Them = Us ^ 1;
  constexpr int Up = Us == WHITE ? 8 : -8;
  const u64* bb = board.piece_bitboards;
  const int own_king = lsb(bb[piece_of(WHITE_KING, Us)]);
  const int enemy_king = lsb(bb[piece_of(WHITE_KING, Them)]);
  const u64 all_pawns = own_pawns | enemy_pawns;
  const u64 own_attacks = st->pawn_attacks[Us];
  const u64 enemy_attacks = st->pawn_attacks[Them];

  PackedScore score;
  for (u64 b = own_pawns; b;) {
    const int sq = pop_lsb(b);
    const int f = file_of(sq);
    const int r = relative_rank<Us>(sq);
    const u64 bit = square_bit(sq);
    const u64 adjacent = ADJACENT_FILES[f];
    const u64 at_or_behind = ~ranks_ahead<Us>(rank_of(sq));

    const bool isolated = !(own_pawns & adjacent);
    const bool doubled = (own_pawns & FILE_MASKS[f] & ~bit) != 0;
    const bool free = !(all_pawns & file_ahead<Us>(sq));
    const bool blocked = (enemy_pawns & square_bit(sq + Up)) != 0;
    const bool defended = (own_attacks & bit) != 0;

    if (isolated) {
      score += free ? S(-13, -7) : blocked ? S(-5, 0) : S(-6, -1);
      if (doubled) score += free ? S(2, -6) : S(-6, -8);
    } else if (doubled) {
      score += free ? S(-3, -2) : S(0, -1);
    }

    if (!isolated && r >= 3 && f >= 2 && f <= 5 && !blocked &&
        (own_pawns & adjacent & (RANK_MASKS[rank_of(sq)] | RANK_MASKS[rank_of(sq - Up)])))
      score += S(16 * r - 44, 6 * r - 17);

    // Backward: no neighbour level with it or behind it, and it cannot advance to the square
    // its neighbours cover before something stops it.
    bool backward = false;
    if (!(own_pawns & adjacent & at_or_behind)) {
      if (isolated) {
        backward = true;
      } else {
        const u64 stoppers = file_ahead<Us>(sq) & (all_pawns | enemy_attacks);
        const u64 covered = file_ahead<Us>(sq) & own_attacks;
        if (stoppers && covered)
          backward = relative_rank<Us>(nearest_square<Us>(stoppers)) <
                     relative_rank<Us>(nearest_square<Us>(covered));
      }
    }
    if (backward) score += free ? S(-11, -8) : S(-7, 0);

    if (!backward && free &&
        popcount<HW>(own_pawns & adjacent) >= popcount<HW>(enemy_pawns & adjacent))
      score += CANDIDATE_PAWN[r];

    if (blocked && !defended) {
      if (!backward) {
        score += S(-4, -5);
      } else {
        score += r == 2 ? S(1, -5) : r == 1 ? S(6, -5) : S(-4, -5);
        // A pawn whose only support from behind is this blocked one.
        for (u64 ahead = PAWN_ATTACKS[Us][sq] & own_pawns; ahead;) {
          const int p = pop_lsb(ahead);
          if ((own_pawns & ADJACENT_FILES[file_of(p)] & ~ranks_ahead<Us>(rank_of(p))) == bit) {
            score += S(-14, 1);
            break;
          }
        }
      }
    }

    if (free && !(enemy_pawns & adjacent & ranks_ahead<Us>(rank_of(sq)))) {
      entry.passer_files[Us] = u8(entry.passer_files[Us] | (1 << f));
      if (r >= 3) {
        score += PASSED_PAWN[r];
        const int stop = sq + Up;
        const int de = square_distance(enemy_king, stop);
        const int own = square_distance(own_king, stop);
        const int x = PASSER_ENEMY_KING[r] * de + PASSER_ENEMY_KING_LN[r] * LN_TABLE[de] -
                      PASSER_OWN_KING_LN[r] * LN_TABLE[own] - PASSER_OWN_KING[r] * own;
        score += S(0, x / 256);
        if (defended) score += PROTECTED_PASSER[r];
        const u64 files_right = ~(FILES_LEFT[f] | FILE_MASKS[f]);
        if (!(enemy_pawns & FILES_LEFT[f]) || !(enemy_pawns & files_right))
          score += OUTSIDE_PASSER[r];
      }
    }
  }
  return score;
}

// How much a small advantage of Us is damped: few pawns, close together.
template <bool HW>
u8 draw_factor(u64 pawns) {
  // A side without pawns gets 0 (no damping): the material table already scales pawnless
  // material, and the span of files is undefined.
  if (!pawns) return 0;
  u64 files = pawns;
  files |= files >> 32;
  files |= files >> 16;
  files |= files >> 8;
  files &= 0xff;
  const int span = msb(files) - lsb(files);
  const int count = popcount<HW>(files);
  return u8((7 - span) * (count < 5 ? 5 - count : 0));
}

}  // namespace

template <bool HardwarePopcnt>
void compute_pawn_entry(PawnEntry& entry) {
  const StateRecord* st = current_state;
  const u64 white_pawns = board.piece_bitboards[WHITE_PAWN];
  const u64 black_pawns = board.piece_bitboards[BLACK_PAWN];

  entry = PawnEntry{};
  entry.key = st->pawn_key;
  entry.shelter[WHITE] = king_shelter<WHITE>(white_pawns, black_pawns, st);
  PackedScore score = pawn_terms<WHITE, HardwarePopcnt>(white_pawns, black_pawns, st, entry);
  entry.draw_factor[WHITE] = draw_factor<HardwarePopcnt>(white_pawns);
  entry.shelter[BLACK] = king_shelter<BLACK>(black_pawns, white_pawns, st);
  score -= pawn_terms<BLACK, HardwarePopcnt>(black_pawns, white_pawns, st, entry);
  entry.draw_factor[BLACK] = draw_factor<HardwarePopcnt>(black_pawns);
  entry.score = score;
}

template void compute_pawn_entry<true>(PawnEntry&);
template void compute_pawn_entry<false>(PawnEntry&);
