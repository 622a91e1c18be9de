// Main hash and PV hash: stores with their merge and replacement rules, the bound probe of the
// split loop, and the read-back of the principal variation for the output lines.
#include "search/hash.h"

#include <cstring>

#include "board/build_config.h"
#include "board/make_move.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "search/move_tests.h"

HashEntry* hash_table = nullptr;
PvHashEntry* pv_hash_table = nullptr;
u64 hash_entries = DEFAULT_HASH_ENTRIES;
u64 hash_mask = DEFAULT_HASH_ENTRIES - HASH_BUCKET_SIZE;
u16 hash_date = 0;

Move pv_array[PV_ARRAY_SIZE];
i32 pv_length = 0;
i32 pv_capacity = 64;

namespace {

// The entry a store takes over when its position is not in the bucket: the smallest
// depth + 8 * date, the first of equal values. An entry unused for a generation thus counts
// like one eight half plies shallower.
HashEntry* replacement_entry(HashEntry* bucket) {
  HashEntry* chosen = bucket;
  int best = 1 << 30;
  for (int i = 0; i < HASH_BUCKET_SIZE; ++i) {
    HashEntry& e = bucket[i];
    const int depth = e.lower_depth > e.upper_depth ? e.lower_depth : e.upper_depth;
    const int value = depth + 8 * int(e.date);
    if (value < best) {
      best = value;
      chosen = &e;
    }
  }
  return chosen;
}

PvHashEntry* pv_replacement_entry(PvHashEntry* bucket) {
  PvHashEntry* chosen = bucket;
  int best = 1 << 30;
  for (int i = 0; i < HASH_BUCKET_SIZE; ++i) {
    const int value = bucket[i].depth + 8 * int(bucket[i].date);
    if (value < best) {
      best = value;
      chosen = &bucket[i];
    }
  }
  return chosen;
}

// A store of a position not in the bucket: the replacement entry becomes the position's, with
// the one bound given and the other empty.
inline void take_over_entry(u64 key, u32 move, i16 lower, u8 lower_depth, i16 upper,
                            u8 upper_depth) {
  HashEntry* e = replacement_entry(hash_bucket(key));
  e->lock = u32(key);
  e->date = hash_date;
  e->move = u16(move);
  e->lower = lower;
  e->lower_depth = lower_depth;
  e->upper = upper;
  e->upper_depth = upper_depth;
  e->reserved = 0;
}

}  // namespace

void hash_store_upper(int score_in, int depth_in) {
  const u64 key = current_state->key;
  const i16 score = saturate_score(score_in);
  const u8 depth = saturate_depth(depth_in);
  HashEntry* e = hash_find(key);
  if (e == nullptr) {
    take_over_entry(key, 0, 0, 0, score, depth);
    return;
  }
  e->date = hash_date;
  if (depth < e->upper_depth || (depth == e->upper_depth && score >= e->upper)) return;
  // The new upper bound lies below the stored lower bound: the deeper one wins.
  if (e->lower > score) {
    if (e->lower_depth >= depth) return;
    e->lower = score;
  }
  e->upper = score;
  e->upper_depth = depth;
}

void hash_store_lower(u32 move, int score_in, int depth_in) {
  const u64 key = current_state->key;
  const i16 score = saturate_score(score_in);
  const u8 depth = saturate_depth(depth_in);
  HashEntry* e = hash_find(key);
  if (e == nullptr) {
    take_over_entry(key, move, score, depth, 0, 0);
    return;
  }
  e->date = hash_date;
  if (depth > e->lower_depth || (depth == e->lower_depth && score > e->lower)) {
    if (move != 0) e->move = u16(move);
    // The new lower bound lies above the stored upper bound: the deeper one wins.
    if (e->upper < score) {
      if (e->upper_depth >= depth) return;
      e->upper = score;
    }
    e->lower = score;
    e->lower_depth = depth;
    return;
  }
  // A losing store still fills in a missing move.
  if (e->move == 0) e->move = u16(move);
}

void pv_hash_store(u32 move, int score_in, int depth_in, int singular_margin, int singular_depth,
                   int effort) {
  const u64 key = current_state->key;
  const i16 score = saturate_score(score_in);
  const u8 depth = saturate_depth(depth_in);
  PvHashEntry* e = pv_hash_find(key);
  if (e == nullptr) {
    e = pv_replacement_entry(pv_hash_bucket(key));
    e->lock = u32(key);
    e->date = hash_date;
    e->move = u16(move);
    e->score = score;
    e->depth = depth;
    e->singular_margin = saturate_score(singular_margin);
    e->singular_depth = saturate_depth(singular_depth);
    e->effort = effort;
    e->fifty = current_state->fifty_counter;
    return;
  }
  e->date = hash_date;
  e->effort = i32(u32(e->effort) + u32(effort));
  if (e->depth > depth) return;
  e->score = score;
  e->depth = depth;
  e->move = u16(move);
  e->fifty = current_state->fifty_counter;
  if (singular_depth != 0) {
    e->singular_margin = saturate_score(singular_margin);
    e->singular_depth = saturate_depth(singular_depth);
  }
}

