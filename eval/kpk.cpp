// Retrograde construction of the KPK bitbase: repeated passes over every placement settle the
// won and drawn positions until nothing changes any more.
#include "eval/kpk.h"

#include <cstring>

#include "board/tables.h"

u64 KPK_BITBASE[2][64][64];

namespace {

enum : u8 { UNKNOWN = 0, DRAWN = 1, WON = 2 };

// [s][p][a][b]: one byte per placement so that a pass is a straight walk through memory. It is
// needed only while the builder runs; static storage keeps half a megabyte off the stack.
u8 work[2][64][64][64];

bool next_to(int x, int y) { return (KING_ATTACKS[x] >> y) & 1; }

// The value of an undecided placement from what its successors are known to be so far.
u8 visit(int s, int p, int a, int b) {
  const u64 pawn_attacks = PAWN_ATTACKS[WHITE][p];
  if (rank_of(p) == 0 || rank_of(p) == 7 || p == a || p == b || a == b) return DRAWN;
  // The defender is in check with the pawn side to move, or takes the undefended pawn.
  if (((pawn_attacks >> b) & 1) && (s == 0 || !next_to(a, p))) return DRAWN;

  if (s == 1) {
    u64 moves = KING_ATTACKS[b] & ~KING_ATTACKS[a] & ~pawn_attacks;
    if (moves == 0) return DRAWN;
    bool all_won = true;
    while (moves) {
      const int t = pop_lsb(moves);
      const u8 v = work[0][p][a][t];
      if (v == DRAWN) return DRAWN;
      if (v == UNKNOWN) all_won = false;
    }
    return all_won ? WON : UNKNOWN;
  }

  int unknown = 0;
  u64 moves = KING_ATTACKS[a] & ~KING_ATTACKS[b] & ~square_bit(p);
  while (moves) {
    const int t = pop_lsb(moves);
    const u8 v = work[1][p][t][b];
    if (v == WON) return WON;
    if (v == UNKNOWN) ++unknown;
  }
  const int push = p + 8;
  if (push != a && push != b) {
    if (rank_of(push) == 7) {
      // Promotion wins unless the defender takes the new queen.
      if (!next_to(b, push) || next_to(a, push)) return WON;
    } else {
      const u8 v = work[1][push][a][b];
      if (v == WON) return WON;
      if (v == UNKNOWN) ++unknown;
      const int double_push = p + 16;
      if (rank_of(p) == 1 && double_push != a && double_push != b) {
        const u8 w = work[1][double_push][a][b];
        if (w == WON) return WON;
        if (w == UNKNOWN) ++unknown;
      }
    }
  }
  return unknown == 0 ? DRAWN : UNKNOWN;
}

}  // namespace

void build_kpk_bitbase() {
  std::memset(work, 0, sizeof(work));
  long previous = -1;
  for (;;) {
    long counted = 0;
    for (int s = 0; s < 2; ++s)
      for (int p = 0; p < 64; ++p)
        for (int a = 0; a < 64; ++a)
          for (int b = 0; b < 64; ++b) {
            u8& entry = work[s][p][a][b];
            if (entry != UNKNOWN) continue;
            ++counted;
            entry = visit(s, p, a, b);
          }
    // Stop when nothing was left, or when the previous pass settled nothing.
    if (counted == 0 || counted == previous) break;
    previous = counted;
  }
  for (int s = 0; s < 2; ++s)
    for (int p = 0; p < 64; ++p)
      for (int a = 0; a < 64; ++a) {
        u64 won = 0;
        for (int b = 0; b < 64; ++b)
          if (work[s][p][a][b] == WON) won |= square_bit(b);
        KPK_BITBASE[s][p][a] = won;
      }
}
