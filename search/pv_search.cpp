// The principal-variation search: the nodes of the principal variation over an open window.
// It prunes nothing by futility, move count or exchange (the reversal skip aside), takes no cut
// from the main hash, cuts on a deep enough PV-hash entry when "PV Hash" allows it, and deepens
// internally when it has no trustworthy hash move. Every node whose score lands inside the
// window stores it exactly in the PV hash, with its singular result and the effort spent on it,
// which the driver uses for its instant-move and time decisions.
//
// The revisions take their moves differently. 2.8 beta collects every move first, the hash move
// in front, tests the hash move for singularity inside the loop and may share the node with the
// child processes as a split point; it reuses a PV-hash score only on the same side of the
// fifty-move horizon. 2.9 alpha searches the hash move ahead of its picker, tests it with
// singular_extension_level, and then takes the other moves from the picker one at a time.
#include <algorithm>

#include "board/make_move.h"
#include "board/movegen.h"
#include "control/options.h"
#include "search/hash.h"
#include "search/move_picker.h"
#include "search/move_tests.h"
#include "search/search_internal.h"
#include "single_process/move_picker_single.h"
#include "single_process/singular_single.h"

namespace {

// A move of the node's own list (2.8 beta), with the stage the picker was left at after handing
// it out.
struct PvMove {
  u16 move;
  u8 stage;
};

// Fifty-move counters agree when both are at most 50 or both at least 50: a stored exact score
// is only reused on the same side of the fifty-move horizon.
inline bool fifty_counters_agree(int current, int stored) {
  return (current <= 50 && stored <= 50) || (current >= 50 && stored >= 50);
}

}  // namespace

