// The zero-window search: every node off the principal variation asks only whether the side to
// move reaches beta. Most of the engine's selectivity lives here, in the order the steps run:
// cheap cuts before any move is generated (static cut, razoring, hash), internal iterative
// deepening and the null move, then the hash move with its singular and recapture extensions,
// and the staged move loop with late-move pruning, futility, exchange pruning and reductions.
// In the main process of a group (2.8 beta), deep nodes are shared with the child processes as
// split points; the single-process revision (2.9 alpha) searches every move itself, tests
// singularity in a function of its own and drives its own picker.
#include "board/make_move.h"
#include "search/hash.h"
#include "search/move_tests.h"
#include "search/reductions.h"
#include "search/search_internal.h"
#include "single_process/singular_single.h"

// A single process has no shared node total: it leaves nodes_synced at 0.
u64 nodes_synced = 0;
u64 nodes_at_poll = 0;

namespace {

// 20. The cut-off by move m with score s: the hash learns the bound, a quiet move the killers,
// the history (reward for m, penalties for the quiet moves tried before it) and the counter
// move of the opponent's last move.
template <int Us>
int scout_cutoff(u32 m, int s, int beta, int depth, SearchFlags flags, u32 hash_move,
                 const SplitPoint* split, bool published) {
  StateRecord* const st = current_state;
  st->best_move = m;
  if (depth >= 10 && s > beta) s = beta;
  hash_store_lower(m, s, depth);
  if (!is_quiet(m)) return s;

  // 20.1 Killers.
  if (!(flags & FLAG_NO_KILLERS)) update_killers(st, Move(m));
  // 20.2 History reward.
  history_reward(history_table[board.squares[move_from(m)]][move_to(m)], depth);
  // 20.3 History penalties for the quiet moves of the history stage that failed before m.
  if (split == nullptr) {
    if (m != hash_move && st->pick_stage == kStages.quiets) {
      const ListPosition cut = st->list_cursor - 1;  // m was swapped to the cursor
      for (ListPosition p = st->bad_captures_end; p < cut; ++p) {
        const Move q = entry_move(st->move_list[p]);
        history_penalty(history_table[board.squares[move_from(q)]][move_to(q)], depth);
      }
    }
  } else if constexpr (!kRevision29) {
    if (published) {
      u16 failed[SPLIT_MOVES_PER_POINT];
      const int count = split_point_quiet_failures(split, m, failed, SPLIT_MOVES_PER_POINT);
      for (int i = 0; i < count; ++i)
        history_penalty(history_table[board.squares[move_from(failed[i])]][move_to(failed[i])],
                        depth);
    }
  }
  // 20.4 Counter move.
  if (st->last_move != 0) {
    const int to = move_to(st->last_move);
    update_counter_move(board.squares[to], to, Move(m));
  }
  return s;
}

}  // namespace

