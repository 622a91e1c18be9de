// The quiescence searches: below the horizon of the tree searches, resolve the captures (and, in
// the first quiescence plies, quiet checks and a few quiet moves the gain table rates highly) so
// that the static evaluation is only trusted in quiet positions. The node in check has its own
// search over the evasions. Both fail soft and keep their state in the current record. The
// revisions differ only in the margin rule that narrows the capture targets before any move.
#include "board/make_move.h"
#include "board/movegen.h"
#include "search/hash.h"
#include "search/move_tests.h"
#include "search/search_internal.h"

namespace {

constexpr SearchFlags QUIESCENCE_CHILD_FLAGS = FLAG_PROBE_HASH | FLAG_CHECK_DRAWS | FLAG_EVALUATE;

// The hash probe of both quiescence searches: any stored bound counts, whatever its depth, and
// the date is left alone. Returns true with *result when a bound decides the node; otherwise
// *hash_move may receive the stored move.
inline bool quiescence_hash_probe(int alpha, int beta, u32* hash_move, int* result) {
  const HashEntry* e = hash_find(current_state->key);
  if (e == nullptr) return false;
  const HashEntry h = *e;  // one read: in a process group another process may rewrite it
  if (h.lower_depth != 0) {
    if (h.lower >= beta) {
      *result = h.lower;
      return true;
    }
    if (h.move != 0) *hash_move = h.move;
  }
  if (h.upper_depth != 0 && h.upper <= alpha) {
    *result = h.upper;
    return true;
  }
  return false;
}

// Ply limit and draw rule of both searches. The last record of the stack returns its evaluation
// whatever the flags: no move may be made from it.
inline bool quiescence_entry_tests(SearchFlags flags, int* result) {
  const int ply = current_ply();
  if (((flags & FLAG_CHECK_DRAWS) && ply >= MAX_PLY) || ply >= LAST_PLY) {
    evaluate_position();
    *result = current_state->eval;
    return true;
  }
  if (is_draw_by_rule()) {
    *result = 0;
    return true;
  }
  return false;
}

// A capture of a piece worth more than the capturing one counts as winning.
inline bool wins_material(u32 m) {
  return PIECE_VALUES[board.squares[move_to(m)]] > PIECE_VALUES[board.squares[move_from(m)]];
}

// Move m made and searched to `depth` (by the evasion search when ChildInCheck: the move
// checks), then unmade; returns its score.
template <int Us, bool ChildInCheck = false>
inline int search_quiescence_move(u32 m, int alpha, int beta, int depth) {
  constexpr int Them = Us ^ 1;
  make_move<Us>(m);
  const int v =
      ChildInCheck ? -search_quiescence_in_check<Them>(-beta, -alpha, depth, QUIESCENCE_CHILD_FLAGS)
                   : -search_quiescence<Them>(-beta, -alpha, depth, QUIESCENCE_CHILD_FLAGS);
  unmake_move<Us>(m);
  return v;
}

// Targets and floor before any move: in revision 2.8 every class of enemy units that cannot lift
// the score to the limit leaves the targets; in 2.9 only such a class of which the side to move
// attacks a unit, the others staying targets.
template <int Us>
inline void narrow_quiescence_targets(int eval, int limit, u64* targets, int* floor) {
  if constexpr (kRevision29)
    narrow_attacked_targets<Us>(eval, limit, targets, floor);
  else
    narrow_capture_targets<Us>(eval, limit, targets, floor);
}

}  // namespace

