// The zero-window searches that complete search_scout: the node whose side to move is in check,
// and the two move-excluding searches of the singular tests, which search the current node
// again without one move against a bound a little below that move's score. A result below the
// bound says that no other move comes near it, and the caller extends the move.
//
// None of them makes a move before it starts: they work in the caller's record. The exclusion
// searches overwrite the caller's move list and picker state, so every caller runs its singular
// test before its own move loop. They neither probe nor store the hash tables and leave the
// killers, counter moves and history alone.
//
// The single-process revision (2.9 alpha) narrows the evasions of a shallow node by the enemy
// classes it attacks, gives a checking single reply its own extension as well, tests singularity
// in a function of its own and drives its own picker in the excluding search; it has no node
// synchronisation.
#include <algorithm>

#include "board/make_move.h"
#include "board/movegen.h"
#include "search/hash.h"
#include "search/move_tests.h"
#include "search/reductions.h"
#include "search/search_internal.h"
#include "single_process/singular_single.h"

namespace {

// Entry tests of the three searches, only with FLAG_CHECK_DRAWS.
inline bool check_entry_tests(int beta, SearchFlags flags, int* result) {
  return (flags & FLAG_CHECK_DRAWS) && zero_window_entry_tests(beta, current_ply(), result);
}

// The child search of a move: zero window at the searched depth, and at the new depth again
// (without shortcuts) when a reduced search reaches beta.
template <int Us>
inline int search_child(u32 m, int beta, int searched, int full, int extension) {
  constexpr int Them = Us ^ 1;
  make_move<Us>(m);
  int score = -search_scout<Them>(1 - beta, searched, child_flags(extension));
  if (searched < full && score >= beta)
    score = -search_scout<Them>(1 - beta, full, research_flags(extension));
  unmake_move<Us>(m);
  return score;
}

// The quiet-evasion rules of both in-check searches (step 12.2): a late quiet evasion that does
// not check is dropped, one whose learned gain cannot reach beta at a shallow depth too (its
// estimate raises *best), and the survivors are reduced by the log of their count from depth 6.
// Returns false when the move is skipped.
template <int Us>
inline bool quiet_evasion_survives(u32 m, int beta, int depth, int n, int full, int* searched,
                                   int* best) {
  if (!move_gives_check<Us>(m) && n > depth * depth / 6 + 3) return false;
  const int v = current_state->eval + gain_table[board.squares[move_from(m)]][m & 0xfff] + 10;
  if (v < beta && depth <= 3) {
    if (best != nullptr && v > *best) *best = v;
    return false;
  }
  if (depth >= 6 && n > 3) {
    const int reduced = full - floor_log2(n);
    *searched = reduced > 3 ? reduced : 3;
  }
  return true;
}

}  // namespace