template <int Us>
int search_pv(int alpha, int beta, int depth, SearchFlags flags) {
  constexpr int Them = Us ^ 1;
  StateRecord* const st = current_state;
  const int ply = current_ply();

  // 1. Effort bookkeeping.
  const u32 entry_nodes_k = u32(nodes >> 10);
  st->best_move = 0;

  // 2. A quiescence node.
  if (depth <= 1)
    return search_quiescence<Us>(alpha, beta, 1,
                                 FLAG_PROBE_HASH | FLAG_CHECK_DRAWS | FLAG_EVALUATE);

  // 3. Entry tests, always.
  if (ply - MATE_SCORE >= beta) return beta;
  if (MATE_SCORE - ply <= alpha) return alpha;
  if (ply >= MAX_PLY) {
    evaluate_position();
    return st->eval;
  }
  if (is_draw_by_rule()) return 0;

  u32 hash_move = 0;
  int hash_move_depth = -1;
  int reference = -MATE_SCORE;

  // 4. PV hash.
  if (PvHashEntry* p = pv_hash_find(st->key)) {
    copy_pv_hit_to_hash(p);
    const PvHashEntry pe = *p;
    if (pe.depth >= depth && option_pv_hash) {
      if (pe.move != 0) st->best_move = pe.move;
      // 2.9 alpha ends the node whatever the fifty-move counters.
      if (kRevision29 || fifty_counters_agree(st->fifty_counter, pe.fifty)) return pe.score;
    }
    // Every case that did not return, a deep entry from the other side of the fifty-move
    // horizon included, still gives its move.
    if (pe.move != 0) {
      st->best_move = hash_move = pe.move;
      hash_move_depth = pe.depth;
      reference = pe.score;
    }
  }

  // 5. Main hash: only a hash move, never a cut.
  if (HashEntry* e = hash_find(st->key)) {
    const HashEntry h = *e;
    e->date = hash_date;
    if (h.move != 0 && h.lower_depth > hash_move_depth) {
      st->best_move = hash_move = h.move;
      hash_move_depth = h.lower_depth;
      if (hash_move_depth != 0) reference = h.lower;
    }
  }

  // 6. Evaluation.
  evaluate_position();

  // 7. Internal iterative deepening, unless the hash move is trustworthy already.
  if (depth >= 6 && !(hash_move != 0 && reference > alpha && hash_move_depth >= depth - 8)) {
    // 7.1 A shallower PV search of the same node.
    const int d = hash_move != 0 ? depth - 4 : depth - 2;
    const int v = search_pv<Us>(alpha, beta, d, 0);
    if (v > alpha) {
      // 7.2 It found a move above alpha.
      reference = v;
      hash_move_depth = d;
      if (st->best_move != 0) hash_move = st->best_move;
    } else {
      // 7.3 Otherwise scouts below alpha look for the best move and its score.
      for (int k = 0; k < 5; ++k) {
        const int b = alpha - (8 << k);
        if (hash_move != 0 && hash_move_depth >= depth - 8 && reference >= b) break;
        const int s = search_scout<Us>(
            b, depth - 8,
            hash_move | FLAG_PROBE_HASH | FLAG_NO_SHORTCUTS | FLAG_NO_KILLERS | FLAG_NEED_MOVE);
        if (s >= b) {
          reference = s;
          hash_move_depth = depth - 8;
          if (st->best_move != 0) hash_move = st->best_move;
          break;
        }
      }
    }
  }

  // 8. In check: every evasion, and at least the mated score.
  const int alpha_received = alpha;
  const bool in_check = side_in_check<Us>();
  int single_reply = 0;
  if (in_check) {
    st->capture_targets = ~u64(0);
    if (alpha < ply - MATE_SCORE) alpha = ply - MATE_SCORE;
    MoveListEntry* const end = generate_evasions<Us>(st->move_list);
    if (end == st->move_list) return ply - MATE_SCORE;
    if (end - st->move_list == 1) single_reply = 2;
  }

  const int parent = flags_extension(flags);
  int singular_depth = 0;
  int singular_margin = 0;
  int n = 0;
  auto extension_of = [&](u32 m) {
    return move_gives_check<Us>(m)
               ? 2
               : std::max(passed_pawn_push_extension<Us>(m, depth, 1), single_reply);
  };
  // The singular test of the hash move (depth 12 and more), which already has extension e: the
  // extension it ends with, with the test depth and margin recorded when it is singular. It
  // reuses the record, so it runs before the moves are taken from the picker (2.9 alpha) or
  // after they are all collected (2.8 beta).
  auto singular_test = [&](int e) {
    const int td = singular_test_depth(depth);
    if constexpr (kRevision29) {
      if (reference > alpha && hash_move_depth >= td) {
        const int level =
            singular_extension_level<Us>(e, parent, reference - 8, reference - 16, td, hash_move);
        if (level != 0) {
          e = std::max(e, singular_extension_of(level, parent));
          singular_depth = td;
          singular_margin = level == 1 ? reference - 9 : reference - 17;
        }
      }
    } else {
      const int budget = singular_budget(parent);
      const int first_level = singular_first_level(parent);
      if (e < budget && reference > alpha && hash_move_depth >= td) {
        bool ended = false;
        if (e < first_level) {
          const int r1 = in_check ? search_in_check_excluding<Us>(reference - 8, td, hash_move)
                                  : search_excluding<Us>(reference - 8, td, hash_move);
          if (r1 >= reference - 8) {
            ended = true;
          } else {
            e = std::max(e, first_level);
            singular_depth = td;
            singular_margin = reference - 9;
          }
        }
        if (!ended && e < budget) {
          const int r2 = in_check ? search_in_check_excluding<Us>(reference - 16, td, hash_move)
                                  : search_excluding<Us>(reference - 16, td, hash_move);
          if (r2 < reference - 16) {
            e = std::max(e, budget);
            singular_depth = td;
            singular_margin = reference - 17;
          }
        }
      }
    }
    return e;
  };

  // 9. 2.9 alpha: the hash move, ahead of the picker. In check a stored move may not answer the
  // check: it is made and looked at before it is searched.
  if constexpr (kRevision29) {
    if (hash_move != 0 && is_pseudo_legal<Us>(hash_move) && move_is_legal<Us>(hash_move)) {
      int e = extension_of(hash_move);
      if (depth >= 12) e = singular_test(e);
      make_move<Us>(hash_move);
      bool answers = true;
      if (in_check) {
        evaluate_position();
        answers = !side_in_check<Us>();
      }
      if (answers) {
        const int score = -search_pv<Them>(-beta, -alpha, depth - 2 + e, SearchFlags(e) << 16);
        unmake_move<Us>(hash_move);
        n = 1;
        if (score > alpha) {
          alpha = score;
          st->best_move = hash_move;
          if (score >= beta) {
            hash_store_lower(hash_move, score, depth);
            return score;
          }
        }
      } else {
        unmake_move<Us>(hash_move);
      }
    }
  }

  // 10. The picker, from the revision's entry stage. The reductions compare with the counter
  // moves of the node's own last move; a node in check leaves the record's pair as an earlier
  // node of this ply set it.
  u16 counters[2];
  if (in_check) {
    start_move_picker(st, kStages.evasion_start);
    counters[0] = st->counter_moves[0];
    counters[1] = st->counter_moves[1];
    if (st->last_move != 0) {
      const int to = move_to(st->last_move);
      counters[0] = counter_move_table[board.squares[to]][to][0];
      counters[1] = counter_move_table[board.squares[to]][to][1];
    }
  } else {
    start_move_picker(st, kStages.start);
    load_counter_moves(st);
    counters[0] = st->counter_moves[0];
    counters[1] = st->counter_moves[1];
  }

  // 11. 2.8 beta: every move collected first (the singular test reuses the record's list), the
  // hash move in front, and the split point of a deep node in the main process of a group. (2.9
  // alpha never touches the list, and the compiler drops it from its frame.)
  PvMove moves[MOVE_LIST_SIZE];
  int count = 0;
  SplitPoint* split = nullptr;
  if constexpr (!kRevision29) {
    while (count < MOVE_LIST_SIZE - 1) {
      const Move m = next_move<Us>();
      if (m == MOVE_NONE) break;
      moves[count++] = {m, st->pick_stage};
    }
    if (hash_move != 0) {
      for (int i = 0; i < count; ++i)
        if (moves[i].move == hash_move) {
          const PvMove front = moves[i];
          for (int j = i; j > 0; --j) moves[j] = moves[j - 1];
          moves[0] = front;
          break;
        }
    }
    if (is_split_candidate(depth)) split = open_split_point(1, alpha, beta, depth, 0);
  }

  // 12. The moves in order: from the list (2.8 beta) or from the picker (2.9 alpha).
  const u32 reversal = reversal_move(true);
  int next = 0;
  for (;;) {
    Move m;
    int stage = 0;
    if constexpr (kRevision29) {
      m = next_move<Us>();
      if (m == MOVE_NONE) break;
      // Searched, or refused, ahead of the picker.
      if (m == hash_move) continue;
    } else {
      if (next == count) break;
      m = moves[next].move;
      stage = moves[next].stage;
      ++next;
    }
    // 12.1 Legality.
    if (!move_is_legal<Us>(m)) continue;
    ++n;
    // 12.2 Reversal.
    if (alpha >= 0 && m == reversal) continue;
    // 12.3 Extension, and in 2.8 beta the singular test of the hash move that leads the list.
    int e = extension_of(m);
    if constexpr (!kRevision29)
      if (m == hash_move && depth >= 12) e = singular_test(e);
    // 12.4 Depths.
    const int new_depth = depth - 2 + e;
    int searched = new_depth;
    // 12.5 Reduction of late quiet moves: any quiet evasion, else a quiet move that is no killer.
    if (depth >= 6 && n > 3 && is_quiet(m) &&
        (in_check || is_late_quiet_candidate(st, m, stage))) {
      int r = floor_log2(n) - 1;
      if (m == counters[0] || m == counters[1]) r = r > 1 ? r - 1 : 0;
      searched = std::max(new_depth - r, 3);
    }
    // 12.6 In a split point every move after the first waits for the split point.
    if constexpr (!kRevision29)
      if (split != nullptr && m != hash_move && n > 1 &&
          add_split_move(split, m, searched, new_depth, stage, e))
        continue;
    // 12.7 Search it: the hash move (2.8 beta) over the full window at once, the others with a
    // zero window first.
    make_move<Us>(m);
    int score;
    if (searched <= 1 || (!kRevision29 && m == hash_move)) {
      score = -search_pv<Them>(-beta, -alpha, searched, SearchFlags(e) << 16);
    } else {
      score = -search_scout<Them>(-alpha, searched, child_flags(e));
      if (score > alpha) score = -search_pv<Them>(-beta, -alpha, new_depth, SearchFlags(e) << 16);
    }
    unmake_move<Us>(m);
    // 12.8 A new best move.
    if (score > alpha) {
      alpha = score;
      if constexpr (!kRevision29)
        if (split != nullptr) split->best_score = score;
      st->best_move = m;
      if (score >= beta) {
        hash_store_lower(m, score, depth);
        return score;
      }
    }
  }

  // 13. Stalemate.
  if (n == 0 && !in_check) {
    hash_store_upper(0, 127);
    hash_store_lower(0, 0, 127);
    pv_hash_store(0, 0, 127, 0, 0, 0);
    return 0;
  }

  // 14. 2.8 beta: the split point, the listed moves together with the child processes.
  if constexpr (!kRevision29) {
    if (split != nullptr) {
      const int alpha_published = alpha;
      const SplitOutcome outcome = search_split_point<Us>(split);
      if (outcome.end == SPLIT_CUTOFF) {
        st->best_move = outcome.move;
        hash_store_lower(outcome.move, outcome.score, depth);
        return outcome.score;
      }
      alpha = outcome.score;
      if (alpha > alpha_published) st->best_move = outcome.move;
    }
  }

  // 15. End of the node: an upper bound always, and an exact score when a move beat alpha. The
  // effort counts the main process's nodes only.
  hash_store_upper(alpha, depth);
  if (alpha > alpha_received) {
    hash_store_lower(st->best_move, alpha, depth);
    const int effort = kRevision29 || is_main_process() ? int(u32(nodes >> 10) - entry_nodes_k) : 0;
    pv_hash_store(st->best_move, alpha, depth, singular_margin,
                  st->best_move == hash_move ? singular_depth : 0, effort);
  }
  return alpha;
}

template int search_pv<WHITE>(int, int, int, SearchFlags);
template int search_pv<BLACK>(int, int, int, SearchFlags);
