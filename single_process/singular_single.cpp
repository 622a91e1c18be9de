#include "single_process/singular_single.h"

#include "search/search_internal.h"

namespace {

template <int Us>
int excluded_search(int bound, int depth, u32 move) {
  const SearchFlags flags = SearchFlags(move) & FLAG_MOVE_MASK;
  return side_in_check<Us>() ? search_in_check_excluding<Us>(bound, depth, flags)
                             : search_excluding<Us>(bound, depth, flags);
}

}  // namespace

template <int Us>
int singular_extension_level(int extension, int parent_extension, int first_bound, int second_bound,
                             int depth, u32 move) {
  // 1. The first level and the budget by the extension into the node.
  const int first_level = singular_first_level(parent_extension);
  const int budget = singular_budget(parent_extension);
  // 2. to 4. The first bound, unless the move is already extended that far.
  int level = 0;
  int r = -MATE_SCORE;
  if (extension < first_level) {
    r = excluded_search<Us>(first_bound, depth, move);
    if (r >= first_bound) return 0;
    level = 1;
  }
  if (r >= first_bound) return level;
  // 5. The second bound, judged by the extension the move had on entry.
  if (extension < budget && excluded_search<Us>(second_bound, depth, move) < second_bound)
    level = 2;
  return level;
}

template int singular_extension_level<WHITE>(int, int, int, int, int, u32);
template int singular_extension_level<BLACK>(int, int, int, int, int, u32);
