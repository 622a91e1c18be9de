// The perft walker of tools/perft and the perft tests: it counts the leaves of the legal move
// tree with the engine's own machinery (evaluation for the attack maps, the generators, the
// legality filter, make and unmake). The generators make only queen promotions and checking
// knight promotions, so the walker expands every queen promotion into all four pieces and skips
// the generated knight promotions; the counts then compare with any standard perft.
#pragma once

#include "board/make_move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "search/move_tests.h"

constexpr int PERFT_MOVES_MAX = 256;  // more than the legal moves of any position (218)

// The legal moves of the current position in generation order, into out[0..PERFT_MOVES_MAX).
template <int Us>
int perft_legal_moves(Move* out) {
  constexpr int Them = Us ^ 1;
  evaluate_position();
  StateRecord* st = current_state;
  MoveListEntry* list = st->move_list;
  const int king = lsb(board.piece_bitboards[piece_of(WHITE_KING, Us)]);
  if (st->attacks[Them] & square_bit(king)) {
    st->capture_targets = ~u64(0);
    generate_evasions<Us>(list);
  } else {
    st->capture_targets = board.piece_bitboards[Them];
    generate_quiets<Us>(generate_captures<Us>(list));
  }
  int n = 0;
  for (; *list && n + 4 <= PERFT_MOVES_MAX; ++list) {
    const Move m = entry_move(*list);
    if ((m & 0xf000) == MOVE_PROMOTION_KNIGHT || !move_is_legal<Us>(m)) continue;
    if ((m & 0xf000) == MOVE_PROMOTION_QUEEN) {
      const Move plain = m & 0x0fff;
      out[n++] = m;
      out[n++] = plain | MOVE_PROMOTION_ROOK;
      out[n++] = plain | (is_dark_square(move_to(m)) ? MOVE_PROMOTION_DARK_BISHOP
                                                     : MOVE_PROMOTION_LIGHT_BISHOP);
      out[n++] = plain | MOVE_PROMOTION_KNIGHT;
    } else {
      out[n++] = m;
    }
  }
  return n;
}

template <int Us>
u64 perft(int depth) {
  if (depth <= 0) return 1;
  Move moves[PERFT_MOVES_MAX];
  const int n = perft_legal_moves<Us>(moves);
  if (depth == 1) return u64(n);
  u64 count = 0;
  for (int i = 0; i < n; ++i) {
    make_move<Us>(moves[i]);
    count += perft<Us ^ 1>(depth - 1);
    unmake_move<Us>(moves[i]);
  }
  return count;
}

inline int perft_legal_moves_any(Move* out) {
  return current_state->side_to_move == WHITE ? perft_legal_moves<WHITE>(out)
                                              : perft_legal_moves<BLACK>(out);
}

inline u64 perft_any(int depth) {
  return current_state->side_to_move == WHITE ? perft<WHITE>(depth) : perft<BLACK>(depth);
}

struct PerftDivideLine {
  Move move;
  u64 nodes;
};

// Per root move, the leaves below it at depth - 1; returns the number of root moves.
inline int perft_divide(int depth, PerftDivideLine* out) {
  Move moves[PERFT_MOVES_MAX];
  const int n = perft_legal_moves_any(moves);
  for (int i = 0; i < n; ++i) {
    make_move_any(moves[i]);
    out[i] = {moves[i], perft_any(depth - 1)};
    unmake_move_any(moves[i]);
  }
  return n;
}
