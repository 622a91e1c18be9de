// The MultiPV root loop of both revisions: the best `multipv` moves of the root get exact scores,
// the others only need to show that they beat the weakest kept line. It works on multipv_list
// alone, which the driver fills from the root list.
#include <cstdio>

#include "board/make_move.h"
#include "control/options.h"
#include "control/output.h"
#include "control/search_control.h"
#include "search/move_tests.h"
#include "search/root.h"
#include "search/root_steps.h"
#include "search/search.h"
#include "search/search_internal.h"

u32 multipv_list[MULTIPV_LIST_SIZE];

namespace {

// The kept entry at `index` moves up past every earlier entry with a strictly smaller score.
void raise_multipv_entry(int index) {
  const u32 entry = multipv_list[index];
  const int score = multipv_score(entry);
  while (index > 0 && multipv_score(multipv_list[index - 1]) < score) {
    multipv_list[index] = multipv_list[index - 1];
    --index;
  }
  multipv_list[index] = entry;
}

}  // namespace

template <int Us>
int search_root_multipv(int depth) {
  constexpr int Them = Us ^ 1;
  StateRecord* const root = state_stack;

  // 1.
  std::printf("info depth %d\n", depth / 2);
  std::fflush(stdout);
  int lowest = MATE_SCORE;

  // 2. The first `multipv` moves get exact scores.
  int i = 0;
  for (; i < multipv && i < MULTIPV_LIST_SIZE && multipv_move(multipv_list[i]) != 0; ++i) {
    const u32 m = multipv_move(multipv_list[i]);
    multipv_list[i] = m;
    prepare_currmove_text(m, i + 1);
    const int extension = passed_pawn_push_extension<Us>(m, depth, 1);
    make_move<Us>(m);
    const int v = -search_pv<Them>(-MATE_SCORE, MATE_SCORE, depth - 2 + extension,
                                   SearchFlags(extension) << 16);
    multipv_list[i] = make_multipv_entry(v, m);
    if (v < lowest) lowest = v;
    unmake_move<Us>(m);
    raise_multipv_entry(i);
    root_best_move = multipv_move(multipv_list[0]);
    root->eval = i16(multipv_score(multipv_list[0]));
    print_multipv_info(depth / 2, i);
  }

  // 3. The others only need to show that they beat the weakest kept line.
  for (; i < MULTIPV_LIST_SIZE && multipv_move(multipv_list[i]) != 0; ++i) {
    const u32 m = multipv_move(multipv_list[i]);
    multipv_list[i] = m;
    prepare_currmove_text(m, i + 1);
    const int extension = passed_pawn_push_extension<Us>(m, depth, 1);
    const int new_depth = depth - 2 + extension;
    make_move<Us>(m);
    int v = -search_scout<Them>(-lowest, new_depth, child_flags(extension));
    if (v > lowest)
      v = -search_pv<Them>(-MATE_SCORE, -lowest, new_depth, SearchFlags(extension) << 16);
    const u32 entry = make_multipv_entry(v, m);
    multipv_list[i] = entry;
    unmake_move<Us>(m);
    if (v > lowest) {
      const int last_kept = multipv - 1;
      for (int j = i; j > last_kept; --j) multipv_list[j] = multipv_list[j - 1];
      multipv_list[last_kept] = entry;
      raise_multipv_entry(last_kept);
      root_best_move = multipv_move(multipv_list[0]);
      root->eval = i16(multipv_score(multipv_list[0]));
      lowest = multipv_score(multipv_list[last_kept]);
      print_multipv_info(depth / 2, i);
    }
  }

  // 4.
  return root->eval;
}

template int search_root_multipv<WHITE>(int);
template int search_root_multipv<BLACK>(int);
