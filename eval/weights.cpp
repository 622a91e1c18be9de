// Start-up builders of the evaluation weight tables. The formulas are evaluated once per process;
// every process gets the same values (the logarithms are taken in double precision and truncated).
#include "eval/weights.h"

#include <cmath>
#include <cstdlib>

#include "board/position.h"

PackedScore PIECE_SQUARE[16][64];
PackedScore MOBILITY[4][32];
i16 SHELTER[3][8];
i16 STORM_RANK[4];
i16 STORM_LEVER[4];
i16 STORM_SUPPORTED[4];
i16 STORM_OPEN_FILE[4];
i16 STORM_KING_AWAY[4];
PackedScore PASSED_PAWN[8];
PackedScore PASSER_STOP_FREE[8];
PackedScore PASSER_NO_ENEMY_AHEAD[8];
PackedScore PASSER_CONNECTED[8];
PackedScore PASSER_FREE_PATH[8];
PackedScore PASSER_SUPPORTED[8];
PackedScore PROTECTED_PASSER[8];
PackedScore OUTSIDE_PASSER[8];
PackedScore CANDIDATE_PAWN[8];
i16 PASSER_ENEMY_KING[8];
i16 PASSER_OWN_KING[8];
i16 PASSER_ENEMY_KING_LN[8];
i16 PASSER_OWN_KING_LN[8];
u8 LN_TABLE[16];

namespace {

constexpr int A8 = 56;
constexpr int H8 = 63;

// The pst_score of the current record, summed afresh from the board.
void recompute_pst_score() {
  PackedScore sum;
  // Rows 0 and 1 are zero, so squares holding those codes add nothing to the sum.
  for (int s = 0; s < 64; ++s) sum += PIECE_SQUARE[board.squares[s]][s];
  current_state->pst_score = sum.value;
}

// One per-rank table entry: both numerators divided by 16.
PackedScore per_rank(int opening, int endgame) {
  return PackedScore::make(opening / 16, endgame / 16);
}

}  // namespace

void build_piece_square_tables() {
  for (auto& row : PIECE_SQUARE)
    for (auto& entry : row) entry = PackedScore();

  for (int s = 0; s < 64; ++s) {
    const int f = file_of(s);
    const int r = rank_of(s);
    // The ramp index is the distance from the a8-h1 diagonal here and from a1-h8 in the next line,
    // so both stay within 0..7. On d4 they are 1 and 0, giving -2 and -3.
    const int anti = PSQ_RAMP[std::abs(r + f - 7)];
    const int diag = PSQ_RAMP[std::abs(f - r)];
    // PSQ_CENTRALITY is 3 on the edge and 0 in the middle, so a negative weight on it favours the
    // centre.
    const int linear[4] = {PSQ_CENTRALITY[f], PSQ_CENTRALITY[r], anti + diag, PSQ_RAMP[r]};
    const int squared[4] = {PSQ_CENTRALITY[f] * PSQ_CENTRALITY[f],
                            PSQ_CENTRALITY[r] * PSQ_CENTRALITY[r], anti * anti + diag * diag,
                            PSQ_RAMP[r] * PSQ_RAMP[r]};
    for (int c = WHITE_PAWN; c <= WHITE_KING; c += 2) {
      const int g = PSQ_GROUP[c];
      int opening = 0;
      int endgame = 0;
      for (int k = 0; k < 4; ++k) {
        opening += PSQ_LINEAR[g][k][0] * linear[k] + PSQ_QUADRATIC[g][k][0] * squared[k];
        endgame += PSQ_LINEAR[g][k][1] * linear[k] + PSQ_QUADRATIC[g][k][1] * squared[k];
      }
      // A pawn on e4 has linear features 0, 0, -5, 0 and squared ones 0, 0, 13, 0: the opening sum
      // 674 gives 10, the endgame sum -439 truncates to -6.
      PIECE_SQUARE[c][s] = PackedScore::make(opening / 64, endgame / 64);
    }
  }

  // A knight in a far corner is worse than the formula says.
  PIECE_SQUARE[WHITE_KNIGHT][A8] -= PackedScore::make(100, 0);
  // Both corner corrections must precede the mirror loop, which carries them to Black's knights on
  // h1 and a1.
  PIECE_SQUARE[WHITE_KNIGHT][H8] -= PackedScore::make(100, 0);

  // Every feature is symmetric left to right, so 63 - s is the vertical mirror of s.
  for (int s = 0; s < 64; ++s)
    for (int c = BLACK_PAWN; c <= BLACK_KING; c += 2)
      PIECE_SQUARE[c][s] = -PIECE_SQUARE[c - 1][63 - s];

  // Comes last because it needs the finished White and Black rows; a score summed from earlier
  // contents would not match later lookups.
  recompute_pst_score();
}

