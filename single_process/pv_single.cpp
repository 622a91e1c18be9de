// The principal-variation search of the single-process revision: the nodes of the principal
// variation over an open window. It prunes nothing by futility, move count or exchange (the
// reversal skip aside), takes no cut from the main hash, cuts on a deep enough PV-hash entry when
// "PV Hash" allows it, and deepens internally when it has no trustworthy hash move. The hash move
// is searched first, ahead of the picker, which then hands out the other moves one at a time.
// Every node whose score lands inside the window stores it exactly in the PV hash, with its
// singular result and the effort spent on it.
#include <algorithm>

#include "board/make_move.h"
#include "board/movegen.h"
#include "control/options.h"
#include "search/hash.h"
#include "search/move_tests.h"
#include "single_process/move_picker_single.h"
#include "search/search_internal.h"
#include "single_process/singular_single.h"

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

  // 4. PV hash: a deep enough entry ends the node, whatever the fifty-move counters.
  if (PvHashEntry* p = pv_hash_find(st->key)) {
    copy_pv_hit_to_hash(p);
    const PvHashEntry pe = *p;
    if (pe.depth >= depth && option_pv_hash) {
      if (pe.move != 0) st->best_move = pe.move;
      return pe.score;
    }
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

  // 9. The hash move, ahead of the picker. In check a stored move may not answer the check: it
  // is made and looked at before it is searched.
  if (hash_move != 0 && is_pseudo_legal<Us>(hash_move) && move_is_legal<Us>(hash_move)) {
    int e = extension_of(hash_move);
    const int td = singular_test_depth(depth);
    if (depth >= 12 && reference > alpha && hash_move_depth >= td) {
      const int level =
          singular_extension_level<Us>(e, parent, reference - 8, reference - 16, td, hash_move);
      if (level != 0) {
        e = std::max(e, singular_extension_of(level, parent));
        singular_depth = td;
        singular_margin = level == 1 ? reference - 9 : reference - 17;
      }
    }
    make_move<Us>(hash_move);
    bool answers = true;
    if (in_check) {
      evaluate_position();
      answers = !(current_state->attacks[Them] & board.piece_bitboards[piece_of(WHITE_KING, Us)]);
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

  // 10. The picker for the other moves. A node in check keeps the record's counter moves; its
  // reductions compare with the counter moves of its own last move.
  u16 counters[2];
  if (in_check) {
    start_picker(st, STAGE_EVASION_START, 0);
    counters[0] = st->counter_moves[0];
    counters[1] = st->counter_moves[1];
    if (st->last_move != 0) {
      const int to = move_to(st->last_move);
      counters[0] = counter_move_table[board.squares[to]][to][0];
      counters[1] = counter_move_table[board.squares[to]][to][1];
    }
  } else {
    start_picker(st, STAGE_START, 0);
    load_counter_moves(st);
    counters[0] = st->counter_moves[0];
    counters[1] = st->counter_moves[1];
  }

  // 11. The other moves, one at a time.
  const u32 reversal = reversal_move(true);
  while (const Move m = next_move<Us>()) {
    if (m == hash_move || !move_is_legal<Us>(m)) continue;
    ++n;
    if (alpha >= 0 && m == reversal) continue;
    const int e = extension_of(m);
    const int new_depth = depth - 2 + e;
    int searched = new_depth;
    // Late quiet moves are reduced; a killer only in check, a counter move one step less.
    if (depth >= 6 && n > 3 && is_quiet(m) &&
        (in_check || (m != st->killers[0] && m != st->killers[1]))) {
      const int log_n = floor_log2(n);
      const int r = m == counters[0] || m == counters[1] ? std::max(log_n - 2, 0) : log_n - 1;
      searched = std::max(new_depth - r, 3);
    }
    make_move<Us>(m);
    int score;
    if (searched <= 1) {
      score = -search_pv<Them>(-beta, -alpha, searched, SearchFlags(e) << 16);
    } else {
      score = -search_scout<Them>(-alpha, searched, child_flags(e));
      if (score > alpha) score = -search_pv<Them>(-beta, -alpha, new_depth, SearchFlags(e) << 16);
    }
    unmake_move<Us>(m);
    if (score > alpha) {
      alpha = score;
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

  // 14. End of the node: an upper bound always, and an exact score when a move beat alpha.
  hash_store_upper(alpha, depth);
  if (alpha > alpha_received) {
    hash_store_lower(st->best_move, alpha, depth);
    const int effort = int(u32(nodes >> 10) - entry_nodes_k);
    pv_hash_store(st->best_move, alpha, depth, singular_margin,
                  st->best_move == hash_move ? singular_depth : 0, effort);
  }
  return alpha;
}

template int search_pv<WHITE>(int, int, int, SearchFlags);
template int search_pv<BLACK>(int, int, int, SearchFlags);
