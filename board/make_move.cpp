/*
 * Plays and takes back moves on the global board, with one StateRecord per ply stacked in
 * consecutive memory. Making a move edits the squares and piece sets in place, derives keys,
 * material and piece-square score from the parent record by differences, and writes them to the
 * record after it. Taking a move back restores the board from the move code and the captured piece
 * in the top record, then steps down to the parent, which was never altered. Calls must therefore
 * nest strictly: each unmake gets the latest move still in play, with the same Us. Null moves
 * leave the board alone and touch only the records, the key history and the node count.
 */
#include "board/make_move.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "board/bitops.h"
#include "board/tables.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/weights.h"
#include "search/hash.h"

namespace {

// A hint only: the address is formed as an integer, so a table that is not mapped yet (a null
// view) is never used for pointer arithmetic.
inline void prefetch_address(std::uintptr_t address) {
  // The arguments ask for a read with no need to keep the line cached afterwards. A prefetch of an
  // invalid address does not fault.
  __builtin_prefetch(reinterpret_cast<const void*>(address), 0, 0);
}

// The upper 32 key bits under hash_mask pick the entry. The byte offset is scaled by hand because
// the address is an integer.
inline void prefetch_hash_bucket(u64 key) {
  prefetch_address(reinterpret_cast<std::uintptr_t>(hash_table) +
                   std::uintptr_t((key >> 32) & hash_mask) * sizeof(HashEntry));
}

inline void prefetch_pawn_entry(u64 pawn_key) {
  prefetch_address(std::uintptr_t(pawn_hash_slot(pawn_key)));
}

// The index must not carry MATERIAL_OVERFLOW, so the caller tests for it first.
inline void prefetch_material_entry(i32 index) {
  prefetch_address(reinterpret_cast<std::uintptr_t>(MATERIAL_TABLE) +
                   std::uintptr_t(index) * sizeof(MaterialEntry));
}

// The castling rook's squares, by the king's to-square.
struct RookMove {
  int from, to;
};
// Call it for castling moves only: any to-square other than 6, 2 or 62 gets Black's long-side
// rook.
constexpr RookMove castling_rook(int king_to) {
  switch (king_to) {
    case 6:
      return {7, 5};  // g1: h1-f1
    case 2:
      return {0, 3};  // c1: a1-d1
    case 62:
      return {63, 61};  // g8: h8-f8
    default:
      return {56, 59};  // c8: a8-d8
  }
}

}  // namespace

// a1 and h1 clear White O-O-O and O-O, e1 both; a8, h8 and e8 the same for Black.
const u8 CASTLE_MASK[64] = {
    0xfb, 0xff, 0xff, 0xff, 0xfa, 0xff, 0xff, 0xfe,  // rank 1
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // rank 2
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // rank 3
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // rank 4
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // rank 5
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // rank 6
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // rank 7
    0xf7, 0xff, 0xff, 0xff, 0xf5, 0xff, 0xff, 0xfd,  // rank 8
};