void build_eval_tables() {
  for (int t = 0; t < 4; ++t) {
    for (int n = 0; n < 32; ++n) {
      // The offset keeps the logarithm defined and slightly positive at n = 0.
      const double x = std::log(n + 1.01);
      const int opening = int(x * MOBILITY_LOG_WEIGHT[t][0] + n * MOBILITY_LINEAR_WEIGHT[t][0]);
      const int endgame = int(x * MOBILITY_LOG_WEIGHT[t][1] + n * MOBILITY_LINEAR_WEIGHT[t][1]);
      // This is the second truncation toward zero: a knight with n = 4 has sums 1737 and 365,
      // stored as 27 and 5.
      MOBILITY[t][n] = PackedScore::make(int(opening / 64.0), int(endgame / 64.0));
    }
  }

  for (int w = 0; w < 3; ++w) {
    // Runs downwards because entry 0 is built from entry 7, which must exist by then.
    for (int d = 7; d >= 0; --d) {
      i16 entry = 0;
      // Steps accumulate from rank 2 and stop growing at rank 5, while rank 1 stays 0. Row 0 gives
      // 4, 16, 29 for ranks 2 to 4, then 29 up to rank 7.
      if (d > 1)
        for (int i = 0; i <= (d < 5 ? d : 5) - 2; ++i) entry = i16(entry + SHELTER_STEP[w][i]);
      if (d == 0) entry = i16(SHELTER[w][7] + SHELTER_STEP[w][4]);
      SHELTER[w][d] = entry;
    }
  }

  for (int i = 0; i < 4; ++i) {
    const int i2 = i * i;
    STORM_RANK[i] = i16((134 * i2 + 93 * (i + 1)) / 100);
    STORM_LEVER[i] = i16((359 * i2 + 137 * (i + 1)) / 100);
    STORM_SUPPORTED[i] = i16((483 * i2 + 304 * (i + 1)) / 100);
    STORM_OPEN_FILE[i] = i16((183 * i2 + 293 * (i + 1)) / 100);
    STORM_KING_AWAY[i] = i16((68 * i2 + 7 * (i + 1)) / 100);
  }

  for (int k = 0; k < 8; ++k) {
    // Ranks 0 to 2 give m = 0, so all their entries below are zero.
    const int m = k > 2 ? k - 2 : 0;
    const int a = m * m;
    // For k = 6, m is 4 and a is 16: 480 / 16 and 264 / 16 store 30 and 16.
    PASSED_PAWN[k] = per_rank(44 * m + 19 * a, 2 * (m + 8 * a));
    PASSER_STOP_FREE[k] = per_rank(108 * m + 23 * a, 3 * (28 * m + a));
    PASSER_FREE_PATH[k] = per_rank(151 * m - 7 * a, 128 * m + 127 * a);
    PASSER_SUPPORTED[k] = per_rank(137 * m + 10 * a, 43 * m + 53 * a);
    // The opening half starts as a penalty: -43 / 16 gives -2 at k = 3, 0 at k = 4 and 5 at k = 5.
    PROTECTED_PASSER[k] = per_rank(36 * a - 79 * m, 10 * m + 56 * a);
    PASSER_CONNECTED[k] = per_rank(105 * m + 24 * a, 111 * m - 17 * a);
    OUTSIDE_PASSER[k] = per_rank(117 * m + 30 * a, 83 * m - 14 * a);
    CANDIDATE_PAWN[k] = per_rank(16 * m + 5 * a, 32 * m + a);
    PASSER_NO_ENEMY_AHEAD[k] = per_rank(6 * a - 11 * m, 2 * a - 11 * m);
    // The king tables skip the division by 16; the largest value, 7095 at k = 7, still fits an
    // i16.
    PASSER_ENEMY_KING[k] = i16(554 * m + 173 * a);
    PASSER_OWN_KING[k] = i16(227 * m + 80 * a);
    PASSER_ENEMY_KING_LN[k] = i16(50 * a - 16 * m);
    PASSER_OWN_KING_LN[k] = i16(56 * m + 18 * a);
  }
}

void build_ln_table() {
  // Values run from 0 at i = 0 to 27 at i = 15, well inside a u8.
  for (int i = 0; i < 16; ++i) LN_TABLE[i] = u8(10.0 * std::log(i + 1.01));
}
