// The root move list and the single-line root search of the single-process revision. The list is
// built once per search from the staged picker, hash move first; its sort keys carry the move
// order from one iteration (and one aspiration re-search) to the next.
#include "single_process/root_single.h"

#include <cstdio>

#include "board/make_move.h"
#include "board/movegen.h"
#include "control/options.h"
#include "control/search_control.h"
#include "search/hash.h"
#include "search/move_tests.h"
#include "search/root_steps.h"
#include "search/search_internal.h"
#include "single_process/move_picker_single.h"
#include "single_process/singular_single.h"

CompactRootList compact_root_list;

namespace {

// The picker's start at the root: the evasion stages in check, else the normal stages with the
// counter moves of the root's last move.
template <int Us>
void prepare_root_picker(u16 hash_move) {
  StateRecord* const root = state_stack;
  if (root_in_check<Us>()) {
    start_picker(root, STAGE_EVASION_START, 0);
  } else {
    start_picker(root, STAGE_START, 0);
    load_counter_moves(root);
  }
  record_hash_move(root) = hash_move;
}

// A stored move that claims to answer the check at the root must be one of the evasions: a
// 32-bit lock collision must never put an illegal move into the list.
template <int Us>
bool answers_root_check(u32 m) {
  MoveListEntry evasions[MOVE_LIST_SIZE];
  StateRecord* const root = state_stack;
  const u64 targets = root->capture_targets;
  root->capture_targets = ~u64(0);
  const MoveListEntry* const end = generate_evasions<Us>(evasions, evasions + MOVE_LIST_SIZE - 1);
  root->capture_targets = targets;
  for (const MoveListEntry* e = evasions; e < end; ++e)
    if (entry_move(*e) == m) return true;
  return false;
}

}  // namespace

void sort_root_moves(u32* end) {
  const int c = int(end - compact_root_list);
  for (int k = 0; k <= c - 2; ++k)
    for (int i = k; i >= 0; --i)
      if (i32(compact_root_list[i] & 0xffff0000) < i32(compact_root_list[i + 1] & 0xffff0000)) {
        const u32 e = compact_root_list[i];
        compact_root_list[i] = compact_root_list[i + 1];
        compact_root_list[i + 1] = e;
      }
}

Move next_root_move() {
  StateRecord* const root = state_stack;
  const u32 entry = root->list_cursor < ROOT_MOVES_SIZE ? compact_root_list[root->list_cursor] : 0;
  if (entry != 0) ++root->list_cursor;
  return root_entry_move(entry);
}

template <int Us>
void build_root_moves() {
  StateRecord* const root = state_stack;

  // 1. The hash move: the main hash's, unless the PV hash holds a deeper one; each bucket's first
  // matching entry counts and gets the current date.
  u32 candidate = 0;
  int candidate_depth = -1;
  if (HashEntry* e = hash_find(root->key)) {
    e->date = hash_date;
    if (e->move != 0) {
      candidate = e->move;
      candidate_depth = e->lower_depth;
    }
  }
  if (PvHashEntry* p = pv_hash_find(root->key)) {
    p->date = hash_date;
    if (p->move != 0 && (candidate == 0 || p->depth > candidate_depth)) candidate = p->move;
  }
  if (candidate != 0 && (!is_pseudo_legal<Us>(candidate) ||
                         (root_in_check<Us>() && !answers_root_check<Us>(candidate))))
    candidate = 0;

  // 2. The picker, with the hash move as its first stage.
  prepare_root_picker<Us>(u16(candidate));

  // 3. Every legal move in the picker's order; the hash move comes out twice (first from its
  // own stage), and only "searchmoves" when they are given.
  int count = 0;
  while (const Move m = next_move<Us>()) {
    if (!move_is_legal<Us>(m)) continue;
    if (m == candidate && count > 0) continue;
    if (searchmoves_active && !is_listed_searchmove(m)) continue;
    if (count < ROOT_MOVES_SIZE - 1) compact_root_list[count++] = m;
  }

  // 4.
  compact_root_list[count] = 0;
}

