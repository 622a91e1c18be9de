// Pieces shared by the tree and quiescence searches of the single-process revision, beside those
// of search/search_internal.h: the input and time poll (no node synchronisation, no message
// bits), the margin steps that drop classes of enemy units from the capture targets, and the
// extension that a singular level gives.
#pragma once

#include "search/search_internal.h"

// Input and hard-time poll every POLL_INTERVAL_NODES nodes; may leave the search by a long jump.
inline void poll_every_interval() {
  if (nodes > nodes_at_poll + POLL_INTERVAL_NODES) {
    nodes_at_poll = nodes;
    poll_in_search();
  }
}

// The margin steps: the enemy pawns (200), minor pieces (500), rooks (700) and queens (1,400) in
// turn, while eval + margin < limit. A class leaves the targets, and the floor becomes
// eval + margin, only when the side to move attacks one of its units; a class without an
// attacked unit changes nothing and the next class is still tried.
template <int Us>
inline void narrow_attacked_targets(int eval, int limit, u64* targets, int* floor) {
  constexpr int Them = Us ^ 1;
  const u64 attacked = current_state->attacks[Us];
  const u64 classes[4] = {board.piece_bitboards[piece_of(WHITE_PAWN, Them)], minor_pieces<Them>(),
                          board.piece_bitboards[piece_of(WHITE_ROOK, Them)],
                          board.piece_bitboards[piece_of(WHITE_QUEEN, Them)]};
  constexpr int MARGINS[4] = {200, 500, 700, 1400};
  for (int i = 0; i < 4; ++i) {
    if (eval + MARGINS[i] >= limit) return;
    if (classes[i] & attacked) {
      *targets &= ~classes[i];
      *floor = eval + MARGINS[i];
    }
  }
}

// The extension of a move found singular at `level` (1 or 2), by the extension of the move into
// the node: 2 and 3 from a node reached without extension, 1 and 2 after an extension of 1, 1
// after more.
inline int singular_extension_of(int level, int parent_extension) {
  return (parent_extension == 0 ? 1 : 0) + level - (level == 2 && parent_extension >= 2 ? 1 : 0);
}
