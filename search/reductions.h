// The reduction of late quiet moves, one rule for the zero-window search and its move-excluding
// twin, so that a singular test searches the tree the node itself would.
#pragma once

#include "board/types.h"
#include "search/move_tests.h"
#include "search/search_internal.h"

// The depth a late quiet move (a counter move or a history-ordered quiet, the n-th move of its
// node) is searched to first in a node of depth 6 or more, `full` being its unreduced depth: the
// log of n less, a ply less for a counter move, two more for a move that loses material, a lone
// ply of reduction made two (n > 3) or none; never below 3. Forced inline: the move loops must
// compile as with the rule written out in place.
template <int Us>
[[gnu::always_inline]] inline int reduced_quiet_depth(const StateRecord* st, Move m, int n,
                                                      int full) {
  int r = floor_log2(n);
  if (m == st->counter_moves[0] || m == st->counter_moves[1]) r = r > 1 ? r - 1 : 0;
  if (full - r > 3 && !see_passes<Us>(m, -50)) r += 2;
  if (r == 1 && full - r > 3) r = n > 3 ? 2 : 0;
  return full - r > 3 ? full - r : 3;
}
