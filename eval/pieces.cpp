// Piece and passed-pawn terms. Each attack set is computed once per piece and serves the attack
// map, the x-ray test toward the enemy king, the king-attack tally, mobility and threats.
#include "eval/pieces.h"

#include "board/position.h"
#include "eval/pawns.h"
#include "eval/side_helpers.h"
#include "eval/weights.h"

using namespace eval_detail;

namespace {

// Scores the queens, rooks, knights, bishops and passed pawns of one side and records attack data
// for later steps. The four piece templates all run evaluate_kind, which walks the pieces of one
// kind, ORs each attack set into st->attacks and calls helpers for blockers and for terms special
// to the kind. Scores gather in a local PackedScore and reach ctx.score in one step, with the sign
// chosen by side. The maps and tallies are only added to here, so they must be reset before the
// first call. evaluate_passed_pawns reads the attack maps of both sides and therefore has to run
// after the piece passes.
constexpr PackedScore S(int opening, int endgame) { return PackedScore::make(opening, endgame); }

// The values index the per-kind tables below, so the order here must match the order of the
// entries there.
enum PieceKind { KNIGHT_KIND, BISHOP_KIND, ROOK_KIND, QUEEN_KIND };

// Bit 0 is a1, a dark square, so the lowest byte is 0xaa here and 0x55 in the dark mask; the
// pattern flips on each rank.
constexpr u64 LIGHT_SQUARES = 0x55aa55aa55aa55aaull;
constexpr u64 DARK_SQUARES = 0xaa55aa55aa55aa55ull;
constexpr u64 CENTRAL_FILES = 0x3c3c3c3c3c3c3c3cull;
// Indexed by side. The second mask is the first with its ranks mirrored, byte 3 of one being byte
// 4 of the other, so a change to one has to be reflected in the other.
constexpr u64 KNIGHT_OUTPOSTS[2] = {0x7e7e3c000000ull, 0x3c7e7e0000ull};

// Per kind: king-attack weight, mobility row, bonus for attacking an enemy pawn that no pawn
// defends, and for touching the own king zone.
constexpr int TALLY_WEIGHT[4] = {17, 14, 22, 45};
constexpr int MOBILITY_ROW[4] = {0, 1, 2, 3};
constexpr PackedScore LOOSE_PAWN[4] = {S(0, 5), S(0, 5), S(0, 3), S(0, 3)};
constexpr PackedScore LOOSE_PIECE[4] = {S(27, 34), S(27, 34), S(14, 32), S(14, 32)};
constexpr PackedScore KING_COVER[4] = {S(3, 0), S(0, 2), S(0, -1), S(4, 0)};
// The knight entry is never read, because the x-ray step is compiled only for sliders.
constexpr PackedScore SEVERAL_BLOCKERS[4] = {S(0, 0), S(1, -1), S(0, -1), S(0, 2)};

// Slider rays end on the first occupied square and include it, whatever its colour. Own units are
// therefore part of the set, and the callers rely on that to find supporting rooks and queens.
template <int Kind>
inline u64 attack_set(int sq, u64 occupancy) {
  if constexpr (Kind == KNIGHT_KIND) return KNIGHT_ATTACKS[sq];
  if constexpr (Kind == BISHOP_KIND) return bishop_attacks(sq, occupancy);
  if constexpr (Kind == ROOK_KIND) return rook_attacks(sq, occupancy);
  if constexpr (Kind == QUEEN_KIND) return queen_attacks(sq, occupancy);
  return 0;
}

// Tells whether two squares are aligned regardless of what stands between them, which finds a king
// that the attack set does not reach. A kind other than bishop or rook falls through to the
// queen's lines, so knights must not come here.
template <int Kind>
inline u64 slider_lines(int sq) {
  if constexpr (Kind == BISHOP_KIND) return BISHOP_LINES[sq];
  if constexpr (Kind == ROOK_KIND) return ROOK_LINES[sq];
  return QUEEN_LINES[sq];
}

// The term for a single unit standing between a slider of Us on sq and the enemy king.
template <int Us, int Kind>
PackedScore lone_blocker_term(int blocker, int sq, int enemy_king, u64 occupancy) {
  constexpr int Up = Us == WHITE ? 8 : -8;
  const int code = board.squares[blocker];
  if (color_of(code) == Us) {
    // Pawns have codes below WHITE_KNIGHT. They earn the smaller term, and only with an empty
    // square in front, since a blocked pawn cannot uncover the line by a push.
    if (code < WHITE_KNIGHT) return occupancy & square_bit(blocker + Up) ? S(0, 0) : S(16, 0);
    return S(48, 33);
  }
  // Clearing the low bit turns a code of either colour into White's, so one switch serves both
  // sides.
  const int kind = code & ~1;
  // Matters only for a queen, which may bear on the king like a bishop or like a rook. With the
  // queen on d1 and the king on d8 this is false: a bishop between them on d5 gives S(20, 33),
  // while a rook there gives nothing, as it can move along the file and capture.
  const bool on_diagonal = (BISHOP_LINES[sq] & square_bit(enemy_king)) != 0;
  switch (kind) {
    case WHITE_KNIGHT:
      return Kind == BISHOP_KIND ? S(-1, 80) : S(20, 33);
    case WHITE_LIGHT_BISHOP:
    case WHITE_DARK_BISHOP:
      if (Kind == ROOK_KIND) return S(20, 33);
      if (Kind == QUEEN_KIND && !on_diagonal) return S(20, 33);
      return S(0, 0);
    case WHITE_ROOK:
      if (Kind == BISHOP_KIND) return S(56, 27);
      if (Kind == QUEEN_KIND && on_diagonal) return S(20, 33);
      return S(0, 0);
    case WHITE_QUEEN:
      return Kind == QUEEN_KIND ? S(0, 0) : S(56, 27);
    default:  // enemy pawn
      return S(0, 0);
  }
}

// The enemy kinds that make up a blocking group worth a term of its own.
template <int Them, int Kind>
inline u64 several_blocker_kinds(const u64* bb) {
  // The caller scores a group only if every unit in it is in this mask. The slider's own kind is
  // left out in each case, and for a queen the rooks as well; a pawn or a unit of Us in the group
  // also voids the term.
  const u64 minors = bb[piece_of(WHITE_KNIGHT, Them)] | bb[piece_of(WHITE_LIGHT_BISHOP, Them)] |
                     bb[piece_of(WHITE_DARK_BISHOP, Them)];
  if constexpr (Kind == QUEEN_KIND) return minors;
  if constexpr (Kind == ROOK_KIND) return minors | bb[piece_of(WHITE_QUEEN, Them)];
  return bb[piece_of(WHITE_KNIGHT, Them)] | bb[piece_of(WHITE_ROOK, Them)] |
         bb[piece_of(WHITE_QUEEN, Them)];
}

// Rook on an open or half-open file, and on the seventh rank.
template <int Us>
PackedScore rook_terms(int sq, u64 A, const EvalContext& ctx, const StateRecord* st) {
  constexpr int Them = Us ^ 1;
  const u64* bb = board.piece_bitboards;
  const u64 own_pawns = bb[piece_of(WHITE_PAWN, Us)];
  const u64 enemy_pawns = bb[piece_of(WHITE_PAWN, Them)];
  const u64 own_heavies = bb[piece_of(WHITE_ROOK, Us)] | bb[piece_of(WHITE_QUEEN, Us)];
  const u64 enemy_king = square_bit(ctx.king_square[Them]);
  const u64 ahead = file_ahead<Us>(sq);
  const u64 behind = file_behind<Us>(sq);
  constexpr int LastRank = Us == WHITE ? 7 : 0;
  constexpr int SeventhRank = Us == WHITE ? 6 : 1;

  PackedScore score;
  // Only pawns ahead matter, so a rook standing in front of its own pawn still counts as having
  // the file.
  if (!(own_pawns & ahead)) {
    score += S(8, 0);
    // Kept apart because it is added a second time when an own rook or queen is in view behind.
    // Example: rook e2, queen e1, no pawns ahead, and an enemy knight on e6 that no pawn defends,
    // with the king off the file: 8 + 10 + 11 + 11 = 40 for the opening and 7 for the endgame.
    PackedScore e;
    if (!(enemy_pawns & ahead)) {
      score += S(10, 7);
      // The ray stops at the first unit, so at most one minor is hit and one look at the pawn
      // attacks settles its value.
      const u64 minor_hit =
          A & ahead &
          (bb[piece_of(WHITE_KNIGHT, Them)] | bb[piece_of(WHITE_LIGHT_BISHOP, Them)] |
           bb[piece_of(WHITE_DARK_BISHOP, Them)]);
      if (A & RANK_MASKS[LastRank])
        e = S(0, 1);
      else if (minor_hit)
        e = st->pawn_attacks[Them] & minor_hit ? S(1, 0) : enemy_king & ahead ? S(8, 0) : S(11, 0);
    } else {
      const u64 pawn_hit = A & ahead & enemy_pawns;
      if (pawn_hit) {
        const int p = lsb(pawn_hit);
        // Enemy pawns defend in their own direction of travel, so the possible guards of p stand
        // on the far side of it: higher ranks when Us is White, lower ones when Us is Black.
        const u64 guards = Us == WHITE ? ADJACENT_FILES_UP[p] : ADJACENT_FILES_DOWN[p];
        if (!(enemy_pawns & guards)) e = S(3, 0);
      }
    }
    score += e;
    if (A & behind & own_heavies) score += e;
  }

  // The rank counts only with a target there or behind it. The parts add up: with the king on the
  // last rank and a partner in view along the seventh the total is S(-12, 36), a cost in the
  // opening and a gain in the endgame.
  if (rank_of(sq) == SeventhRank &&
      ((enemy_pawns | enemy_king) & (RANK_MASKS[SeventhRank] | RANK_MASKS[LastRank]))) {
    score += S(-3, 1);
    if (enemy_king & RANK_MASKS[LastRank]) score += S(-1, 6);
    if (A & own_heavies & RANK_MASKS[SeventhRank]) score += S(-8, 29);
  }
  return score;
}

// Knight on an outpost that no enemy pawn can chase away.
template <int Us>
PackedScore knight_terms(int sq, u64 A, const StateRecord* st) {
  constexpr int Them = Us ^ 1;
  const u64* bb = board.piece_bitboards;
  const u64 enemy_pawns = bb[piece_of(WHITE_PAWN, Them)];
  PackedScore score;
  // A pawn on the knight's own file can never attack it, so just the adjacent files ahead are
  // searched. One enemy pawn there voids the outpost, however far away it still is.
  if ((KNIGHT_OUTPOSTS[Us] & square_bit(sq)) &&
      !(enemy_pawns & ADJACENT_FILES[file_of(sq)] & ranks_ahead<Us>(rank_of(sq)))) {
    score += S(10, 3);
    if (st->pawn_attacks[Us] & square_bit(sq)) {
      score += S(12, 0);
      // Targets count only for a knight defended by a pawn, and once per sort however many are
      // hit. With everything present the knight earns 10 + 12 + 10 + 1 = 33 for the opening and 3
      // + 5 = 8 for the endgame.
      const u64 loose = ~st->pawn_attacks[Them];
      if (A & enemy_pawns & loose) score += S(10, 0);
      if (A & (bb[piece_of(WHITE_LIGHT_BISHOP, Them)] | bb[piece_of(WHITE_DARK_BISHOP, Them)]) &
          loose)
        score += S(1, 5);
    }
  }
  return score;
}

// Own pawns in front of a bishop on its own square colour hem it in.
template <int Us, bool HW>
PackedScore bishop_terms(int sq) {
  const u64 own_pawns = board.piece_bitboards[piece_of(WHITE_PAWN, Us)];
  const u64 colour = is_dark_square(sq) ? DARK_SQUARES : LIGHT_SQUARES;
  const u64 c = own_pawns & FORWARD_CONE[Us][sq] & colour;
  // Pawns on the bishop's lines or on the central files count twice. Three pawns in the mask, one
  // of them on such a square, give n = 3 + 1 = 4 and a score of S(0, -12).
  const int n = popcount<HW>(c) + popcount<HW>(c & (BISHOP_LINES[sq] | CENTRAL_FILES));
  return S(0, -3) * n;
}

template <int Us, bool HW, int Kind>
void evaluate_kind(EvalContext& ctx, StateRecord* st) {
  constexpr int Them = Us ^ 1;
  const u64* bb = board.piece_bitboards;
  const u64 occupancy = ctx.occupancy;
  const int enemy_king = ctx.king_square[Them];
  const u64 enemy_zone = ctx.king_zone[Them];
  const u64 mobility_area = ctx.mobility_area[Us];
  const u64 enemy_pawns = bb[piece_of(WHITE_PAWN, Them)];
  const u64 own_bishops =
      bb[piece_of(WHITE_LIGHT_BISHOP, Us)] | bb[piece_of(WHITE_DARK_BISHOP, Us)];
  const u64 own_rooks = bb[piece_of(WHITE_ROOK, Us)];
  const u64 own_queens = bb[piece_of(WHITE_QUEEN, Us)];
  const u64 enemy_knights = bb[piece_of(WHITE_KNIGHT, Them)];
  const u64 enemy_bishops =
      bb[piece_of(WHITE_LIGHT_BISHOP, Them)] | bb[piece_of(WHITE_DARK_BISHOP, Them)];
  const u64 enemy_heavies = bb[piece_of(WHITE_ROOK, Them)] | bb[piece_of(WHITE_QUEEN, Them)];

  u64 pieces;
  u64 loose_targets;  // enemy pieces whose attack earns LOOSE_PIECE
  u64 threat_targets;
  // Threat targets are the kinds worth more than the attacker: rooks and queens for a minor,
  // queens for a rook, none for a queen.
  if constexpr (Kind == KNIGHT_KIND) {
    pieces = bb[piece_of(WHITE_KNIGHT, Us)];
    loose_targets = enemy_bishops;
    threat_targets = enemy_heavies;
  } else if constexpr (Kind == BISHOP_KIND) {
    pieces = own_bishops;
    loose_targets = enemy_knights;
    threat_targets = enemy_heavies;
  } else if constexpr (Kind == ROOK_KIND) {
    pieces = own_rooks;
    loose_targets = enemy_knights | enemy_bishops;
    threat_targets = bb[piece_of(WHITE_QUEEN, Them)];
  } else {
    pieces = own_queens;
    loose_targets = enemy_knights | enemy_bishops;
    threat_targets = 0;
  }

  PackedScore score;
  while (pieces) {
    const int sq = pop_lsb(pieces);
    const u64 A = attack_set<Kind>(sq, occupancy);

    // 1. Attack map.
    st->attacks[Us] |= A;

    // 2. X-ray toward the enemy king. Every lone blocker is recorded, whatever it scores: the
    // generators and the legality test rely on the set.
    if constexpr (Kind != KNIGHT_KIND) {
      if (slider_lines<Kind>(sq) & square_bit(enemy_king)) {
        // An empty b means the slider already attacks the king; then neither branch below applies
        // and nothing is recorded.
        const u64 b = BETWEEN[enemy_king][sq] & occupancy;
        if (b && !more_than_one(b)) {
          // Blockers of both colours go into the same set: an enemy one is pinned, an own one can
          // give a discovered check. Whoever reads the set has to mask it by colour to tell them
          // apart.
          st->slider_blockers[Us] |= b;
          score += lone_blocker_term<Us, Kind>(lsb(b), sq, enemy_king, occupancy);
        } else if (b && !(b & ~several_blocker_kinds<Them, Kind>(bb))) {
          score += SEVERAL_BLOCKERS[Kind];
        }
      }
    }

    // 3. King-attack tally; a queen or rook also counts the sliders lined up behind it.
    const u64 zone_hits = A & enemy_zone;
    if (zone_hits) {
      // Weight and first count are added once per piece, not once per zone square.
      ctx.tally_weight[Us] += TALLY_WEIGHT[Kind];
      ctx.tally_count[Us] += 1;
      if constexpr (Kind == QUEEN_KIND || Kind == ROOK_KIND) {
        // Each zone square hit can add one more count. Rook d3 with the queen on d1 behind it,
        // hitting zone squares d7 and d8: both lie on the d-file, where the rook sees the queen,
        // so the count rises by 1 + 2 = 3 and the weight by 22.
        for (u64 z = zone_hits; z;) {
          const int target = pop_lsb(z);
          const u64 line = LINE_THROUGH[sq][target] & A;
          u64 support;
          // The partner must move along the same line as the queen does toward the target: bishops
          // on a diagonal, rooks on a rank or file. A second queen is not counted.
          if constexpr (Kind == QUEEN_KIND)
            support = BISHOP_LINES[sq] & square_bit(target) ? own_bishops : own_rooks;
          else
            support = own_rooks | own_queens;
          if (line & support) ctx.tally_count[Us] += 1;
        }
      }
    }

    // 4. Mobility.
    score += MOBILITY[MOBILITY_ROW[Kind]][popcount<HW>(A & mobility_area)];

    // 5. Enemy units that no enemy pawn defends.
    if (A & enemy_pawns & mobility_area) score += LOOSE_PAWN[Kind];
    // This bonus and the pawn one above are given once per attacking piece, not once per target.
    if (A & loose_targets & mobility_area) score += LOOSE_PIECE[Kind];

    // 6. Cover of the own king.
    if (A & ctx.king_zone[Us]) score += KING_COVER[Kind];

    // 7. Threats.
    st->threatened_pieces |= A & threat_targets;

    // 8. The kind's own terms.
    if constexpr (Kind == ROOK_KIND) score += rook_terms<Us>(sq, A, ctx, st);
    if constexpr (Kind == KNIGHT_KIND) score += knight_terms<Us>(sq, A, st);
    if constexpr (Kind == BISHOP_KIND) score += bishop_terms<Us, HW>(sq);
  }
  if constexpr (Us == WHITE)
    ctx.score += score;
  else
    ctx.score -= score;
}

}  // namespace

