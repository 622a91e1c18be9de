// The learned ordering tables of this process; see ordering_tables.h.
#include "search/ordering_tables.h"

#include <cstring>

#include "board/build_config.h"

u16 history_table[16][64];
u16 counter_move_table[16][64][2];
i16 gain_table[16][4096];

void reset_ordering_tables() {
  for (auto& row : history_table)
    for (u16& entry : row) entry = kRevision29 ? 0x0101 : 1;  // 2.9 alpha: one cut in one try
  std::memset(counter_move_table, 0, sizeof(counter_move_table));
  std::memset(gain_table, 0, sizeof(gain_table));
}

void score_quiet_moves(MoveListEntry* list) {
  const StateRecord* st = current_state;
  for (; *list; ++list) {
    const Move m = entry_move(*list);
    const int to = move_to(m);
    if (board.squares[to] != 0 || is_ep_or_promotion(m)) continue;
    u32 key;
    // The single-process revision keys killers above every history ratio (0..256).
    if (m == st->killers[0])
      key = kRevision29 ? 0x3ff : 0xff;
    else if (m == st->killers[1])
      key = kRevision29 ? 0x2ff : 0xfe;
    else
      key = u32(history_ratio(history_table[board.squares[move_from(m)]][to]));
    *list |= key << 16;
  }
}
