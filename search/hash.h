// The two transposition tables every search of an engine instance shares with all its processes.
//
// The main hash keeps, per position, a lower bound with the move that reached it and an upper
// bound, each with its own depth. The PV hash, of fixed size, keeps the exact score of
// principal-variation nodes with the result of their singular test, the effort spent on them
// and the fifty-move counter at the time. Both are addressed by the current record's key: the
// high 32 bits choose a bucket of four entries, the low 32 bits are the entry's lock.
//
// The memory behind both tables is mapped, sized and cleared by control/hash_memory.cpp, which
// sets hash_table, pv_hash_table, hash_entries and hash_mask. Processes read and write the
// entries with plain loads and stores and no lock, so every stored move is checked before it is
// played. Scores and depths are narrowed to their field widths with saturation.
#pragma once

#include <cstddef>

#include "board/types.h"

// HashEntry, 16 bytes, shared between processes (layout binding, little-endian):
//   0  u32 lock         low 32 bits of the position key
//   4  u16 date         hash_date of the last store or refreshing hit
//   6  u16 move         move that produced the lower bound (0 = none)
//   8  i16 lower        lower bound of the score
//  10  i16 upper        upper bound of the score
//  12  u16 reserved     written 0 when an entry is taken over, never read
//  14  u8  lower_depth  depth of lower in half plies, 0 = no lower bound
//  15  u8  upper_depth  depth of upper in half plies, 0 = no upper bound
struct HashEntry {
  u32 lock;
  u16 date;
  u16 move;
  i16 lower;
  i16 upper;
  u16 reserved;
  u8 lower_depth;
  u8 upper_depth;
};
static_assert(sizeof(HashEntry) == 16);
static_assert(offsetof(HashEntry, date) == 4);
static_assert(offsetof(HashEntry, move) == 6);
static_assert(offsetof(HashEntry, lower) == 8);
static_assert(offsetof(HashEntry, upper) == 10);
static_assert(offsetof(HashEntry, reserved) == 12);
static_assert(offsetof(HashEntry, lower_depth) == 14);
static_assert(offsetof(HashEntry, upper_depth) == 15);

// PvHashEntry, 24 bytes, shared between processes (layout binding, same in 32-bit builds):
//   0  u32 lock             low 32 bits of the position key
//   4  u16 date             as in HashEntry
//   6  u16 move             best move of the node (0 = none)
//   8  i16 score            exact score of the node
//  10  i16 singular_margin  bound every other move failed to reach in the singular test
//  12  u8  depth            depth of score in half plies
//  13  u8  singular_depth   depth of the singular test, 0 = none
//  14  u16 reserved         never written (stays 0 from the clearing), never read
//  16  i32 effort           accumulated search effort in units of 1,024 nodes
//  20  i32 fifty            fifty_counter at the last store that replaced the score
struct PvHashEntry {
  u32 lock;
  u16 date;
  u16 move;
  i16 score;
  i16 singular_margin;
  u8 depth;
  u8 singular_depth;
  u16 reserved;
  i32 effort;
  i32 fifty;
};
static_assert(sizeof(PvHashEntry) == 24);
static_assert(offsetof(PvHashEntry, date) == 4);
static_assert(offsetof(PvHashEntry, move) == 6);
static_assert(offsetof(PvHashEntry, score) == 8);
static_assert(offsetof(PvHashEntry, singular_margin) == 10);
static_assert(offsetof(PvHashEntry, depth) == 12);
static_assert(offsetof(PvHashEntry, singular_depth) == 13);
static_assert(offsetof(PvHashEntry, reserved) == 14);
static_assert(offsetof(PvHashEntry, effort) == 16);
static_assert(offsetof(PvHashEntry, fifty) == 20);

constexpr int HASH_BUCKET_SIZE = 4;
constexpr u64 DEFAULT_HASH_ENTRIES = 1048576;  // 16 MB
constexpr u64 PV_HASH_ENTRIES = 1048576;
constexpr u64 PV_HASH_MASK = 0xffffc;
constexpr std::size_t PV_HASH_BYTES = PV_HASH_ENTRIES * sizeof(PvHashEntry);
static_assert(PV_HASH_BYTES == 25165824);

// Set by the hash-memory code (control/hash_memory.cpp): the views of "MORV_HASH_%d" and
// "MORV_PV_HASH_%d", the entry count of the main hash (a power of two) and its bucket mask
// (hash_entries - 4).
extern HashEntry* hash_table;
extern PvHashEntry* pv_hash_table;
extern u64 hash_entries;
extern u64 hash_mask;

// The current generation, per process. Every store writes it; refreshing hits write it too.
extern u16 hash_date;

// Read-back of the principal variation, per process: up to 64 moves and the terminating 0.
constexpr int PV_ARRAY_SIZE = 65;
extern Move pv_array[PV_ARRAY_SIZE];
extern i32 pv_length;
extern i32 pv_capacity;

// Narrowing to the field widths, saturating instead of wrapping: a bound below -32768 must not
// come back as a mate score for the other side.
constexpr i16 saturate_score(int score) {
  return i16(score < -32768 ? -32768 : score > 32767 ? 32767 : score);
}
constexpr u8 saturate_depth(int depth) { return u8(depth < 0 ? 0 : depth > 255 ? 255 : depth); }

inline HashEntry* hash_bucket(u64 key) { return hash_table + ((key >> 32) & hash_mask); }
inline PvHashEntry* pv_hash_bucket(u64 key) { return pv_hash_table + ((key >> 32) & PV_HASH_MASK); }

// Lookup rule of every probe and store: the first entry of the bucket whose lock is the key's
// low half is the position's entry; nullptr when the bucket holds none.
inline HashEntry* hash_find(u64 key) {
  HashEntry* bucket = hash_bucket(key);
  const u32 lock = u32(key);
  for (int i = 0; i < HASH_BUCKET_SIZE; ++i)
    if (bucket[i].lock == lock) return &bucket[i];
  return nullptr;
}
inline PvHashEntry* pv_hash_find(u64 key) {
  PvHashEntry* bucket = pv_hash_bucket(key);
  const u32 lock = u32(key);
  for (int i = 0; i < HASH_BUCKET_SIZE; ++i)
    if (bucket[i].lock == lock) return &bucket[i];
  return nullptr;
}

// The stores, all on the position of the current record.
void hash_store_upper(int score, int depth);
void hash_store_lower(u32 move, int score, int depth);
void pv_hash_store(u32 move, int score, int depth, int singular_margin, int singular_depth,
                   int effort);

// 1 when the main hash decides a zero-window node with this bound at this depth: *score gets
// the bound, and for a decisive lower bound *move gets its move (possibly 0). Else 0, and
// neither result is written. Refreshes the date of the entry it finds.
int hash_probe_bound(int bound, int depth, u32* move, int* score);

// A search that finds its position in the PV hash first refreshes the entry and copies its
// exact score into the main hash as both bounds at its depth.
void copy_pv_hit_to_hash(PvHashEntry* entry);

// Appends the stored continuation of the current position to pv_array (pv_length moves are
// already there) and always leaves a 0 after the last move. Makes and unmakes the moves it
// reads, so the board and the current record are as before when it returns.
void extract_pv_from_hash();

// Zeroes both tables (a new game with clearing, main process).
void clear_hash_tables();
// Sets the date of every entry of both tables to 1 (the set-up's wrap of hash_date).
void rewind_hash_dates();
