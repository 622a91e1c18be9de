// The principal-variation search: the nodes of the principal variation over an open window.
// It prunes nothing by futility, move count or exchange (the reversal skip aside), takes no cut
// from the main hash, cuts on the PV hash only when "PV Hash" allows it and the fifty-move
// counters agree, and deepens internally when it has no trustworthy hash move. Every node whose
// score lands inside the window stores it exactly in the PV hash, with its singular result and
// the effort spent on it, which the driver uses for its instant-move and time decisions.
#include <algorithm>

#include "board/make_move.h"
#include "board/movegen.h"
#include "control/options.h"
#include "search/hash.h"
#include "search/move_picker.h"
#include "search/move_tests.h"
#include "search/search_internal.h"

namespace {

// A move of the node's own list, with the stage the picker was left at after handing it out.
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
      if (fifty_counters_agree(st->fifty_counter, pe.fifty)) return pe.score;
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
    st->pick_stage = PICK_EVASIONS_INIT;
  } else {
    st->pick_stage = PICK_CAPTURES;
    st->pick_flags = 0;
    load_counter_moves(st);
  }
  // The counter moves of the node's own last move, for the reduction rule (a node in check
  // leaves the record's pair as an earlier node of this ply set it).
  u16 counters[2] = {st->counter_moves[0], st->counter_moves[1]};
  if (in_check && st->last_move != 0) {
    const int to = move_to(st->last_move);
    counters[0] = counter_move_table[board.squares[to]][to][0];
    counters[1] = counter_move_table[board.squares[to]][to][1];
  }

  // 9. Collect every move first (the singular test reuses the record's list), the hash move in
  // front.
  PvMove moves[MOVE_LIST_SIZE];
  int count = 0;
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

  // 10. Split point (main process of a group, deep node).
  SplitPoint* const split =
      is_split_candidate(depth) ? open_split_point(1, alpha, beta, depth, 0) : nullptr;

  // 11. The moves in order.
  const int parent = flags_extension(flags);
  const u32 reversal = reversal_move(true);
  int singular_depth = 0;
  int singular_margin = 0;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const u32 m = moves[i].move;
    const int stage = moves[i].stage;
    // 11.1 Legality.
    if (!move_is_legal<Us>(m)) continue;
    ++n;
    // 11.2 Reversal.
    if (alpha >= 0 && m == reversal) continue;
    // 11.3 Extension.
    int e = move_gives_check<Us>(m)
                ? 2
                : std::max(passed_pawn_push_extension<Us>(m, depth, 1), single_reply);
    // 11.4 Singular test of the hash move.
    if (m == hash_move && depth >= 12) {
      const int budget = singular_budget(parent);
      const int first_level = singular_first_level(parent);
      const int td = singular_test_depth(depth);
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
    // 11.5 Depths.
    const int new_depth = depth - 2 + e;
    int searched = new_depth;
    // 11.6 Reduction of late quiet moves (counter moves and history-ordered quiets, or any quiet
    // evasion).
    if (is_quiet(m) && (in_check || (stage >= PICK_COUNTER_2 && stage <= PICK_QUIETS)) && n > 3 &&
        depth >= 6) {
      int r = floor_log2(n) - 1;
      if (m == counters[0] || m == counters[1]) r = r > 1 ? r - 1 : 0;
      searched = std::max(new_depth - r, 3);
    }
    // 11.7 In a split point every move after the first waits for the split point.
    if (split != nullptr && m != hash_move && n > 1 &&
        add_split_move(split, m, searched, new_depth, stage, e))
      continue;
    // 11.8 Search it: the hash move over the full window at once, the others with a zero window
    // first.
    make_move<Us>(m);
    int score;
    if (searched <= 1 || m == hash_move) {
      score = -search_pv<Them>(-beta, -alpha, searched, SearchFlags(e) << 16);
    } else {
      score = -search_scout<Them>(-alpha, searched, child_flags(e));
      if (score > alpha) score = -search_pv<Them>(-beta, -alpha, new_depth, SearchFlags(e) << 16);
    }
    unmake_move<Us>(m);
    // 11.9 A new best move.
    if (score > alpha) {
      alpha = score;
      if (split != nullptr) split->best_score = score;
      st->best_move = m;
      if (score >= beta) {
        hash_store_lower(m, score, depth);
        return score;
      }
    }
  }

  // 12. Stalemate.
  if (n == 0 && !in_check) {
    hash_store_upper(0, 127);
    hash_store_lower(0, 0, 127);
    pv_hash_store(0, 0, 127, 0, 0, 0);
    return 0;
  }

  // 13. The split point: the listed moves, together with the child processes.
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

  // 14. End of the node: an upper bound always, and an exact score when a move beat alpha.
  hash_store_upper(alpha, depth);
  if (alpha > alpha_received) {
    hash_store_lower(st->best_move, alpha, depth);
    const int effort = is_main_process() ? int(u32(nodes >> 10) - entry_nodes_k) : 0;
    pv_hash_store(st->best_move, alpha, depth, singular_margin,
                  st->best_move == hash_move ? singular_depth : 0, effort);
  }
  return alpha;
}

template int search_pv<WHITE>(int, int, int, SearchFlags);
template int search_pv<BLACK>(int, int, int, SearchFlags);