// Us must be the side to move, and the stack must have room for one more record.
template <int Us>
void make_move(u32 move) {
  constexpr int Them = Us ^ 1;
  constexpr int OUR_PAWN = piece_of(WHITE_PAWN, Us);
  constexpr int THEIR_PAWN = piece_of(WHITE_PAWN, Them);
  constexpr int OUR_ROOK = piece_of(WHITE_ROOK, Us);
  constexpr int OUR_KING = piece_of(WHITE_KING, Us);

  StateRecord* const parent = current_state;
  StateRecord* const next = parent + 1;
  u64* const sets = board.piece_bitboards;
  u8* const squares = board.squares;
  const auto& Z = ZOBRIST_PIECE;
  const auto& PSQ = PIECE_SQUARE;

  const int from = move_from(move), to = move_to(move);
  const int piece = squares[from];
  const int victim = squares[to];
  const u64 to_bit = square_bit(to);
  int ep_square = 0;

  // The move itself on the board.
  squares[from] = EMPTY;
  squares[to] = u8(piece);
  const u64 from_to = square_bit(from) | to_bit;
  // One XOR clears the from bit and sets the to bit, which works because the mover's own sets
  // never hold the to-square beforehand.
  sets[piece] ^= from_to;
  sets[Us] ^= from_to;
  if (victim) {
    sets[victim] ^= to_bit;
    sets[Them] ^= to_bit;
  }

  // Both squares are masked, so a rook taken at home loses its right too. Rook h1 takes h8 with
  // all rights: 15 & 0xfe & 0xfd = 12, leaving the two long-side rights.
  const int castling = parent->castling & CASTLE_MASK[from] & CASTLE_MASK[to];
  PackedScore pst = PackedScore(parent->pst_score) + PSQ[piece][to] - PSQ[piece][from];
  // With unchanged rights the two castling terms cancel.
  u64 key = parent->key ^ Z[piece][from] ^ Z[piece][to] ^ ZOBRIST_CASTLE[parent->castling] ^
            ZOBRIST_CASTLE[castling];
  u64 pawn_key = parent->pawn_key ^ ZOBRIST_CASTLE[parent->castling] ^ ZOBRIST_CASTLE[castling];
  // Steers only the pawn-entry prefetch below; the pawn key is stored in either case.
  bool pawn_structure_changed = false;
  if (piece == OUR_PAWN || piece == OUR_KING) {
    pawn_key ^= Z[piece][from] ^ Z[piece][to];
    pawn_structure_changed = true;
  }
  i32 material = parent->material_index;
  int fifty;

  if (victim) {
    pst -= PSQ[victim][to];
    key ^= Z[victim][to];
    if (victim == THEIR_PAWN) {
      pawn_key ^= Z[victim][to];
      pawn_structure_changed = true;
    }
    // The victim has already left the piece sets here, while a promotion adds its piece further
    // down and makes its own overflow test.
    material -= MATERIAL_CODE[victim];
    // Taking a piece may bring the material back into the table's ranges.
    if ((material & MATERIAL_OVERFLOW) && victim >= WHITE_KNIGHT && victim < WHITE_KING &&
        !material_overflows())
      material &= ~MATERIAL_OVERFLOW;
    fifty = 0;
  } else {
    // Stops at 255 because the record stores the count in a u8, where 256 would wrap to 0.
    fifty = parent->fifty_counter < 255 ? parent->fifty_counter + 1 : 255;
  }

  if (piece == OUR_PAWN) {
    fifty = 0;
    if (move_kind(move) == move_kind(MOVE_EN_PASSANT)) {
      // Flipping bit 3 gives the square of the pawn being passed, for either side: 44 (e6) becomes
      // 36 (e5), and 20 (e3) becomes 28 (e4).
      const int taken = to ^ 8;
      squares[taken] = EMPTY;
      sets[THEIR_PAWN] ^= square_bit(taken);
      sets[Them] ^= square_bit(taken);
      key ^= Z[THEIR_PAWN][taken];
      pawn_key ^= Z[THEIR_PAWN][taken];
      pst -= PSQ[THEIR_PAWN][taken];
      material -= MATERIAL_CODE[THEIR_PAWN];
      pawn_structure_changed = true;
    } else if (is_promotion(move)) {
      // A promotion's move kind serves as White's code for the new piece; adding Us gives the
      // mover's code.
      const int promoted = move_kind(move) + Us;
      squares[to] = u8(promoted);
      material += MATERIAL_CODE[promoted] - MATERIAL_CODE[OUR_PAWN];
      // A third knight, rook or queen, or a second bishop of one square colour, leaves the
      // table's ranges.
      const bool is_bishop =
          (promoted & 0xfe) == WHITE_LIGHT_BISHOP || (promoted & 0xfe) == WHITE_DARK_BISHOP;
      // Must run before the new piece enters its set: two knights already there mean this one is
      // the third.
      if (is_bishop ? sets[promoted] != 0 : more_than_one(sets[promoted]))
        material |= MATERIAL_OVERFLOW;
      // sets[Us] needs no change, since the to-square is already ours.
      sets[OUR_PAWN] ^= to_bit;
      sets[promoted] ^= to_bit;
      pst += PSQ[promoted][to] - PSQ[OUR_PAWN][to];
      key ^= Z[promoted][to] ^ Z[OUR_PAWN][to];
      // Cancels the pawn term added for the to-square above, so only the pawn's removal from its
      // from-square remains.
      pawn_key ^= Z[OUR_PAWN][to];
    } else if ((from ^ to) == 16) {
      // For e2-e4, 12 ^ 28 = 16 and the passed square is (12 + 28) / 2 = 20, e3.
      const int passed = (from + to) / 2;
      // The squares our pawn would attack from the passed square are those from which an enemy
      // pawn can capture onto it. Without such a pawn the en-passant square stays 0, so the key
      // matches the same position reached without a double push.
      if (PAWN_ATTACKS[Us][passed] & sets[THEIR_PAWN]) {
        ep_square = passed;
        key ^= ZOBRIST_EP[passed & 7];
      }
    }
  } else if (move_kind(move) == move_kind(MOVE_CASTLING)) {
    fifty = 0;
    const RookMove rook = castling_rook(to);
    const u64 rook_bits = square_bit(rook.from) | square_bit(rook.to);
    squares[rook.from] = EMPTY;
    squares[rook.to] = u8(OUR_ROOK);
    sets[OUR_ROOK] ^= rook_bits;
    sets[Us] ^= rook_bits;
    pst += PSQ[OUR_ROOK][rook.to] - PSQ[OUR_ROOK][rook.from];
    key ^= Z[OUR_ROOK][rook.to] ^ Z[OUR_ROOK][rook.from];
  }

  // The parent's en-passant right lasts one ply, so its file term comes out whatever the move was.
  if (parent->ep_square) key ^= ZOBRIST_EP[parent->ep_square & 7];
  key ^= ZOBRIST_SIDE;

  // Issued before the record is filled, so the memory fetches overlap with the remaining work.
  prefetch_hash_bucket(key);
  if (pawn_structure_changed) prefetch_pawn_entry(pawn_key);
  if (victim && !(material & MATERIAL_OVERFLOW)) prefetch_material_entry(material);

  // Fields not written here, such as eval and the attack maps, still hold what this slot had
  // before and do not describe the new position until they are filled.
  next->key = key;
  next->pawn_key = pawn_key;
  next->side_to_move = u8(Them);
  next->captured = u8(victim);
  next->castling = u8(castling);
  next->fifty_counter = u8(fifty);
  next->ep_square = u8(ep_square);
  next->pick_flags = 0;
  // For a promotion this is the pawn, not the new piece.
  next->moved_piece = u8(piece);
  next->last_move = u16(move);
  next->material_index = material;
  next->pst_score = pst.value;

  ++key_history_index;
  current_state = next;
  ++nodes;
  key_history[key_history_index] = key;
}

