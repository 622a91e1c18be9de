// The material table builder and the fallback for material the table cannot express.
#include "eval/material.h"

#include <algorithm>
#include <cstring>

#include "board/bitops.h"
#include "board/position.h"
#include "eval/evaluate.h"

// Condenses a material balance into a score, a phase, two scales and flags, so that one lookup
// replaces the arithmetic during evaluation. The builder decodes each index into piece counts,
// adds up plain values, trade patterns and the imbalance polynomial, then lowers a scale and a
// multiplier for drawish balances. The multiplier is already applied to the stored score, while
// the scale is left for the evaluation to apply to its whole result, positional terms included.
// Counts that do not fit an index take the fallback, which counts the board directly and finishes
// the evaluation itself.
MaterialEntry* MATERIAL_TABLE = nullptr;

namespace {

// The counts of one side, decoded from a material index.
struct SideMaterial {
  int queens, rooks, light_bishops, dark_bishops, knights, pawns;
  int bishops() const { return light_bishops + dark_bishops; }
  int minors() const { return knights + bishops(); }
  int heavies() const { return queens + rooks; }
  int units() const { return minors() + heavies(); }
  // Pawns are left out, so the drawish tests compare pieces alone: rook and bishop weigh 8, a
  // queen 9.
  int weight() const { return 3 * minors() + 5 * rooks + 9 * queens; }
};

// Trades of unlike pieces, told for side s against o: the first matching pattern's pair.
PackedScore trade_pattern(const SideMaterial& s, const SideMaterial& o) {
  const int bishops_s = s.bishops(), bishops_o = o.bishops();
  if (s.queens == o.queens) {
    if (s.rooks == o.rooks + 1) {
      if (s.knights == o.knights && bishops_o == bishops_s + 1) return PackedScore::make(7, -7);
      if (bishops_s == bishops_o && o.knights == s.knights + 1) return PackedScore::make(5, -5);
      if (s.knights == o.knights && bishops_o == bishops_s + 2) return PackedScore::make(1, -6);
      if (bishops_s == bishops_o && o.knights == s.knights + 2) return PackedScore::make(-1, 12);
      if (bishops_o == bishops_s + 1 && o.knights == s.knights + 1) return PackedScore::make(4, 1);
      return PackedScore();
    }
    if (s.rooks == o.rooks && s.minors() == o.minors() + 1) return PackedScore::make(3, 2);
    return PackedScore();
  }
  if (s.queens == o.queens + 1) {
    if (o.rooks == s.rooks + 2 && s.minors() == o.minors()) return PackedScore::make(13, 12);
    if (o.rooks == s.rooks + 1 && s.knights == o.knights && bishops_o == bishops_s + 1)
      return PackedScore::make(0, 7);
    if (o.rooks == s.rooks + 1 && o.knights == s.knights + 1 && bishops_s == bishops_o)
      return PackedScore::make(5, 5);
    // Heavies include the extra queen, so s starts one unit ahead: a queen against three minors
    // gives 3 - 1 = 2 and matches, against two minors it gives 1 and does not.
    if ((o.minors() - s.minors()) + (o.heavies() - s.heavies()) >= 2)
      return PackedScore::make(-1, -5);
  }
  return PackedScore();
}

// The quadratic imbalance polynomial of side s against o, in hundredths.
int imbalance(const SideMaterial& s, const SideMaterial& o) {
  const int P = s.pawns, N = s.knights, B = s.bishops(), R = s.rooks, Q = s.queens;
  const int Po = o.pawns, No = o.knights, Bo = o.bishops(), Ro = o.rooks, Qo = o.queens;
  int v = P * (-21 * P - 35 * B - 140 * Q + 29 * N - 98 * R) +
          P * (-21 * Ro - 5 * No + 44 * Bo - 239 * Qo) + N * (57 * N + 248 * B - 67 * R + 71 * Q) +
          B * (348 * R + 361 * Q - 158 * B) + N * (98 * Ro + 66 * Bo + 24 * Qo) -
          R * (1196 * Q + 811 * R) + B * (61 * Qo - 81 * Ro) - 171 * Qo * R;
  if (B >= 2)
    v += 408 * Q - 77 * No - 95 * Po + 78 * Ro - 145 * Bo - 259 * Qo - 46 * P + 181 * N + 80 * R;
  return v;
}

}  // namespace

