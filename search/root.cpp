// The root move list and the single-line root search. The list is built once per search; its sort
// keys carry the move order from one iteration (and one aspiration re-search) to the next.
#include "search/root.h"

#include <cstdio>
#include <cstring>

#include "board/make_move.h"
#include "board/position.h"
#include "control/search_control.h"
#include "eval/evaluate.h"
#include "search/driver.h"
#include "search/hash.h"
#include "search/move_picker.h"
#include "search/move_tests.h"
#include "search/ordering_tables.h"
#include "search/root_steps.h"
#include "search/search.h"

RootMoveList root_moves;

namespace {

// The picker's start at the root; a root in check takes the evasion stage.
template <int Us>
void prepare_root_picker(bool set_flags) {
  StateRecord* root = state_stack;
  if (root_in_check<Us>()) {
    root->pick_stage = PICK_EVASIONS_INIT;
  } else {
    root->pick_stage = PICK_CAPTURES;
    load_counter_moves(root);
  }
  if (set_flags) root->pick_flags = 0;
}

}  // namespace

template <int Us>
void build_root_moves() {
  StateRecord* root = state_stack;

  // 1. The hash move: the main hash's, unless the PV hash knows a deeper one.
  u32 hash_move = 0;
  int lower_depth = -1;
  if (const HashEntry* entry = hash_find(root->key); entry != nullptr && entry->move != 0) {
    hash_move = entry->move;
    lower_depth = entry->lower_depth;
  }
  if (const PvHashEntry* entry = pv_hash_find(root->key);
      entry != nullptr && entry->move != 0 && (hash_move == 0 || entry->depth > lower_depth))
    hash_move = entry->move;

  // 2. to 4. Every legal move in the picker's order, the hash move in front.
  prepare_root_picker<Us>(true);
  Move accepted[ROOT_MOVES_SIZE];
  int count = 0;
  while (const Move m = next_move<Us>()) {
    if (!move_is_legal<Us>(m)) continue;
    if (searchmoves_active && !is_listed_searchmove(m)) continue;
    if (count < ROOT_MOVES_SIZE - 1) accepted[count++] = m;
  }
  for (int i = 0; i < count; ++i) {
    if (accepted[i] != hash_move) continue;
    for (int j = i; j > 0; --j) accepted[j] = accepted[j - 1];
    accepted[0] = Move(hash_move);
    break;
  }

  // 5. The root record's list.
  const int listed = count < MOVE_LIST_SIZE - 1 ? count : MOVE_LIST_SIZE - 1;
  for (int i = 0; i < listed; ++i) root->move_list[i] = accepted[i];
  root->move_list[listed] = 0;

  // 6.
  std::memset(&root_moves, 0, sizeof(root_moves));
  for (int i = 0; i < count; ++i) root_moves.moves[i].move = accepted[i];
  root_moves.count = count;
}

template <int Us>
int search_root(int alpha, int beta, int depth) {
  constexpr int Them = Us ^ 1;
  StateRecord* root = state_stack;

  // 1.
  const u32 effort_start = u32(nodes >> 10);
  const int original_alpha = alpha;
  if (depth < 2) depth = 2;
  if (root_moves.moves[0].move == 0) return 0;

  // 2.
  if (info_output) {
    std::printf("info depth %d\n", depth / 2);
    std::fflush(stdout);
  }

  // 3. Stable selection by sort key, descending; the first move is searched first again.
  const int count = root_moves.count;
  for (int i = 0; i < count; ++i) {
    int best = i;
    for (int j = i + 1; j < count; ++j)
      if (root_moves.moves[j].sort_key > root_moves.moves[best].sort_key) best = j;
    const RootMove picked = root_moves.moves[best];
    for (int j = best; j > i; --j) root_moves.moves[j] = root_moves.moves[j - 1];
    root_moves.moves[i] = picked;
  }
  for (int i = 0; i < count; ++i) root_moves.moves[i].sort_key = 0;
  root_moves.moves[0].sort_key = 2;

  // 4.
  root->best_move = 0;
  evaluate_position();
  const bool in_check = root_in_check<Us>();
  prepare_root_picker<Us>(!in_check);
  const u32 first = root_moves.moves[0].move;
  const int previous = previous_score;
  RootSearchCall call{depth, original_alpha, beta, first, effort_start, 0, 0};

  // 5. The walk over a copy: the sort keys are written into the list itself.
  RootMove walk[ROOT_MOVES_SIZE];
  std::memcpy(walk, root_moves.moves, sizeof(RootMove) * (count + 1));
  int n = 0;
  for (int index = 0; index < count; ++index) {
    const u32 m = walk[index].move;
    // 5.1
    if (!move_is_legal<Us>(m)) continue;
    ++n;
    // 5.2 and 5.3
    clear_plies_above_root();
    prepare_currmove_text(m, n);
    // 5.4
    if (is_root_reversal(m, alpha)) continue;
    // 5.5
    int extension = root_extension<Us>(m, depth);
    // 5.6 Singular test of the first move: how far do all other moves stay below it?
    if (m == first && depth >= 12 && previous > alpha) {
      const int reduced = depth - (depth / 2 < 12 ? depth / 2 : 12);
      for (int level = 1; level <= 2; ++level) {
        const int bound = previous - 8 * level;
        const int v = in_check ? search_in_check_excluding<Us>(bound, reduced, first)
                               : search_excluding<Us>(bound, reduced, first);
        if (v >= bound) break;
        if (extension < level) extension = level;
        call.singular_depth = reduced;
        call.singular_margin = bound - 1;
        iteration_flags.singular_level = level;
      }
    }
    // 5.7
    const int new_depth = depth - 2 + extension;
    const int searched_depth = root_searched_depth(m, n, depth, new_depth);
    // 5.8 and 5.9 A later move that beats alpha is searched again with the open window.
    make_move<Us>(m);
    int v;
    if (searched_depth > 1 && m != first) {
      v = -search_scout<Them>(-alpha, searched_depth, child_flags(extension));
      if (v > alpha) {
        root_moves.moves[index].sort_key = 1;
        v = research_root_move<Us>(m, alpha, beta, new_depth, extension);
      }
    } else {
      v = -search_pv<Them>(-beta, -alpha, searched_depth, SearchFlags(extension) << 16);
    }
    // 5.10
    unmake_move<Us>(m);
    // 5.11 and 5.12
    if (v > alpha) {
      if (m != first) {
        root_moves.moves[index].sort_key = n + 3;
        iteration_flags.best_changed = 1;
      }
      alpha = v;
      if (take_new_best(call, m, v)) return v;
    } else if (m == first) {
      first_move_failed_low(call, v);
    }
  }

  // 6.
  return finish_root_search(call, n, in_check, alpha);
}

template void build_root_moves<WHITE>();
template void build_root_moves<BLACK>();
template int search_root<WHITE>(int, int, int);
template int search_root<BLACK>(int, int, int);