// Us is the side that made the move, not the side to move in the current record.
template <int Us>
void unmake_move(u32 move) {
  constexpr int Them = Us ^ 1;
  constexpr int OUR_PAWN = piece_of(WHITE_PAWN, Us);
  constexpr int THEIR_PAWN = piece_of(WHITE_PAWN, Them);
  constexpr int OUR_ROOK = piece_of(WHITE_ROOK, Us);

  const StateRecord* const record = current_state;
  u64* const sets = board.piece_bitboards;
  u8* const squares = board.squares;
  const int from = move_from(move), to = move_to(move);
  const u64 from_bit = square_bit(from), to_bit = square_bit(to);

  int piece;
  if (is_promotion(move)) {
    // The promoted piece is read from the board, so its set is cleared before the pawn is put
    // back.
    sets[squares[to]] &= ~to_bit;
    piece = OUR_PAWN;
  } else {
    piece = squares[to];
  }
  squares[from] = u8(piece);
  // OR and AND-NOT instead of XOR: after a promotion the pawn set does not hold the to-square, and
  // an XOR would set it.
  sets[piece] = (sets[piece] | from_bit) & ~to_bit;
  sets[Us] = (sets[Us] | from_bit) & ~to_bit;

  // Read before current_state steps back, since the record made by this move holds it. It is 0 for
  // en passant, which is why that case is recognised by move kind below.
  const int captured = record->captured;
  squares[to] = u8(captured);
  if (captured) {
    sets[captured] |= to_bit;
    sets[Them] |= to_bit;
  } else if (move_kind(move) == move_kind(MOVE_CASTLING)) {
    const RookMove rook = castling_rook(to);
    const u64 rook_bits = square_bit(rook.from) | square_bit(rook.to);
    squares[rook.to] = EMPTY;
    squares[rook.from] = u8(OUR_ROOK);
    sets[OUR_ROOK] ^= rook_bits;
    sets[Us] ^= rook_bits;
  } else if (move_kind(move) == move_kind(MOVE_EN_PASSANT)) {
    const int taken = to ^ 8;
    squares[taken] = u8(THEIR_PAWN);
    sets[THEIR_PAWN] |= square_bit(taken);
    sets[Them] |= square_bit(taken);
  }

  // Keys, rights, counters and scores return with the parent record; nodes keeps counting.
  current_state = current_state - 1;
  --key_history_index;
}

void make_null_move() {
  StateRecord* const parent = current_state;
  StateRecord* const next = parent + 1;

  u64 key = parent->key ^ ZOBRIST_SIDE;
  prefetch_hash_bucket(key);
  if (parent->ep_square) key ^= ZOBRIST_EP[parent->ep_square & 7];

  next->key = key;
  next->pawn_key = parent->pawn_key;
  next->eval_key = 0;
  // The evaluation's outputs stay valid for the same squares: attacks through
  // threatened_pieces, with the reserved bytes between them.
  std::memcpy(&next->attacks, &parent->attacks,
              offsetof(StateRecord, capture_targets) - offsetof(StateRecord, attacks));
  std::memcpy(next->reserved120, parent->reserved120, sizeof next->reserved120);
  next->side_to_move = u8(parent->side_to_move ^ 1);
  next->captured = 0;
  next->castling = parent->castling;
  next->fifty_counter = 0;
  next->ep_square = 0;
  next->pick_flags = 0;
  // The score is negated because the turn passes to the other side.
  next->eval = i16(-parent->eval);
  next->last_move = 0;
  next->material_index = parent->material_index;
  next->pst_score = parent->pst_score;

  ++nodes;
  ++key_history_index;
  key_history[key_history_index] = key;
  current_state = next;
}

// No square or piece set changed, so stepping back is enough.
void unmake_null_move() {
  current_state = current_state - 1;
  --key_history_index;
}

// The template bodies live in this source file, so both colours are instantiated here for callers
// elsewhere to link against.
template void make_move<WHITE>(u32);
template void make_move<BLACK>(u32);
template void unmake_move<WHITE>(u32);
template void unmake_move<BLACK>(u32);