// This wrapper and the three after it fix the kind, which keeps PieceKind private to this file.
template <int Us, bool HardwarePopcnt>
void evaluate_queens(EvalContext& context, StateRecord* st) {
  evaluate_kind<Us, HardwarePopcnt, QUEEN_KIND>(context, st);
}

template <int Us, bool HardwarePopcnt>
void evaluate_rooks(EvalContext& context, StateRecord* st) {
  evaluate_kind<Us, HardwarePopcnt, ROOK_KIND>(context, st);
}

template <int Us, bool HardwarePopcnt>
void evaluate_knights(EvalContext& context, StateRecord* st) {
  evaluate_kind<Us, HardwarePopcnt, KNIGHT_KIND>(context, st);
}

template <int Us, bool HardwarePopcnt>
void evaluate_bishops(EvalContext& context, StateRecord* st) {
  evaluate_kind<Us, HardwarePopcnt, BISHOP_KIND>(context, st);
}

template <int Us, bool HardwarePopcnt>
void evaluate_passed_pawns(EvalContext& ctx, StateRecord* st) {
  constexpr int Them = Us ^ 1;
  constexpr int Up = Us == WHITE ? 8 : -8;
  const u64* bb = board.piece_bitboards;
  const u64 occupancy = ctx.occupancy;
  const u64 own_pawns = bb[piece_of(WHITE_PAWN, Us)];
  const u64 enemy_pawns = bb[piece_of(WHITE_PAWN, Them)];
  const u64 own_heavies = bb[piece_of(WHITE_ROOK, Us)] | bb[piece_of(WHITE_QUEEN, Us)];
  const u64 enemy_heavies = bb[piece_of(WHITE_ROOK, Them)] | bb[piece_of(WHITE_QUEEN, Them)];
  const u64 enemy_minors = bb[piece_of(WHITE_KNIGHT, Them)] |
                           bb[piece_of(WHITE_LIGHT_BISHOP, Them)] |
                           bb[piece_of(WHITE_DARK_BISHOP, Them)];

  PackedScore score;
  // Clearing the lowest set bit ends each round: 0x12 gives file 1, then 0x10 gives file 4, then
  // the loop stops.
  for (unsigned files = ctx.pawn_entry->passer_files[Us]; files; files &= files - 1) {
    const int f = __builtin_ctz(files);
    // Of doubled pawns only the front one can be passed. The entry must describe the pawns now on
    // the board, or the file could be empty and there would be no square to find.
    const int p = farthest_square<Us>(own_pawns & FILE_MASKS[f]);
    // Recorded before the rank test, so passers too far back to score are in the set as well.
    st->passers |= square_bit(p);
    const int r = relative_rank<Us>(p);
    if (r <= 2) continue;

    // A pawn is at most on relative rank 6, counted from 0, so this square is always on the board.
    const int stop = p + Up;
    if (!(occupancy & square_bit(stop))) score += PASSER_STOP_FREE[r];

    const u64 path = file_ahead<Us>(p);
    // Stays 0 when an enemy unit stands on the path, so the r == 6 step below then treats the pawn
    // as unconnected.
    int connected = 0;
    if (!(path & bb[Them])) {
      score += PASSER_NO_ENEMY_AHEAD[r];
      // The first unit behind the pawn on its file: a rook or queen there pushes or holds it.
      const u64 behind = rook_attacks(p, occupancy) & file_behind<Us>(p);
      // The ray back from the pawn meets one unit at most, so own_behind and enemy_behind are
      // never both true.
      const bool own_behind = (behind & own_heavies) != 0;
      const bool enemy_behind = (behind & enemy_heavies) != 0;

      for (u64 side = own_pawns & ADJACENT_FILES[f] & RANK_MASKS[rank_of(p)]; side;) {
        const int q = pop_lsb(side);
        const int fq = file_of(q);
        // The neighbour level with the pawn must have no enemy pawn ahead on its own or an
        // adjacent file. With the passer on d5 and a neighbour on e5, a black pawn on f7 is enough
        // to deny the connection.
        if (!(enemy_pawns & (FILE_MASKS[fq] | ADJACENT_FILES[fq]) & ranks_ahead<Us>(rank_of(q))))
          ++connected;
      }
      if (connected > 0) score += PASSER_CONNECTED[r];

      // The pawn itself blocks a rook or queen behind it, so the path squares are missing from
      // that piece's attacks; enemy_behind is tested separately for this reason.
      if (!enemy_behind && !(path & st->attacks[Them])) {
        score += PASSER_FREE_PATH[r];
      } else {
        const u64 must_cover = st->attacks[Them] | (enemy_behind ? path : 0);
        if (own_behind || (!enemy_behind && connected > 0) ||
            (!(path & own_heavies) && !(must_cover & ~st->attacks[Us])))
          score += PASSER_SUPPORTED[r];
      }
    }

    if (r == 6) {
      const int enemy_pieces = popcount<HardwarePopcnt>(enemy_minors | enemy_heavies);
      // An own rook in front of the pawn is in its way: -8 for the endgame, or -13 in all when the
      // enemy has at most one piece besides king and pawns.
      if (path & bb[piece_of(WHITE_ROOK, Us)]) {
        score += S(0, -8);
        if (enemy_pieces <= 1) score += S(0, -5);
      }
      if (connected == 0 && enemy_pieces <= 1) {
        if (KING_ATTACKS[stop] & square_bit(ctx.king_square[Them]))
          score += S(0, 5);
        else if (enemy_minors)
          score += S(0, -17);
      }
    }
  }
  if constexpr (Us == WHITE)
    ctx.score += score;
  else
    ctx.score -= score;
}