template <int Us>
int search_in_check(int beta, int depth, SearchFlags flags) {
  constexpr int Them = Us ^ 1;
  StateRecord* const st = current_state;
  int result;

  // 1. A quiescence node.
  if (depth <= 1) return search_quiescence_in_check<Us>(beta - 1, beta, 1, flags);

  // 2. Entry tests.
  if (check_entry_tests(beta, flags, &result)) return result;

  // 3. Hint move.
  u32 hash_move = flags_move(flags);
  st->best_move = hash_move;
  int hash_move_depth = -1;
  int known_lower = -MATE_SCORE;

  // 4. Main hash.
  if (HashEntry* e = hash_find(st->key)) {
    const HashEntry h = *e;  // one read: another process may be rewriting the entry
    e->date = hash_date;
    if (h.upper < beta && h.upper_depth >= depth) return h.upper;
    if (h.move != 0) {
      st->best_move = hash_move = h.move;
      hash_move_depth = h.lower_depth;
    }
    if (h.lower >= beta && h.lower_depth >= depth) return h.lower;
    if (h.lower_depth >= depth - 8) known_lower = h.lower > -MATE_SCORE ? h.lower : -MATE_SCORE;
  }

  // 5. PV hash, for deep nodes.
  if (depth >= 20) {
    if (PvHashEntry* p = pv_hash_find(st->key)) {
      copy_pv_hit_to_hash(p);
      const PvHashEntry pe = *p;
      if (pe.depth >= depth) {
        if (pe.move != 0) st->best_move = pe.move;
        return pe.score;
      }
      if (pe.move != 0 && pe.depth > hash_move_depth) {
        st->best_move = hash_move = pe.move;
        hash_move_depth = pe.depth;
        known_lower = pe.score;
      }
    }
  }

  // 6. Starting score: mated here, or the known bound when it is deep enough (below beta).
  int best = current_ply() - MATE_SCORE;
  if (hash_move_depth >= depth && known_lower > -30000) {
    if (known_lower > best) best = known_lower;
    if (best > beta - 1) best = beta - 1;
  }

  // 7. Evaluation.
  if (flags & FLAG_EVALUATE) evaluate_position();
  const int eval = st->eval;

  // 8. Shallow and far below beta: only captures of units that could bring the score back (in
  // the single-process revision, a class leaves the targets only when the side attacks it).
  st->capture_targets = ~u64(0);
  if (depth <= 3 && eval - 10 < beta) {
    u64 targets = board.piece_bitboards[Them];
    best = eval - 10;
    if constexpr (kRevision29)
      narrow_attacked_targets<Us>(eval, beta, &targets, &best);
    else
      narrow_capture_targets<Us>(eval, beta - 1, &targets, &best);
    st->capture_targets = targets;
  }

  // 9. Evasions.
  MoveListEntry* const list = st->move_list;
  MoveListEntry* const end = generate_evasions<Us>(list);
  if (end == list) return best;
  const int single_reply = end - list == 1 ? 2 : 0;

  // The extension of an evasion: the check extension or the passed-pawn push, and a single reply
  // gets at least its own (a checking one only in the single-process revision).
  auto extension_of = [&](u32 m) {
    if (move_gives_check<Us>(m)) {
      if constexpr (kRevision29)
        return std::max(check_extension(depth), single_reply);
      else
        return check_extension(depth);
    }
    return std::max(passed_pawn_push_extension<Us>(m, depth, 0), single_reply);
  };

  // 10. The hash move first.
  int n = 0;
  if (hash_move != 0 && is_pseudo_legal<Us>(hash_move) && move_is_legal<Us>(hash_move)) {
    // 10.1 Extension.
    int e = extension_of(hash_move);
    // 10.2 Singular test (in the single-process revision by a function of its own, which judges
    // the second bound by the extension the move had on entry).
    const int parent = flags_extension(flags);
    const int td = singular_test_depth(depth);
    if constexpr (kRevision29) {
      if (depth >= 16 && known_lower >= beta && hash_move_depth >= td) {
        const int level =
            singular_extension_level<Us>(e, parent, beta - 8, beta - 16, td, hash_move);
        if (level != 0) e = std::max(e, singular_extension_of(level, parent));
      }
    } else {
      const int budget = singular_budget(parent);
      const int first_level = singular_first_level(parent);
      if (depth >= 16 && known_lower >= beta && hash_move_depth >= td && e < budget) {
        bool first_held = false;
        if (e < first_level) {
          const int r1 = search_in_check_excluding<Us>(beta - 8, td, hash_move);
          if (r1 >= beta - 8)
            first_held = true;
          else
            e = first_level;
        }
        if (!first_held && e < budget) {
          const int r2 = search_in_check_excluding<Us>(beta - 16, td, hash_move);
          if (r2 < beta - 16) e = budget;
        }
      }
    }
    // 10.3 The stored move may not answer the check: make it and look.
    make_move<Us>(hash_move);
    evaluate_position();
    if (current_state->attacks[Them] & board.piece_bitboards[piece_of(WHITE_KING, Us)]) {
      unmake_move<Us>(hash_move);
    } else {
      // 10.4 Search it; the child is evaluated already.
      SearchFlags child = (SearchFlags(e) << 16) | FLAG_PROBE_HASH | FLAG_CHECK_DRAWS;
      if (known_lower >= beta && hash_move_depth >= depth - 12) child |= FLAG_NO_SHORTCUTS;
      const int score = -search_scout<Them>(1 - beta, depth + e - 2, child);
      unmake_move<Us>(hash_move);
      n = 1;
      if (score > best) {
        best = score;
        if (score >= beta) {
          // 13. Fail high.
          st->best_move = hash_move;
          hash_store_lower(hash_move, score, depth);
          return score;
        }
      }
    }
  }

  // 11. Order the evasions (afresh: a singular test has used the list meanwhile).
  score_quiet_moves(list);
  st->list_cursor = 0;

  // 12. The evasions in order.
  const u32 reversal = beta > 0 ? reversal_move(true) : 0;
  while (const Move m = pick_from_list()) {
    if (m == hash_move || !move_is_legal<Us>(m)) continue;
    ++n;
    if (m == reversal) {
      if (best < 0) best = 0;
      continue;
    }
    // 12.1 Extension.
    const int e = extension_of(m);
    const int full = depth - 2 + e;
    int searched = full;
    // 12.2 Quiet evasions: late-move pruning, gain futility, reductions.
    if (is_quiet(m) && !quiet_evasion_survives<Us>(m, beta, depth, n, full, &searched, &best))
      continue;
    // 12.3 Search it.
    const int score = search_child<Us>(m, beta, searched, full, e);
    if (score > best) {
      best = score;
      if (score >= beta) {
        // 13. Fail high. No killer, counter-move or history update in a node in check.
        st->best_move = m;
        hash_store_lower(m, score, depth);
        return score;
      }
    }
  }

  // 14. Fail low.
  hash_store_upper(best, depth);
  return best;
}