// Peels off mixed-radix digits, lowest first: base 3 for queens and rooks, base 2 for each bishop
// colour, base 3 for knights, base 9 for pawns. Hence the divisors 81 = 3^4 and 1296 = 81 * 16.
// The order must match how material_index is composed, or lookups reach another balance's entry.
// Index 90 = 81 + 9 is one white rook and one white light bishop.
void build_material_entry(int index) {
  SideMaterial side[2];
  int i = index;
  side[WHITE].queens = i % 3;
  side[BLACK].queens = (i / 3) % 3;
  side[WHITE].rooks = (i / 9) % 3;
  side[BLACK].rooks = (i / 27) % 3;
  const int j = i / 81;
  side[WHITE].light_bishops = j % 2;
  side[BLACK].light_bishops = (j / 2) % 2;
  side[WHITE].dark_bishops = (j / 4) % 2;
  side[BLACK].dark_bishops = (j / 8) % 2;
  const int k = i / 1296;
  side[WHITE].knights = k % 3;
  side[BLACK].knights = (k / 3) % 3;
  const int m = k / 9;
  side[WHITE].pawns = m % 9;
  side[BLACK].pawns = (m / 9) % 9;
  const SideMaterial& w = side[WHITE];
  const SideMaterial& b = side[BLACK];

  const int t =
      325 * (3 * (w.queens + b.queens) + w.bishops() + b.bishops() + w.knights + b.knights) +
      510 * (w.rooks + b.rooks) - 1670;
  // Totals up to 1670 give phase 0, and the clamp at 128 takes hold from 5940. All minors and
  // rooks without queens total 4640, so 2970 * 128 / 4270 gives 89.
  const int phase = std::min(128, std::max(0, t) * 128 / 4270);

  int score = 50 * (w.bishops() / 2 - b.bishops() / 2) +
              325 * (3 * (w.queens - b.queens) + w.knights - b.knights) +
              324 * (w.bishops() - b.bishops()) + 90 * (w.pawns - b.pawns) +
              524 * (w.rooks - b.rooks);

  const PackedScore trades = trade_pattern(w, b) - trade_pattern(b, w);
  score += (trades.opening() * phase + trades.endgame() * (128 - phase)) / 128;

  // The polynomial is not antisymmetric, so both views are subtracted and equal material cancels
  // to 0. A lone rook against a bare king gives -811, which becomes -8.
  score += (imbalance(w, b) - imbalance(b, w)) / 100;

  // Drawish material: a scale for the side being ahead and a multiplier of the score.
  int scale[2] = {32, 32};
  // Only the entry of the side that the score favours is used in the end, so values set for the
  // side behind do no harm.
  int multiplier[2] = {32, 32};
  // The two sides' only bishops stand on squares of different colours.
  const bool opposite_bishops =
      w.bishops() == 1 && b.bishops() == 1 && w.light_bishops != b.light_bishops;
  for (int us = WHITE; us <= BLACK; ++us) {
    const SideMaterial& s = side[us];
    const SideMaterial& o = side[us ^ 1];
    // A lead of at most a minor piece is hard to convert without pawns. The test also holds for
    // equal material and for the side behind.
    if (s.weight() - o.weight() <= 3) {
      bool few_pawns = false;
      if (s.pawns == 0) {
        if (s.weight() <= 3) {
          scale[us] = 0;
        } else if (s.units() <= 2) {
          // With pieces this few, only two bishops facing neither bishop nor rook keep half the
          // score; the rest keep 1/32.
          if (s.bishops() < 2)
            multiplier[us] = 1;
          else
            multiplier[us] = o.bishops() + o.rooks >= 1 ? 1 : 16;
        } else if (s.weight() - o.weight() < 3 && s.units() - o.units() <= 1) {
          multiplier[us] = 4;
        } else {
          // Bishops raise the winning chances: rook and two bishops against rook and knight lead
          // by 3 and get 8 * 2 + 8 = 24.
          multiplier[us] = s.units() <= 3 ? 8 * s.bishops() + 8 : 8 * s.bishops() + 16;
        }
        few_pawns = true;
      } else if (s.pawns == 1) {
        few_pawns = true;
      }
      if (few_pawns) {
        scale[us] = std::min(scale[us], 28);
        if (s.rooks == 1 && s.minors() == 0 && s.queens == 0 && o.rooks == 1)
          multiplier[us] = std::min(multiplier[us], 23);
      }
    }
    if (s.heavies() == 0) {
      if (s.minors() == 0) {
        // King and pawns against more pawns: the pawn difference counts twice.
        if (s.pawns < o.pawns) score += 90 * (w.pawns - b.pawns);
      } else if (s.minors() == 1) {
        // The defender can give a minor for the last pawn, leaving a single minor that cannot
        // mate.
        if (s.pawns <= 1 && o.minors() >= 1) multiplier[us] = 1;
        if (s.bishops() == 1 && o.minors() == 1 && opposite_bishops) {
          scale[us] = std::min(scale[us], 15);
          if (s.pawns - o.pawns <= 1) scale[us] = std::min(scale[us], 11);
        }
      } else if (s.pawns == 0 && s.knights == 2 && s.bishops() == 0) {
        // Two knights cannot force mate against a bare king, but an enemy pawn can remove the
        // stalemate defence, so a small part of the score stays.
        if (o.weight() == 0 && o.pawns > 0)
          multiplier[us] = 6;
        else
          scale[us] = 0;
      }
    }
    if (scale[us] == 0) multiplier[us] = 0;
    // The multiplier shrinks only the material score, so the scale must hold down the positional
    // terms too. Rook against bishop without pawns ends with multiplier 1, scale 8 and a stored
    // score of 188 / 32 = 5.
    if (multiplier[us] <= 1 && s.weight() != o.weight()) scale[us] = std::min(scale[us], 8);
  }
  if (opposite_bishops) {
    // Each knight or heavy piece of the defender loosens the cap by 2: 24 with bishops alone, 26
    // when the defender also has a rook.
    scale[WHITE] = std::min(scale[WHITE], 24 + 2 * (b.knights + b.heavies()));
    scale[BLACK] = std::min(scale[BLACK], 24 + 2 * (w.knights + w.heavies()));
  } else if (w.minors() == 0 && b.minors() == 0 && w.heavies() == 1 && b.heavies() == 1 &&
             w.rooks == b.rooks) {
    scale[WHITE] = std::min(scale[WHITE], 25);
    scale[BLACK] = std::min(scale[BLACK], 25);
  }

  MaterialEntry& e = MATERIAL_TABLE[index];
  e.scale[WHITE] = u8(scale[WHITE]);
  e.scale[BLACK] = u8(scale[BLACK]);
  e.piece_units[WHITE] = u8(w.units());
  e.piece_units[BLACK] = u8(b.units());
  // Must follow the loop, which can still change both the score and the multipliers.
  e.score = i16(score * multiplier[score > 0 ? WHITE : BLACK] / 32);
  e.phase = u8(phase);
  if (w.heavies() == 0 && w.knights == 0 && w.bishops() <= 1)
    e.flags |= MATERIAL_FLAG_WHITE_MINOR_ONLY;
  if (b.heavies() == 0 && b.knights == 0 && b.bishops() <= 1)
    e.flags |= MATERIAL_FLAG_BLACK_MINOR_ONLY;
  if (w.units() <= 1 || b.units() == 0) e.flags |= MATERIAL_FLAG_WHITE_ENDGAME;
  if (b.units() <= 1 || w.units() == 0) e.flags |= MATERIAL_FLAG_BLACK_ENDGAME;
}