int hash_probe_bound(int bound, int depth, u32* move, int* score) {
  HashEntry* e = hash_find(current_state->key);
  if (e == nullptr) return 0;
  e->date = hash_date;
  if (e->upper < bound && e->upper_depth >= depth) {
    *score = e->upper;
    return 1;
  }
  if (e->lower >= bound && e->lower_depth >= depth) {
    *move = e->move;
    *score = e->lower;
    return 1;
  }
  return 0;
}

void copy_pv_hit_to_hash(PvHashEntry* entry) {
  entry->date = hash_date;
  // Read the fields once: another process may be rewriting the entry.
  const u32 move = entry->move;
  const int score = entry->score;
  const int depth = entry->depth;
  hash_store_lower(move, score, depth);
  hash_store_upper(score, depth);
}

namespace {

// The best move candidate found so far by stored_pv_move.
struct StoredMove {
  Move move = 0;
  int depth = 0;
  bool have = false;
};

// One bucket's part of stored_pv_move: its entries with `lock`, the move's depth read from
// `depth_field`.
template <typename Entry>
void take_bucket_move(Entry* bucket, u32 lock, u8 Entry::*depth_field, StoredMove* best) {
  for (int i = 0; i < HASH_BUCKET_SIZE; ++i) {
    Entry& e = bucket[i];
    if (e.lock != lock) continue;
    if constexpr (kRevision29) e.date = hash_date;
    const Move m = e.move;
    const int d = e.*depth_field;
    if (m != 0 && (!best->have || d > best->depth)) *best = StoredMove{m, d, true};
    if constexpr (kRevision29) break;
  }
}

// The move the tables hold for the current position, 0 when none. The multi-process revision
// takes the deepest candidate of each bucket and writes no dates; the single-process revision
// takes the first matching entry of each bucket and refreshes it.
Move stored_pv_move(u64 key) {
  StoredMove best;
  take_bucket_move(hash_bucket(key), u32(key), &HashEntry::lower_depth, &best);
  take_bucket_move(pv_hash_bucket(key), u32(key), &PvHashEntry::depth, &best);
  return best.move;
}

// A repetition of the position just reached, within the reach of its fifty-move counter.
bool repeats_earlier_position() {
  const StateRecord* s = current_state;
  for (int i = 4; i <= s->fifty_counter && i <= key_history_index; i += 2)
    if (key_history[key_history_index - i] == s->key) return true;
  return false;
}

template <int Us>
void extract_pv() {
  constexpr int Them = Us ^ 1;
  const int limit = pv_capacity < 64 ? pv_capacity : 64;
  if (pv_length >= limit) {
    pv_array[pv_length < 64 ? pv_length : 64] = 0;
    return;
  }
  const Move move = stored_pv_move(current_state->key);
  evaluate_position();
  // A stored move is played only when it is legal here: a 32-bit lock collision or an entry read
  // half-rewritten by another process must neither corrupt the board nor put a move that ignores
  // a check into the line. The stack and the key history must also keep room for the move.
  const bool made = move != 0 && current_state - state_stack < STATE_STACK_SIZE - 1 &&
                    key_history_index < KEY_HISTORY_SIZE - 1 && make_move_if_legal<Us>(move);
  if (!made) {
    pv_array[pv_length] = 0;
    return;
  }
  pv_array[pv_length++] = move;
  if (repeats_earlier_position())
    pv_array[pv_length] = 0;  // the line ends after the move that repeats
  else
    extract_pv<Them>();
  unmake_move<Us>(move);
}

}  // namespace

void extract_pv_from_hash() {
  if (pv_length < 0) pv_length = 0;
  if (current_state->side_to_move == WHITE)
    extract_pv<WHITE>();
  else
    extract_pv<BLACK>();
}

void clear_hash_tables() {
  if (hash_table != nullptr) std::memset(hash_table, 0, hash_entries * sizeof(HashEntry));
  if (pv_hash_table != nullptr) std::memset(pv_hash_table, 0, PV_HASH_BYTES);
}

void rewind_hash_dates() {
  if (hash_table != nullptr)
    for (u64 i = 0; i < hash_entries; ++i) hash_table[i].date = 1;
  if (pv_hash_table != nullptr)
    for (u64 i = 0; i < PV_HASH_ENTRIES; ++i) pv_hash_table[i].date = 1;
}