template <int Us>
int search_in_check_excluding(int bound, int depth, SearchFlags flags) {
  StateRecord* const st = current_state;
  int result;

  // 1. A quiescence node.
  if (depth <= 1) return search_quiescence_in_check<Us>(bound - 1, bound, 1, flags);

  // 2. Entry tests.
  if (check_entry_tests(bound, flags, &result)) return result;

  // 3. The excluded move; capture_targets stays as the caller has it (all squares).
  const u32 excluded = flags_move(flags);
  int n = 0;

  // 4. Evasions.
  MoveListEntry* const list = st->move_list;
  if (generate_evasions<Us>(list) == list) return bound - 1;

  // 5. The other evasions in order; the first that reaches the bound answers the test.
  score_quiet_moves(list);
  st->list_cursor = 0;
  const u32 reversal = bound > 0 ? reversal_move(true) : 0;
  while (const Move m = pick_from_list()) {
    if (m == excluded || !move_is_legal<Us>(m)) continue;
    ++n;
    if (m == reversal) continue;
    const int e = move_gives_check<Us>(m) ? check_extension(depth)
                                          : passed_pawn_push_extension<Us>(m, depth, 0);
    const int full = depth - 2 + e;
    int searched = full;
    if (is_quiet(m) && !quiet_evasion_survives<Us>(m, bound, depth, n, full, &searched, nullptr))
      continue;
    const int score = search_child<Us>(m, bound, searched, full, e);
    if (score >= bound) return score;
  }

  // 6. No other move reaches the bound.
  return bound - 1;
}

template <int Us>
int search_excluding(int bound, int depth, SearchFlags flags) {
  constexpr int Them = Us ^ 1;
  StateRecord* const st = current_state;
  const int beta = bound;
  int result;

  // 1. Node synchronisation and the input/time poll, as at the entry of search_scout.
  if constexpr (!kRevision29) synchronize_nodes();
  poll_input_every_interval();

  // 2. A quiescence node (the excluded move is not excluded there).
  if (depth <= 1) return search_quiescence<Us>(beta - 1, beta, 1, flags);

  // 3. Entry tests.
  if (check_entry_tests(beta, flags, &result)) return result;

  // 4. Picker set-up and the reversal move.
  start_move_picker(st, kStages.start);
  load_counter_moves(st);
  const u32 excluded = flags_move(flags);
  int n = 0;
  const u32 reversal = beta > 0 ? reversal_move(true) : 0;

  // 5. Futility mode: captures of the targets and quiet checks only.
  const int eval = st->eval;
  const int f1 = eval + 8 * depth + 32 * (depth > 7 ? depth - 7 : 0) + 70;
  if (f1 < beta && depth <= 19) {
    st->pick_stage = kStages.tactical_start;
    st->capture_targets = board.piece_bitboards[Them];
    if (eval + 32 * depth + 200 < beta)
      st->capture_targets &= ~board.piece_bitboards[piece_of(WHITE_PAWN, Them)];
  }
  // Shallow nodes of the single-process revision skip the bad captures that do not check.
  if constexpr (kRevision29)
    if (depth <= 5) st->pick_flags |= PICK_BAD_CAPTURES_UNSORTED;
  const int late_move_limit = depth * depth / 6 + 3;

  // 6. The move loop.
  while (const Move m = next_move<Us>()) {
    // 6.1 The excluded move, illegal moves, the reversal.
    if (m == excluded || !move_is_legal<Us>(m)) continue;
    ++n;
    if (m == reversal) continue;
    // 6.2 Check: the quiet-check stage hands out checks only.
    const int stage = st->pick_stage;
    const bool check = stage == kStages.quiet_checks || move_gives_check<Us>(m);
    // 6.3 Extension.
    const int e = check && see_passes<Us>(m, 0) ? check_extension(depth)
                                                : passed_pawn_push_extension<Us>(m, depth, 0);
    const int full = depth - 2 + e;
    int searched = full;
    if (!is_quiet(m)) {
      // 6.4 Captures and special moves.
      if (stage == kStages.tactical_captures && !check && depth <= 9 && !see_passes<Us>(m, -50))
        continue;
      if (stage == kStages.bad_captures && depth <= 5 && !check) continue;
    } else {
      // 6.5 Quiet moves. An exclusion node has no threat move, so every late one is pruned (and
      // the rest come in list order); reductions from depth 6.
      if (is_late_quiet_candidate(st, m, stage)) {
        if (!check && n > late_move_limit) {
          hand_out_quiets_in_list_order(st);
          continue;
        }
        if (depth >= 6) searched = reduced_quiet_depth<Us>(st, m, n, full);
      }
      if (!check) {
        const int g = gain_table[board.squares[move_from(m)]][m & 0xfff];
        if (eval + g + 10 < beta && depth <= 3) continue;
        if (n > 7 && g - 25 * floor_log2(n) + f1 < beta && depth <= 19) continue;
      }
      if (depth <= 9 && has_pieces<Us>() && !see_passes<Us>(m, -50)) continue;
    }
    // 6.6 Search it; the first move that reaches the bound answers the test.
    const int score = search_child<Us>(m, beta, searched, full, e);
    if (score >= beta) return score;
  }

  // 7. No other move reaches the bound.
  return beta - 1;
}

template int search_in_check<WHITE>(int, int, SearchFlags);
template int search_in_check<BLACK>(int, int, SearchFlags);
template int search_in_check_excluding<WHITE>(int, int, SearchFlags);
template int search_in_check_excluding<BLACK>(int, int, SearchFlags);
template int search_excluding<WHITE>(int, int, SearchFlags);
template int search_excluding<BLACK>(int, int, SearchFlags);
