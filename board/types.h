// The data model every part of the engine works on: squares, piece codes, moves, list entries,
// packed scores, the board and the per-ply state record.
#pragma once

#include <cstddef>
#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

// Square: rank * 8 + file, a1 = 0, h1 = 7, a8 = 56, h8 = 63. A square is dark when
// file + rank is even (a1 is dark).
using Square = int;

constexpr int WHITE = 0;
constexpr int BLACK = 1;

constexpr int file_of(int sq) { return sq & 7; }
constexpr int rank_of(int sq) { return sq >> 3; }
constexpr bool is_dark_square(int sq) { return ((file_of(sq) + rank_of(sq)) & 1) == 0; }
constexpr u64 square_bit(int sq) { return u64(1) << sq; }

// PieceCode, one byte: even codes White, odd codes Black; 0 empty, 1 unused (index of the Black
// set in piece_bitboards). Bishops of the two square colours are distinct pieces everywhere.
enum PieceCode : u8 {
  EMPTY = 0,
  WHITE_PAWN = 2,
  BLACK_PAWN = 3,
  WHITE_KNIGHT = 4,
  BLACK_KNIGHT = 5,
  WHITE_LIGHT_BISHOP = 6,
  BLACK_LIGHT_BISHOP = 7,
  WHITE_DARK_BISHOP = 8,
  BLACK_DARK_BISHOP = 9,
  WHITE_ROOK = 10,
  BLACK_ROOK = 11,
  WHITE_QUEEN = 12,
  BLACK_QUEEN = 13,
  WHITE_KING = 14,
  BLACK_KING = 15,
};

constexpr int color_of(int code) { return code & 1; }
// The code of a piece kind for a side: kind is the White code.
constexpr int piece_of(int white_code, int side) { return white_code | side; }

// Move, 16 bits, 0 = no move:
//   bits 0-5   to-square
//   bits 6-11  from-square
//   bits 12-15 kind: 0 normal, 1 castling (king's two-square move), 2 en passant,
//              4/6/8/10/12 promotion to the White code of the new piece
using Move = u16;

constexpr Move MOVE_NONE = 0;
constexpr Move MOVE_CASTLING = 0x1000;
constexpr Move MOVE_EN_PASSANT = 0x2000;
constexpr Move MOVE_PROMOTION_KNIGHT = 0x4000;
constexpr Move MOVE_PROMOTION_LIGHT_BISHOP = 0x6000;
constexpr Move MOVE_PROMOTION_DARK_BISHOP = 0x8000;
constexpr Move MOVE_PROMOTION_ROOK = 0xa000;
constexpr Move MOVE_PROMOTION_QUEEN = 0xc000;

constexpr int move_to(u32 m) { return int(m & 63); }
constexpr int move_from(u32 m) { return int((m >> 6) & 63); }
constexpr int move_kind(u32 m) { return int((m >> 12) & 15); }
constexpr Move make_move_code(int from, int to, u32 flags = 0) {
  return Move(u32(to) | (u32(from) << 6) | flags);
}
constexpr bool is_promotion(u32 m) { return (m & 0xc000) != 0; }
constexpr bool is_ep_or_promotion(u32 m) { return (m & 0xe000) != 0; }

// MoveListEntry, 32 bits: (ordering score << 16) | Move. Lists end with an entry 0; the picker
// takes the largest entry as a signed 32-bit number.
using MoveListEntry = u32;

constexpr MoveListEntry make_entry(int score, Move m) { return (u32(score) << 16) | m; }
constexpr Move entry_move(MoveListEntry e) { return Move(e & 0xffff); }

// PackedScore, 32 bits: the endgame half in the upper 16 bits, the opening half in the lower
// 16, both signed, stored as (endgame << 16) + opening so the two halves add and subtract as one
// integer. A negative opening half borrows from the endgame half; endgame() undoes the borrow.
struct PackedScore {
  i32 value = 0;

  constexpr PackedScore() = default;
  constexpr explicit PackedScore(i32 raw) : value(raw) {}
  static constexpr PackedScore make(int opening, int endgame) {
    return PackedScore(i32(u32(endgame) << 16) + opening);
  }
  constexpr int opening() const { return i16(u16(u32(value) & 0xffff)); }
  constexpr int endgame() const { return (value >> 16) + ((value >> 15) & 1); }

  constexpr PackedScore operator+(PackedScore o) const {
    return PackedScore(i32(u32(value) + u32(o.value)));
  }
  constexpr PackedScore operator-(PackedScore o) const {
    return PackedScore(i32(u32(value) - u32(o.value)));
  }
  constexpr PackedScore operator-() const { return PackedScore(i32(0u - u32(value))); }
  constexpr PackedScore& operator+=(PackedScore o) { return *this = *this + o; }
  constexpr PackedScore& operator-=(PackedScore o) { return *this = *this - o; }
  constexpr PackedScore operator*(int k) const { return PackedScore(i32(u32(value) * u32(k))); }
  constexpr bool operator==(const PackedScore&) const = default;
  PackedScore operator*(PackedScore) const = delete;
};
static_assert(sizeof(PackedScore) == 4);

