// The learned move-ordering tables of this process and the arithmetic that updates them.
//
// history_table[mover code][to-square] holds, per quiet move kind, a weighted count of cut-offs
// in its high byte and of tries in its low byte; cuts * 256 / tries orders the quiet moves.
// The zero-window search rewards the cutting move and penalises the quiet moves tried before
// it; the quiet generator and score_quiet_moves read the ratio. Tries stay within 1..255 and
// cuts never exceed tries, so the ratio is always defined.
//
// counter_move_table[code on the previous move's to-square][that square] keeps the two newest
// moves that refuted that previous move (slot 0 newest); the searches copy an entry into the
// record's counter_moves before they start the picker.
//
// gain_table[mover code][from * 64 + to] is the learned change of static score of a quiet
// move; evaluate_position writes it, the quiescence search, the quiet-move pruning and
// generate_gain_quiets read it.
//
// All three are reset by a new game (reset_ordering_tables) and carry over between searches;
// the killers live in each ply's record.
#pragma once

#include "board/position.h"
#include "board/types.h"
#include "control/position_command.h"

extern u16 history_table[16][64];
extern u16 counter_move_table[16][64][2];
extern i16 gain_table[16][4096];

// Exchange values by piece code (both bishop codes alike, kings above any exchange).
inline constexpr i32 PIECE_VALUES[16] = {0,   0,   90,  90,  325, 325, 325,   325,
                                         325, 325, 510, 510, 975, 975, 30000, 30000};

// History to 1 (no cut-off, one try), counter moves and gains to 0.
void reset_ordering_tables();

// Ordering value of a history entry, 0..256. An entry of 0 tries cannot occur; it is read as
// one try so that the division stays defined even on tables never reset.
inline int history_ratio(u16 entry) {
  const int tries = entry & 0xff;
  return (entry & 0xff00) / (tries + (tries == 0));
}

// Weight of one update at a node of `depth` half plies: (depth / 2)^2, at most 64.
inline int history_increment(int depth) {
  const int half = depth / 2;
  return half * half < 64 ? half * half : 64;
}

// The cutting move: one more weighted cut-off and try; both counts are halved first when the
// tries would pass 255.
inline void history_reward(u16& entry, int depth) {
  const int inc = history_increment(depth);
  if ((entry & 0xff) >= 256 - inc) entry = u16((entry >> 1) & 0x7f7f);
  entry = u16(entry + ((inc << 8) | inc));
}

// A quiet move tried before the cutting one: one more weighted try.
inline void history_penalty(u16& entry, int depth) {
  const int inc = history_increment(depth);
  if ((entry & 0xff) >= 256 - inc) entry = u16((entry >> 1) & 0x7f7f);
  entry = u16(entry + inc);
}

// Newest refutation of the move that brought `piece` to `square`.
inline void update_counter_move(int piece, int square, Move m) {
  u16* slot = counter_move_table[piece & 15][square & 63];
  if (slot[0] != m) {
    slot[1] = slot[0];
    slot[0] = m;
  }
}

// The record's counter moves: the entry of the unit now standing on last_move's to-square.
// After a null move (last_move 0) that is the entry of whatever stands on a1.
inline void load_counter_moves(StateRecord* st) {
  const int to = move_to(st->last_move);
  const u16* slot = counter_move_table[board.squares[to] & 15][to];
  st->counter_moves[0] = slot[0];
  st->counter_moves[1] = slot[1];
}

inline void update_killers(StateRecord* st, Move m) {
  if (st->killers[0] != m) {
    st->killers[1] = st->killers[0];
    st->killers[0] = m;
  }
}

// The move the side to move made before the opponent's last move: the last_move of the record
// one ply above, or at the root the engine's own previous move of the "position" list.
inline u32 own_previous_move() {
  return current_state == state_stack ? previous_own_move : current_state[-1].last_move;
}

// Gives the quiet entries (empty target, no kind bits) of a 0-terminated evasion list their
// ordering keys: the killers 0xff and 0xfe, any other move its history ratio, ORed into bits 16
// and up. Other entries keep their generator scores.
void score_quiet_moves(MoveListEntry* list);
