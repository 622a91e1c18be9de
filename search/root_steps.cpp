// The root-search steps both revisions share (see root_steps.h).
#include "search/root_steps.h"

#include <cstdio>
#include <cstring>

#include "control/options.h"
#include "control/output.h"
#include "control/position_command.h"
#include "control/process_state.h"
#include "control/search_control.h"
#include "search/driver.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/search_internal.h"

// Picks, reduces, re-searches and records single root moves for the root loops, then turns the
// outcome into hash entries. The steps share globals: root_best_move and root_best_score hold the
// answer, iteration_flags how the iteration is going. research_root_move names a move
// provisionally, take_new_best confirms it, and finish_root_search reads the best move left in the
// root record.
bool is_listed_searchmove(u32 m) {
  for (int i = 0; i < searchmoves_count && i < MAX_SEARCHMOVES; ++i)
    if (searchmoves[i] == m) return true;
  return false;
}

// Record 0 is spared because it holds the root's own state, such as the best move and the counter
// moves.
void clear_plies_above_root() {
  std::memset(&state_stack[1], 0, sizeof(StateRecord) * (STATE_STACK_SIZE - 1));
}

void prepare_currmove_text(u32 m, int number) {
  if (!info_output) return;
  char text[8];
  move_to_text(m, text);
  std::snprintf(currmove_text, CURRMOVE_TEXT_SIZE, "info currmove %s currmovenumber %d\n", text,
                number);
}

bool is_root_reversal(u32 m, int alpha) {
  const int from = move_from(m), to = move_to(m);
  // The packed value is m with its two squares swapped, so equality means m exactly undoes that
  // move; a capture or special move never counts.
  return alpha >= 0 && state_stack[0].fifty_counter >= 2 && board.squares[to] == EMPTY &&
         move_kind(m) == 0 && previous_own_move == u32((to << 6) | from);
}

int root_searched_depth(u32 m, int n, int depth, int new_depth) {
  if (!is_quiet(m) || n <= 3 || depth < 6) return new_depth;
  const StateRecord& root = state_stack[0];
  // Moves 4 to 7 lose 1 half ply, 8 to 15 lose 2: with n = 9 and new_depth 10 the result is 8, or
  // 9 for a counter move.
  int r = floor_log2(n) - 1;
  if (m == root.counter_moves[0] || m == root.counter_moves[1]) r = r > 0 ? r - 1 : 0;
  return new_depth - r > 3 ? new_depth - r : 3;
}

template <int Us>
int research_root_move(u32 m, int alpha, int beta, int new_depth, int extension) {
  constexpr int Them = Us ^ 1;
  iteration_flags.unchallenged = 0;
  const u32 kept_best = root_best_move;
  root_best_move = m;  // an abort during the re-search reports this move
  const int v = -search_pv<Them>(-beta, -alpha, new_depth, SearchFlags(extension) << 16);
  // The open window did not confirm the move, so the earlier best is reported again.
  if (v <= alpha) root_best_move = kept_best;
  return v;
}

bool take_new_best(const RootSearchCall& call, u32 m, int v) {
  root_best_move = m;
  root_best_score = v;
  iteration_flags.first_failed_low = 0;
  hash_store_lower(m, v, call.depth);
  if (call.depth >= 14 || stdin_is_console)
    print_pv_info(call.depth / 2, call.original_alpha, call.beta, v);
  state_stack[0].best_move = m;
  if (v < call.beta) return false;
  hash_store_lower(m, v, call.depth);
  return true;
}

void first_move_failed_low(const RootSearchCall& call, int v) {
  iteration_flags.first_failed_low = 1;
  iteration_flags.aspiration_failed_high = 0;
  iteration_flags.singular_level = 0;
  if (call.depth >= 14 || stdin_is_console)
    print_pv_info(call.depth / 2, call.original_alpha, call.beta, v);
}

int finish_root_search(const RootSearchCall& call, int legal_moves, bool in_check, int alpha) {
  if (legal_moves == 0 && !in_check) {
    // Equal bounds of 0 at depth 127 make the draw exact for searches of any depth up to that.
    hash_store_upper(0, 127);
    hash_store_lower(0, 0, 127);
    pv_hash_store(0, 0, 127, 0, 0, 0);
    return 0;
  }
  // With "searchmoves" an unlisted move might score higher, so alpha is no upper bound; the lower
  // bound below still holds, as one move proves it.
  if (!searchmoves_active) hash_store_upper(alpha, call.depth);
  if (alpha > call.original_alpha) {
    const u32 best = state_stack[0].best_move;
    hash_store_lower(best, alpha, call.depth);
    // The singular result belongs to the first move, so another best move stores 0.
    const int singular = best == call.first ? call.singular_depth : 0;
    const int effort = is_main_process() ? int(u32(nodes >> 10) - call.effort_start) : 0;
    if (!searchmoves_active)
      pv_hash_store(best, alpha, call.depth, call.singular_margin, singular, effort);
  }
  return alpha;
}

template int research_root_move<WHITE>(u32, int, int, int, int);
template int research_root_move<BLACK>(u32, int, int, int, int);