template <int Us>
int search_scout(int beta, int depth, SearchFlags flags) {
  constexpr int Them = Us ^ 1;
  StateRecord* const st = current_state;
  const int ply = current_ply();
  int result;

  // 1. Node synchronisation with the other processes (may long-jump).
  if constexpr (!kRevision29) synchronize_nodes();
  // 2. Input and hard-time poll of the main process (may long-jump).
  poll_input_every_interval();

  // 3. A quiescence node.
  if (depth <= 1) return search_quiescence<Us>(beta - 1, beta, 1, flags);

  // 4. Entry tests. The last record of the stack returns its evaluation in any case: two null
  // moves in a row near the ply limit come here without the draw flag.
  if (flags & FLAG_CHECK_DRAWS) {
    if (zero_window_entry_tests(beta, ply, &result)) return result;
  } else if (ply >= LAST_PLY) {
    evaluate_position();
    return st->eval;
  }

  // 5. Hint move and evaluation.
  u32 hash_move = flags_move(flags);
  if (flags & FLAG_EVALUATE) evaluate_position();

  // 6. In check: the evasion search decides the node.
  if (side_in_check<Us>())
    return search_in_check<Us>(beta, depth, flags & ~(FLAG_CHECK_DRAWS | FLAG_EVALUATE));

  const int eval = st->eval;

  // 7. Static-evaluation cut.
  if (!(flags & (FLAG_NO_SHORTCUTS | FLAG_NEED_MOVE)) && depth <= 13) {
    const int v = eval - 8 * depth - 32 * (depth > 5 ? depth - 5 : 0) - 90;
    if (v >= beta && !enemy_pawn_about_to_promote<Us>() && has_pieces<Us>()) return v;
  }

  // 8. Razoring.
  if (eval + 50 < beta && depth <= 3) {
    const int r = search_quiescence<Us>(beta - 1, beta, 1, hash_move | FLAG_PROBE_HASH);
    return r > eval + 50 ? r : eval + 50;
  }

  // 9. Main hash.
  int hash_lower = -MATE_SCORE, hash_lower_depth = -1;
  int hash_upper = MATE_SCORE, hash_upper_depth = 0;
  st->best_move = hash_move;
  if (HashEntry* e = hash_find(st->key)) {
    const HashEntry h = *e;  // one read: another process may be rewriting the entry
    e->date = hash_date;
    if (h.upper_depth > 0) {
      hash_upper = h.upper;
      hash_upper_depth = h.upper_depth;
    }
    if (h.upper < beta && h.upper_depth >= depth) return h.upper;
    if (h.move != 0) {
      st->best_move = hash_move = h.move;
      hash_lower_depth = h.lower_depth;
      if (h.lower_depth > 0) hash_lower = h.lower;
    }
    if (h.lower >= beta && h.lower_depth >= depth) {
      if (h.move != 0) {
        // 9.1 The stored move would cut again: learn from it as from a cut-off.
        if (is_quiet(h.move)) {
          if (!(flags & FLAG_NO_KILLERS)) update_killers(st, h.move);
          if (st->last_move != 0) {
            const int to = move_to(st->last_move);
            update_counter_move(board.squares[to], to, h.move);
          }
        }
        return h.lower;
      }
      // 9.2 A bound without a move cuts unless the caller needs a move.
      if (!(flags & FLAG_NEED_MOVE)) return h.lower;
    }
  }

  // 10. PV hash, for deep nodes.
  if (depth >= 20) {
    if (PvHashEntry* p = pv_hash_find(st->key)) {
      copy_pv_hit_to_hash(p);
      const PvHashEntry pe = *p;
      if (pe.depth >= depth) {
        if (pe.move != 0) st->best_move = pe.move;
        if (!(flags & FLAG_NEED_MOVE)) return pe.score;
      }
      if (pe.move != 0 && pe.depth > hash_lower_depth) {
        st->best_move = hash_move = pe.move;
        hash_lower_depth = pe.depth;
        hash_lower = pe.score;
      }
    }
  }

  // 11. Starting score: fail-hard from beta - 1 in deep nodes, fail-soft from the mated score
  // below.
  int best = depth >= 10 ? beta - 1 : ply - MATE_SCORE;

  // 12. Internal iterative deepening, unless the hash already vouches for a move or against the
  // node.
  if (depth >= 12 && !(hash_move != 0 && hash_lower >= beta && hash_lower_depth >= depth - 12) &&
      !(hash_upper < beta && hash_upper_depth >= depth - 12) && !(flags & FLAG_NO_SHORTCUTS)) {
    const int r = search_scout<Us>(
        beta, depth - 8,
        hash_move | FLAG_PROBE_HASH | FLAG_NO_SHORTCUTS | FLAG_NO_KILLERS | FLAG_NEED_MOVE);
    if (r >= beta) {
      if (st->best_move != 0) hash_move = st->best_move;
      hash_lower = beta;
      hash_lower_depth = depth - 8;
    }
  }

  // 13. Null move. When it fails, the opponent's reply to it is the threat to answer.
  u32 threat = 0;
  if (depth >= 4 && eval + 3 >= beta && !(flags & (FLAG_NO_SHORTCUTS | FLAG_NEED_MOVE)) &&
      !(hash_upper < beta && hash_upper_depth >= depth - 10) &&
      (depth < 12 || (hash_lower >= beta && hash_lower_depth >= depth - 12)) && beta > -30000 &&
      has_pieces<Us>()) {
    make_null_move();
    const int r = -search_scout<Them>(1 - beta, depth - 8, FLAG_PROBE_HASH);
    unmake_null_move();
    if (r >= beta) {
      if (depth < 12) hash_store_lower(0, r, depth);
      return r;
    }
    threat = st[1].best_move;
  }

  // 14. The hash move, searched before anything is generated.
  int n = 0;
  int singular_level = 0;
  if (hash_move != 0 && is_pseudo_legal<Us>(hash_move) && move_is_legal<Us>(hash_move)) {
    // 14.1 Extension.
    n = 1;
    int e = move_gives_check<Us>(hash_move) ? check_extension(depth)
                                            : passed_pawn_push_extension<Us>(hash_move, depth, 0);
    // 14.2 Singular test: does any other move come near the hash move's bound?
    // The single-process revision has the test in a function of its own, which judges the second
    // bound by the extension the move had on entry; here the first level's extension counts.
    if (depth >= 16) {
      const int parent = flags_extension(flags);
      const int rd = singular_test_depth(depth);
      if constexpr (kRevision29) {
        if (hash_lower >= beta && hash_lower_depth >= rd) {
          const int level =
              singular_extension_level<Us>(e, parent, beta - 8, beta - 16, rd, hash_move);
          if (level != 0 && singular_extension_of(level, parent) > e)
            e = singular_extension_of(level, parent);
        }
      } else {
        const int budget = singular_budget(parent);
        const int first_level = singular_first_level(parent);
        if (e < budget && hash_lower >= beta && hash_lower_depth >= rd) {
          bool first_held = false;
          if (e < first_level) {
            const int r1 = search_excluding<Us>(beta - 8, rd, hash_move);
            if (r1 < beta - 8) {
              e = first_level;
              singular_level = 1;
            } else {
              first_held = true;
            }
          }
          if (!first_held && e < budget) {
            const int r2 = search_excluding<Us>(beta - 16, rd, hash_move);
            if (r2 < beta - 16) {
              e = budget;
              singular_level = 2;
            }
          }
        }
      }
    }
    // 14.3 Recapture extension. After a null move last_move is 0, so a capture on a1 counts as
    // the recapture there, like the counter-move entry of such a node.
    if (depth < 16 && move_to(hash_move) == move_to(st->last_move) &&
        board.squares[move_to(hash_move)] != EMPTY && e < 2)
      e = 2;
    // 14.4 Search it.
    SearchFlags child = child_flags(e);
    if (hash_lower >= beta && hash_lower_depth >= depth - 12) child |= FLAG_NO_SHORTCUTS;
    make_move<Us>(hash_move);
    const int r = -search_scout<Them>(1 - beta, depth - 2 + e, child);
    unmake_move<Us>(hash_move);
    if (r > best) {
      best = r;
      if (r >= beta)
        return scout_cutoff<Us>(hash_move, r, beta, depth, flags, hash_move, nullptr, false);
    }
  }

  // 15. Picker set-up.
  start_move_picker(st, kStages.start);
  load_counter_moves(st);

  // 16. The move that would undo the side's own previous move scores as a draw at best.
  const u32 reversal = beta > 0 ? reversal_move(true) : 0;

  // 17. Limits, and the futility mode: far below beta only captures of units that could bring
  // the score back, and checks, are worth a look.
  const int late_move_limit = depth * depth / 6 + 3;
  const int f1 = eval + 8 * depth + 32 * (depth > 7 ? depth - 7 : 0) + 70;
  bool futility = false;
  if (f1 < beta && depth <= 19) {
    futility = true;
    st->pick_stage = kStages.tactical_start;
    if (f1 > best) best = f1;
    st->capture_targets = board.piece_bitboards[Them];
    const int f2 = eval + 32 * depth + 200;
    if (f2 < beta) {
      if (f2 > best) best = f2;
      st->capture_targets &= ~board.piece_bitboards[piece_of(WHITE_PAWN, Them)];
    }
  }

  // Shallow nodes of the single-process revision skip the bad captures that do not check: no
  // need to sort them.
  if constexpr (kRevision29)
    if (depth <= 5) st->pick_flags = PICK_BAD_CAPTURES_UNSORTED;

  // 18. Split candidate (main process of a group, deep node).
  SplitPoint* split = nullptr;
  if constexpr (!kRevision29)
    if (is_split_candidate(depth))
      split = open_split_point(0, beta - 1, beta, depth, singular_level);

  // 19. The move loop.
  while (const Move m = next_move<Us>()) {
    // 19.1 Skip the hash move (searched already) and illegal moves.
    if (m == hash_move || !move_is_legal<Us>(m)) continue;
    ++n;
    // 19.2 Reversal.
    if (m == reversal) {
      if (best < 0) best = 0;
      continue;
    }
    // 19.3 Check and extension.
    const int stage = st->pick_stage;
    const bool check = stage == kStages.quiet_checks || move_gives_check<Us>(m);
    const int e = check && see_passes<Us>(m, 0) ? check_extension(depth)
                                                : passed_pawn_push_extension<Us>(m, depth, 0);
    const int full = depth - 2 + e;
    int reduced = full;
    const bool quiet = is_quiet(m);
    // 19.4 Late quiet moves: late-move pruning and reductions.
    if (quiet && is_late_quiet_candidate(st, m, stage)) {
      if (!check && n > late_move_limit && !move_answers_threat<Us>(m, threat)) {
        hand_out_quiets_in_list_order(st);
        continue;
      }
      if (depth >= 6) reduced = reduced_quiet_depth<Us>(st, m, n, full);
    }
    if (quiet) {
      // 19.5 Gain futility for quiet moves that do not check.
      if (!check) {
        const int g = gain_table[board.squares[move_from(m)]][m & 0xfff];
        if (g + 10 + eval < beta && depth <= 3) {
          if (g + 10 + eval > best) best = g + 10 + eval;
          continue;
        }
        if (n > 7) {
          const int v = g - 25 * floor_log2(n) + f1;
          if (v < beta && depth <= 19) {
            if (v > best) best = v;
            continue;
          }
        }
      }
      // 19.6 Exchange pruning of quiet moves.
      if (depth <= 9 && has_pieces<Us>() && !see_passes<Us>(m, -50)) continue;
    } else {
      // 19.7 Captures and special moves.
      if (stage == kStages.tactical_captures && !check && depth <= 9 && !see_passes<Us>(m, -50))
        continue;
      if (stage == kStages.bad_captures && !check && depth <= 5) continue;
    }
    // 19.8 In a split candidate every move after the first waits for the split point.
    if constexpr (!kRevision29)
      if (split != nullptr && n > 1 && add_split_move(split, m, reduced, full, stage, e)) continue;
    // 19.9 Search it, at full depth again when a reduced search fails high.
    make_move<Us>(m);
    int r = -search_scout<Them>(1 - beta, reduced, child_flags(e));
    if (r >= beta && reduced < full) r = -search_scout<Them>(1 - beta, full, research_flags(e));
    unmake_move<Us>(m);
    if (r > best) {
      best = r;
      if (r >= beta) return scout_cutoff<Us>(m, r, beta, depth, flags, hash_move, split, false);
    }
  }

  // 21. Moves exhausted.
  // 21.1 No legal move and not in check: stalemate, for every depth.
  if (n == 0 && !futility) {
    hash_store_upper(0, 127);
    hash_store_lower(0, 0, 127);
    return 0;
  }
  // 21.2 The split point: the listed moves, together with the child processes.
  if constexpr (!kRevision29) {
    if (split != nullptr) {
      const SplitOutcome outcome = search_split_point<Us>(split);
      if (outcome.end == SPLIT_HASH_BOUND) return outcome.score;
      if (outcome.end == SPLIT_CUTOFF)
        return scout_cutoff<Us>(outcome.move, outcome.score, beta, depth, flags, hash_move, split,
                                true);
    }
  }
  // 21.3 Fail low.
  hash_store_upper(best, depth);
  return best;
}

template int search_scout<WHITE>(int, int, SearchFlags);
template int search_scout<BLACK>(int, int, SearchFlags);
