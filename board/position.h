// The position of this process: the board, the stack of per-ply state records with a pointer
// to the current one, the key history used by the repetition rule, and the node counter; and
// the operations that put a position on the board from FEN text.
//
// Record 0 of state_stack is the root (the game position after the "position" command);
// make_move fills record p + 1 from record p. key_history runs parallel to the plies: entry
// key_history_index is the current position's key.
#pragma once

#include <cstddef>

#include "board/types.h"

extern Board board;
extern StateRecord state_stack[STATE_STACK_SIZE];
extern StateRecord* current_state;
extern u64 key_history[KEY_HISTORY_SIZE];
extern i32 key_history_index;
extern u64 nodes;  // +1 per make_move and make_null_move

// Mixed-radix weights of the material index by piece code (kings and code 0 weigh 0):
// queens 0..2, rooks 0..2, light and dark bishops 0..1, knights 0..2, pawns 0..8 per side.
constexpr i32 MATERIAL_CODE[16] = {0,   0,   11664, 104976, 1296, 3888, 81, 162,
                                   324, 648, 9,     27,     1,    3,    0,  0};
// Set in material_index while some side has material outside the table's ranges (three
// knights, rooks or queens, or two bishops of one square colour).
constexpr i32 MATERIAL_OVERFLOW = 0x40000000;
constexpr i32 MATERIAL_INDEX_START = 944779;

// The position a FEN text describes, checked and ready to be put on the board.
struct FenSetup {
  u8 squares[64];
  u8 side_to_move;
  u8 castling;
  u8 ep_square;
};

// Reads a FEN text (its first four fields; the move counters are ignored) into *out. Reads at
// most max_length bytes and never past a terminating zero. Refuses, with a short reason in
// *reason (when given), text that is not a well-formed placement and side, and any position
// that cannot be searched safely: not exactly one king per side, more than 8 pawns or 16 units
// of a side, more promoted pieces than missing pawns, a pawn on the first or last rank, the
// side not to move in check, or the side to move in check from more than two units. Castling
// rights whose king or rook is not on its home square are dropped; an en-passant square is
// kept only when a pawn of the side to move can capture there. Needs init_tables.
bool parse_fen(const char* text, FenSetup* out, const char** reason = nullptr,
               std::size_t max_length = std::size_t(-1));

// Replaces the board and record 0 with the setup and runs finish_position_setup.
void apply_fen_setup(const FenSetup& setup);

// parse_fen, then apply_fen_setup. On refusal returns false and leaves the position unchanged.
bool set_position_fen(const char* text, const char** reason = nullptr);

// Derives, from the squares and record 0's side, castling rights and en-passant square: the
// piece sets, both keys, the material index with its overflow bit and the piece-square sum;
// advances hash_date; makes the key history one entry long.
void finish_position_setup();

// Overflow test from the piece sets: some side has more than two knights, rooks or queens, or
// more than one bishop of a square colour.
bool material_overflows();

// The current position repeats one 4, 6, 8 ... plies back, within the fifty-move counter.
inline bool is_repetition() {
  const StateRecord* st = current_state;
  const int limit = st->fifty_counter < key_history_index ? st->fifty_counter : key_history_index;
  for (int i = 4; i <= limit; i += 2)
    if (key_history[key_history_index - i] == st->key) return true;
  return false;
}

// The draw rule of the searches: fifty moves without progress, or a repetition.
inline bool is_draw_by_rule() { return current_state->fifty_counter >= 100 || is_repetition(); }
