// The zero-window search of a node whose side to move is in check, in the single-process
// revision: its own hash probes, a shallow-depth rule that narrows the evasions to captures of
// attacked enemy classes, the hash move first with its singular test, then every evasion in the
// order of its score with late-move pruning, gain futility and reductions.
#include <algorithm>

#include "board/make_move.h"
#include "board/movegen.h"
#include "search/hash.h"
#include "search/move_tests.h"
#include "search/search_internal.h"
#include "single_process/singular_single.h"

template <int Us>
int search_in_check(int beta, int depth, SearchFlags flags) {
  constexpr int Them = Us ^ 1;
  StateRecord* const st = current_state;
  int result;

  // 1. A quiescence node.
  if (depth <= 1) return search_quiescence_in_check<Us>(beta - 1, beta, 1, flags);

  // 2. Entry tests.
  if ((flags & FLAG_CHECK_DRAWS) && zero_window_entry_tests(beta, current_ply(), &result))
    return result;

  // 3. Hint move.
  u32 hash_move = flags_move(flags);
  st->best_move = hash_move;
  int hash_move_depth = -1;
  int known_lower = -MATE_SCORE;

  // 4. Main hash.
  if (HashEntry* e = hash_find(st->key)) {
    const HashEntry h = *e;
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

  // 8. Shallow and far below beta: only captures of enemy classes that could bring the score
  // back, and of those only the classes the side to move attacks leave the targets.
  st->capture_targets = ~u64(0);
  if (depth <= 3 && eval - 10 < beta) {
    u64 targets = board.piece_bitboards[Them];
    best = eval - 10;
    narrow_attacked_targets<Us>(eval, beta, &targets, &best);
    st->capture_targets = targets;
  }

  // 9. Evasions.
  MoveListEntry* const list = st->move_list;
  MoveListEntry* const end = generate_evasions<Us>(list);
  if (end == list) return best;
  const int single_reply = end - list == 1 ? 2 : 0;
  const int parent = flags_extension(flags);

  // The extension of an evasion: the check extension or the passed-pawn push, and a single
  // reply gets at least its own.
  auto extension_of = [&](u32 m) {
    const int e = move_gives_check<Us>(m) ? check_extension(depth)
                                          : passed_pawn_push_extension<Us>(m, depth, 0);
    return std::max(e, single_reply);
  };

  // 10. The hash move first.
  int n = 0;
  if (hash_move != 0 && is_pseudo_legal<Us>(hash_move) && move_is_legal<Us>(hash_move)) {
    // 10.1 Extension.
    int e = extension_of(hash_move);
    // 10.2 Singular test.
    const int td = singular_test_depth(depth);
    if (depth >= 16 && known_lower >= beta && hash_move_depth >= td) {
      const int level = singular_extension_level<Us>(e, parent, beta - 8, beta - 16, td, hash_move);
      if (level != 0) e = std::max(e, singular_extension_of(level, parent));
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
  const int late_move_limit = depth * depth / 6 + 3;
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
    if (is_quiet(m)) {
      if (!move_gives_check<Us>(m) && n > late_move_limit) continue;
      const int v = eval + gain_table[board.squares[move_from(m)]][m & 0xfff] + 10;
      if (v < beta && depth <= 3) {
        if (v > best) best = v;
        continue;
      }
      if (depth >= 6 && n > 3) searched = std::max(full - floor_log2(n), 3);
    }
    // 12.3 Search it.
    make_move<Us>(m);
    int score = -search_scout<Them>(1 - beta, searched, child_flags(e));
    if (searched < full && score >= beta)
      score = -search_scout<Them>(1 - beta, full, research_flags(e));
    unmake_move<Us>(m);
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

template int search_in_check<WHITE>(int, int, SearchFlags);
template int search_in_check<BLACK>(int, int, SearchFlags);