template <int Us>
int search_root(int alpha, int beta, int depth) {
  constexpr int Them = Us ^ 1;
  StateRecord* const root = state_stack;

  // 1.
  if (depth < 2) depth = 2;
  const u32 effort_start = u32(nodes / 1024);
  const int original_alpha = alpha;
  if (compact_root_list[0] == 0) return 0;

  // 2.
  if (info_output) {
    std::printf("info depth %d\n", depth / 2);
    std::fflush(stdout);
  }

  // 3. The order of the last iteration; the first move is searched first again.
  u32* end = compact_root_list;
  while (*end) ++end;
  sort_root_moves(end);
  for (u32* e = compact_root_list; e < end; ++e) *e &= 0xffff;
  compact_root_list[0] = make_root_entry(2, compact_root_list[0]);

  // 4. A deep enough PV-hash entry answers the iteration at once.
  root->best_move = 0;
  int pv_depth = -1;
  if (PvHashEntry* p = pv_hash_find(root->key)) {
    copy_pv_hit_to_hash(p);
    const PvHashEntry pe = *p;
    if (pe.depth >= depth && option_pv_hash == 1) {
      if (pe.move != 0) root->best_move = pe.move;
      return pe.score;
    }
    if (pe.move != 0) {
      root->best_move = pe.move;
      pv_depth = pe.depth;
    }
  }

  // 5. Main hash.
  if (HashEntry* e = hash_find(root->key)) {
    e->date = hash_date;
    if (e->move != 0 && e->lower_depth > pv_depth) root->best_move = e->move;
  }

  // 6.
  const u32 first = root_entry_move(compact_root_list[0]);
  const int previous = previous_score;
  RootSearchCall call{depth, original_alpha, beta, first, effort_start, 0, 0};
  int n = 0;
  evaluate_position();
  const bool in_check = root_in_check<Us>();

  // 7. The first move, searched apart with the full window: never reduced.
  if (is_pseudo_legal<Us>(first)) {
    n = 1;
    clear_plies_above_root();
    prepare_currmove_text(first, 1);
    int e = root_extension<Us>(first, depth);
    // 7.3 Singular test: how far do all other moves stay below the first?
    if (depth >= 12 && previous > alpha) {
      const int rd = depth - (depth / 2 < 12 ? depth / 2 : 12);
      if (in_check) root->capture_targets = ~u64(0);  // the evasions are all searched
      const int level = singular_extension_level<Us>(0, 0, previous - 8, previous - 16, rd, first);
      if (level != 0) {
        iteration_flags.singular_level = level;
        if (e < level) e = level;
        call.singular_depth = rd;
        call.singular_margin = level == 1 ? previous - 9 : previous - 17;
      }
    }
    make_move<Us>(first);
    const int v = -search_pv<Them>(-beta, -alpha, depth - 2 + e, SearchFlags(e) << 16);
    unmake_move<Us>(first);
    if (v > alpha) {
      alpha = v;
      if (take_new_best(call, first, v)) return v;
    } else {
      first_move_failed_low(call, v);
    }
  }

  // 8. The picker state of the root for the other moves: the reductions compare with its
  // counter moves; the cursor walks the compact list from its second entry.
  prepare_root_picker<Us>(0);
  root->list_cursor = 1;

  // 9. The other moves.
  while (const Move m = next_root_move()) {
    u32* const entry = &compact_root_list[root->list_cursor - 1];
    // 9.1
    if (!move_is_legal<Us>(m)) continue;
    // 9.2
    ++n;
    clear_plies_above_root();
    prepare_currmove_text(m, n);
    // 9.3
    if (is_root_reversal(m, alpha)) continue;
    // 9.4
    const int e = root_extension<Us>(m, depth);
    const int d = depth - 2 + e;
    const int s = root_searched_depth(m, n, depth, d);
    // 9.5 A zero window first, the open window again when it beats alpha.
    make_move<Us>(m);
    int v;
    if (s > 1) {
      v = -search_scout<Them>(-alpha, s, child_flags(e));
      if (v > alpha) {
        *entry = make_root_entry(1, m);
        v = research_root_move<Us>(m, alpha, beta, d, e);
      }
    } else {
      v = -search_pv<Them>(-beta, -alpha, s, SearchFlags(e) << 16);
    }
    unmake_move<Us>(m);
    // 9.6
    if (v > alpha) {
      *entry = make_root_entry(n + 3, m);
      iteration_flags.best_changed = 1;
      alpha = v;
      if (take_new_best(call, m, v)) return v;
    }
  }

  // 10.
  return finish_root_search(call, n, in_check, alpha);
}

template void build_root_moves<WHITE>();
template void build_root_moves<BLACK>();
template int search_root<WHITE>(int, int, int);
template int search_root<BLACK>(int, int, int);