template <int Us>
int search_quiescence(int alpha, int beta, int depth, SearchFlags flags) {
  constexpr int Them = Us ^ 1;
  StateRecord* const st = current_state;
  int result;

  // 1-2. Ply limit, fifty-move rule and repetition.
  if (quiescence_entry_tests(flags, &result)) return result;

  // 3. Evaluation.
  if (flags & FLAG_EVALUATE) evaluate_position();

  // 4. In check: the evasion search.
  if (side_in_check<Us>())
    return search_quiescence_in_check<Us>(alpha, beta, depth, FLAG_PROBE_HASH);

  // 5. Stand pat.
  const int eval = st->eval;
  int best = eval + 3;
  if (best > alpha) {
    alpha = best;
    if (best >= beta) return best;
  }

  // 6. Hash probe.
  u32 hash_move = 0;
  if ((flags & FLAG_PROBE_HASH) && quiescence_hash_probe(alpha, beta, &hash_move, &result))
    return result;

  // 7. Targets: units that cannot lift the score to alpha are not worth capturing.
  u64 targets = board.piece_bitboards[Them];
  narrow_quiescence_targets<Us>(eval, alpha, &targets, &best);
  st->capture_targets = targets;

  int wins = 0;

  // 8. Hash move.
  if (hash_move != 0) {
    const bool to_target = (targets & square_bit(move_to(hash_move))) != 0;
    const bool special = (hash_move & 0xe000) != 0;
    const bool worth_trying =
        to_target || special ||
        (depth >= -4 &&
         eval + gain_table[board.squares[move_from(hash_move)]][hash_move & 0xfff] > alpha);
    if (is_pseudo_legal<Us>(hash_move) && move_is_legal<Us>(hash_move) &&
        (worth_trying || move_gives_check<Us>(hash_move))) {
      wins = wins_material(hash_move) ? 1 : 0;
      const int v = search_quiescence_move<Us>(hash_move, alpha, beta, depth - 1);
      if (v > best) best = v;
      if (v > alpha) alpha = v;
      if (v >= beta) {
        hash_store_lower(hash_move, v, 1);
        return v;
      }
      // A quiet hash move that failed in a zero window where no quiet stage follows: the
      // captures alone will not do better than it did.
      const bool quiet_stages_follow = !(depth < -2 || (depth < 0 && eval + 50 < alpha));
      if (!to_target && !special && !quiet_stages_follow && alpha >= beta - 1) return alpha;
    }
  }

  // 9. Captures of the targets.
  st->list_cursor = 0;
  generate_captures<Us>(st->move_list);
  while (const Move m = pick_from_list()) {
    if (m == hash_move || !move_is_legal<Us>(m) || !see_passes<Us>(m, -50)) continue;
    if (wins_material(m)) ++wins;
    const int v = search_quiescence_move<Us>(m, alpha, beta, depth - 1);
    if (v > best) best = v;
    if (v > alpha) alpha = v;
    if (v >= beta) {
      hash_store_lower(m, v, 1);
      return v;
    }
  }

  // 10. Deep in the quiescence tree only captures are searched.
  if (depth < -2) return best;
  if (!(depth < 0 && eval + 50 < alpha)) {
    const u32 reversal = reversal_move(false);

    // 11. Quiet checks.
    st->list_cursor = 0;
    generate_quiet_checks<Us>(st->move_list);
    while (const Move m = pick_from_list()) {
      if (m == hash_move || !move_is_legal<Us>(m) || (alpha >= 0 && m == reversal) ||
          !see_passes<Us>(m, -50))
        continue;
      const int v = search_quiescence_move<Us, true>(m, alpha, beta, depth - 1);
      if (v > best) best = v;
      if (v > alpha) alpha = v;
      if (v >= beta) {
        hash_store_lower(m, v, 1);
        return v;
      }
    }

    // 12. Gain quiets: at most three quiet moves that recently gained enough, in a quiet
    // position only (nothing won yet, nothing of ours hanging, no discovered check or promotion
    // looming).
    const u64 enemy_blockers = st->slider_blockers[Them] & board.piece_bitboards[Them] &
                               ~board.piece_bitboards[piece_of(WHITE_PAWN, Them)];
    if (wins == 0 && eval + 30 >= alpha &&
        (st->threatened_pieces & board.piece_bitboards[Us]) == 0 && enemy_blockers == 0 &&
        !enemy_pawn_about_to_promote<Us>()) {
      st->gain_threshold = alpha - eval + 6;
      st->list_cursor = 0;
      generate_gain_quiets<Us>(st->move_list);
      while (const Move m = pick_from_list()) {
        if (m == hash_move || !move_is_legal<Us>(m) || (alpha >= 0 && m == reversal) ||
            !see_passes<Us>(m, -50))
          continue;
        ++wins;
        const int v = search_quiescence_move<Us>(m, alpha, beta, depth - 1);
        if (v > best) best = v;
        if (v > alpha) alpha = v;
        if (v >= beta) {
          update_killers(st, m);
          hash_store_lower(m, v, 1);
          return v;
        }
        if (wins >= 3) break;
      }
    }
  }

  // 13. End.
  if (depth >= 0 || eval + 50 >= alpha) hash_store_upper(best, 1);
  return best;
}