// The header only declares these templates, so every pairing of side and popcount mode that
// callers use has to be instantiated here, or linking fails.
template void evaluate_queens<WHITE, true>(EvalContext&, StateRecord*);
template void evaluate_rooks<WHITE, true>(EvalContext&, StateRecord*);
template void evaluate_knights<WHITE, true>(EvalContext&, StateRecord*);
template void evaluate_bishops<WHITE, true>(EvalContext&, StateRecord*);
template void evaluate_passed_pawns<WHITE, true>(EvalContext&, StateRecord*);
template void evaluate_queens<WHITE, false>(EvalContext&, StateRecord*);
template void evaluate_rooks<WHITE, false>(EvalContext&, StateRecord*);
template void evaluate_knights<WHITE, false>(EvalContext&, StateRecord*);
template void evaluate_bishops<WHITE, false>(EvalContext&, StateRecord*);
template void evaluate_passed_pawns<WHITE, false>(EvalContext&, StateRecord*);
template void evaluate_queens<BLACK, true>(EvalContext&, StateRecord*);
template void evaluate_rooks<BLACK, true>(EvalContext&, StateRecord*);
template void evaluate_knights<BLACK, true>(EvalContext&, StateRecord*);
template void evaluate_bishops<BLACK, true>(EvalContext&, StateRecord*);
template void evaluate_passed_pawns<BLACK, true>(EvalContext&, StateRecord*);
template void evaluate_queens<BLACK, false>(EvalContext&, StateRecord*);
template void evaluate_rooks<BLACK, false>(EvalContext&, StateRecord*);
template void evaluate_knights<BLACK, false>(EvalContext&, StateRecord*);
template void evaluate_bishops<BLACK, false>(EvalContext&, StateRecord*);
template void evaluate_passed_pawns<BLACK, false>(EvalContext&, StateRecord*);