void build_material_table() {
  std::memset(static_cast<void*>(MATERIAL_TABLE), 0, MATERIAL_TABLE_BYTES);
  for (int i = 0; i < MATERIAL_TABLE_SIZE; ++i) build_material_entry(i);
}

// The caller returns right after this, so the change to the mover's view and the gain update
// happen here; no scale, fifty-move or draw-factor step is applied.
template <bool HardwarePopcnt>
void evaluate_material_overflow(PackedScore score) {
  const u64* bb = board.piece_bitboards;
  auto count = [](u64 set) { return popcount<HardwarePopcnt>(set); };
  const int minors[2] = {count(bb[WHITE_KNIGHT] | bb[WHITE_LIGHT_BISHOP] | bb[WHITE_DARK_BISHOP]),
                         count(bb[BLACK_KNIGHT] | bb[BLACK_LIGHT_BISHOP] | bb[BLACK_DARK_BISHOP])};
  const int rooks[2] = {count(bb[WHITE_ROOK]), count(bb[BLACK_ROOK])};
  const int queens[2] = {count(bb[WHITE_QUEEN]), count(bb[BLACK_QUEEN])};
  const int pawns[2] = {count(bb[WHITE_PAWN]), count(bb[BLACK_PAWN])};

  // The normal starting set gives 8 + 2 * 4 + 4 * 2 = 24; the cap keeps extra promoted pieces from
  // making the endgame weight negative.
  const int phase = std::min(24, minors[WHITE] + minors[BLACK] + 2 * (rooks[WHITE] + rooks[BLACK]) +
                                     4 * (queens[WHITE] + queens[BLACK]));
  const int material = (3 * (queens[WHITE] - queens[BLACK]) + minors[WHITE] - minors[BLACK]) * 325 +
                       (rooks[WHITE] - rooks[BLACK]) * 510 + (pawns[WHITE] - pawns[BLACK]) * 90;
  // Material goes into both halves alike, so the blend shifts only the positional part.
  const PackedScore sum = score + PackedScore::make(material, material);
  const int v = (sum.endgame() * (24 - phase) + sum.opening() * phase) / 24;

  StateRecord* st = current_state;
  st->eval = i16(v);
  if (st->side_to_move == BLACK) st->eval = i16(-st->eval);
  // Runs last because it adds this eval to the previous record's, which is a difference only when
  // both are from their own mover's view.
  update_gain_table();
}

// The template body is visible only here, so both variants must be instantiated for callers
// elsewhere to link.
template void evaluate_material_overflow<true>(PackedScore);
template void evaluate_material_overflow<false>(PackedScore);