template <int Us>
int search_quiescence_in_check(int alpha, int beta, int depth, SearchFlags flags) {
  constexpr int Them = Us ^ 1;
  StateRecord* const st = current_state;
  int result;

  // 1. Ply limit, fifty-move rule and repetition.
  if (quiescence_entry_tests(flags, &result)) return result;

  // 2. Hash probe.
  u32 hash_move = 0;
  if ((flags & FLAG_PROBE_HASH) && quiescence_hash_probe(alpha, beta, &hash_move, &result))
    return result;

  // 3. Evaluation.
  if (flags & FLAG_EVALUATE) evaluate_position();

  // 4. Floor and targets: mated here, unless the evaluation is already low against alpha; then
  // only capturing evasions are worth a look, from a floor derived from the evaluation.
  const int eval = st->eval;
  int best = current_ply() - MATE_SCORE;
  u64 targets = ~u64(0);
  if (eval - 10 <= alpha) {
    targets = board.piece_bitboards[Them];
    best = eval - 10;
    narrow_quiescence_targets<Us>(eval, alpha, &targets, &best);
  }
  // Revision 2.9 also lifts alpha to the floor, which the ladders above never raise past alpha.
  if constexpr (kRevision29)
    if (best > alpha) alpha = best;
  st->capture_targets = targets;

  // 5. Evasions.
  MoveListEntry* const list = st->move_list;
  MoveListEntry* const end = generate_evasions<Us>(list);
  if (end == list) return best;
  int extension = 0;
  if (end - list == 1) {
    extension = 1;  // a forced reply costs no depth
  } else {
    score_quiet_moves(list);
    if (hash_move != 0 &&
        ((targets & square_bit(move_to(hash_move))) != 0 || (hash_move & 0xe000) != 0))
      for (MoveListEntry* e = list; *e != 0; ++e)
        if (entry_move(*e) == hash_move) {
          *e |= 0x7fff0000;
          break;
        }
  }

  // 6. Moves.
  const u32 reversal = reversal_move(false);
  st->list_cursor = 0;
  int n = 0;
  while (const Move m = pick_from_list()) {
    if (!move_is_legal<Us>(m)) continue;
    ++n;
    if (alpha >= 0 && m == reversal) {
      if (best < 0) best = 0;
      continue;
    }
    if (is_quiet(m)) {
      if (n > 3 && !move_gives_check<Us>(m)) continue;
      const int g = eval + gain_table[board.squares[move_from(m)]][m & 0xfff] + 10;
      if (g <= alpha) {
        if (g > best) best = g;
        continue;
      }
    }
    const int v = search_quiescence_move<Us>(m, alpha, beta, depth - 1 + extension);
    if (v > best) best = v;
    if (v > alpha) alpha = v;
    if (v >= beta) return v;
  }

  // 7. Nothing is stored and no killer is changed.
  return best;
}

template int search_quiescence<WHITE>(int, int, int, SearchFlags);
template int search_quiescence<BLACK>(int, int, int, SearchFlags);
template int search_quiescence_in_check<WHITE>(int, int, int, SearchFlags);
template int search_quiescence_in_check<BLACK>(int, int, int, SearchFlags);