constexpr int STATE_STACK_SIZE = 128;
constexpr int MOVE_LIST_SIZE = 230;
constexpr int KEY_HISTORY_SIZE = 2048;
constexpr int MAX_PLY = 126;
constexpr int MATE_SCORE = 32760;
constexpr int MATE_THRESHOLD = 30000;

// Castling rights bits.
constexpr int CASTLE_WHITE_SHORT = 1;
constexpr int CASTLE_BLACK_SHORT = 2;
constexpr int CASTLE_WHITE_LONG = 4;
constexpr int CASTLE_BLACK_LONG = 8;

// Board: one block of 192 bytes, copied whole into position snapshots. piece_bitboards is indexed
// by PieceCode; entries 0 and 1 hold all White and all Black units.
struct Board {
  u64 piece_bitboards[16];
  u8 squares[64];
};
static_assert(sizeof(Board) == 192);
static_assert(offsetof(Board, squares) == 128);

// A position in move_list, kept as an index (not a pointer) so that a record copied into another
// process means the same thing there. It has the width of a pointer so the layout is unchanged.
using ListPosition = std::uintptr_t;

// StateRecord: the record of one ply; state_stack holds 128 of them, record 0 is the root.
// The layout is copied byte for byte between processes, so every offset is pinned below.
struct StateRecord {
  u64 key;                 // 0   position key: low 32 bits hash lock, high 32 bits bucket
  u64 pawn_key;            // 8   pawns, kings and castling rights
  u64 eval_key;            // 16  key for which the evaluation outputs below are valid
  u64 attacks[2];          // 24  squares attacked by White / Black
  u64 pawn_attacks[2];     // 40  squares attacked by White / Black pawns
  u64 passers;             // 56  passed pawns
  u64 slider_blockers[2];  // 64  lone blockers between a slider of that colour and the enemy king
  u8 reserved80[16];       // 80  always zero
  u64 threatened_pieces;   // 96
  u64 capture_targets;     // 104 squares the capture and evasion generators may go to
  u8 side_to_move;         // 112
  u8 captured;             // 113 piece taken by the move that led here (0 for en passant)
  u8 castling;             // 114
  u8 fifty_counter;        // 115
  u8 ep_square;            // 116 0 = none
  u8 pick_flags;           // 117
  u8 moved_piece;          // 118
  u8 pick_stage;           // 119
  u8 reserved120[2];       // 120
  i16 eval;                // 122 static evaluation, side to move's view
  u16 last_move;           // 124
  u16 hash_move;           // 126 used only by the single-process revision's move picker
  u16 killers[2];          // 128
  u16 counter_moves[2];    // 132
  u32 best_move;           // 136
  i32 material_index;      // 140
  i32 pst_score;           // 144 PackedScore sum of PIECE_SQUARE over all units
  i32 gain_threshold;      // 148
  ListPosition bad_captures_end;            // 152
  ListPosition list_cursor;                 // 160 (156 in 32-bit builds)
  MoveListEntry move_list[MOVE_LIST_SIZE];  // 168 (160 in 32-bit builds)
};

static_assert(offsetof(StateRecord, pawn_key) == 8);
static_assert(offsetof(StateRecord, eval_key) == 16);
static_assert(offsetof(StateRecord, attacks) == 24);
static_assert(offsetof(StateRecord, pawn_attacks) == 40);
static_assert(offsetof(StateRecord, passers) == 56);
static_assert(offsetof(StateRecord, slider_blockers) == 64);
static_assert(offsetof(StateRecord, threatened_pieces) == 96);
static_assert(offsetof(StateRecord, capture_targets) == 104);
static_assert(offsetof(StateRecord, side_to_move) == 112);
static_assert(offsetof(StateRecord, captured) == 113);
static_assert(offsetof(StateRecord, castling) == 114);
static_assert(offsetof(StateRecord, fifty_counter) == 115);
static_assert(offsetof(StateRecord, ep_square) == 116);
static_assert(offsetof(StateRecord, pick_flags) == 117);
static_assert(offsetof(StateRecord, moved_piece) == 118);
static_assert(offsetof(StateRecord, pick_stage) == 119);
static_assert(offsetof(StateRecord, eval) == 122);
static_assert(offsetof(StateRecord, last_move) == 124);
static_assert(offsetof(StateRecord, killers) == 128);
static_assert(offsetof(StateRecord, counter_moves) == 132);
static_assert(offsetof(StateRecord, best_move) == 136);
static_assert(offsetof(StateRecord, material_index) == 140);
static_assert(offsetof(StateRecord, pst_score) == 144);
static_assert(offsetof(StateRecord, gain_threshold) == 148);
static_assert(offsetof(StateRecord, bad_captures_end) == 152);
static_assert(offsetof(StateRecord, list_cursor) == (sizeof(void*) == 8 ? 160 : 156));
static_assert(offsetof(StateRecord, move_list) == (sizeof(void*) == 8 ? 168 : 160));
static_assert(sizeof(StateRecord) == (sizeof(void*) == 8 ? 1088 : 1080));
