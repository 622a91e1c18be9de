// The shared block "MORV_SHARED_%d": the one mapping through which the processes of an engine
// instance share their search. Its header sums the node counts and carries the sizes the main
// process chose; one ProcessSlot per process index holds that process's busy flag, its message
// bits and its split points, indexed by ply. Only the main process (index 0) ever publishes split
// points; children take moves from them, search them on a copy of the position (the snapshot) and
// report their results into the entry.
//
// Every process of one build maps the same bytes, so the layout is fixed to the byte and pinned by
// static_asserts for both word sizes. The bytes reserved for jump buffers stay unused: each process
// keeps its saved points for long jumps in its own private memory (a return context in shared
// memory would let any writer of the block redirect the owner, and i386's jmp_buf would not fit).
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"

constexpr int MAX_PROCESSES = 16;
constexpr int SPLIT_POINTS_PER_PROCESS = 128;
constexpr int SPLIT_MOVES_PER_POINT = 256;
// Split points of plies below this are offered to children, checked for cut-offs and released by
// release_split_points_from (word 0 of split_mask); deeper ones stay with their owner.
constexpr int SHARED_SPLIT_PLIES = 64;

// Message bits of ProcessSlot::messages. The sender sets one with a locked OR, the receiver takes
// it with a locked bit-test-and-reset. Bit value 1 and bits above 0x10 are never set.
constexpr u32 MSG_STOP = 2;          // stop the split-point move you took
constexpr u32 MSG_CUTOFF = 4;        // a child's result reached beta at one of your split points
constexpr u32 MSG_TERMINATE = 8;     // exit now
constexpr u32 MSG_NEW_SPLIT = 0x10;  // a split point was published or is being worked on

// Flags of SplitMove::flags.
constexpr u8 SPLIT_MOVE_TAKEN = 2;
constexpr u8 SPLIT_MOVE_RESULT = 4;

// SplitMove, 12 bytes: one listed move of a split point.
//   0  i32 result        valid when SPLIT_MOVE_RESULT is set
//   4  u16 move
//   6  u8  reduced_depth depth of the first, possibly reduced search
//   7  u8  full_depth    depth - 2 + extension
//   8  u8  stage         the pick_stage at which the picker handed the move out
//   9  u8  extension     half plies
//  10  u8  worker        process_index of the process that took the move
//  11  u8  flags         SPLIT_MOVE_TAKEN, SPLIT_MOVE_RESULT
struct SplitMove {
  i32 result;
  u16 move;
  u8 reduced_depth;
  u8 full_depth;
  u8 stage;
  u8 extension;
  u8 worker;
  u8 flags;
};
static_assert(sizeof(SplitMove) == 12);
static_assert(offsetof(SplitMove, move) == 4);
static_assert(offsetof(SplitMove, reduced_depth) == 6);
static_assert(offsetof(SplitMove, full_depth) == 7);
static_assert(offsetof(SplitMove, stage) == 8);
static_assert(offsetof(SplitMove, extension) == 9);
static_assert(offsetof(SplitMove, worker) == 10);
static_assert(offsetof(SplitMove, flags) == 11);

constexpr int SNAPSHOT_KEYS = 128;
constexpr int SNAPSHOT_KILLER_PLIES = 16;

// PositionSnapshot: what a process needs to search on from a node of another process.
//   0 / 0        StateRecord the node's record
//   1088 / 1080  Board
//   1280 / 1272  u64[128] the last key_count + 1 entries of key_history, oldest first, ending
//                with the node's key
//   2304 / 2296  u16[16][2] killers of the 16 plies below the node (fewer near ply 126)
//   2368 / 2360  i32 key_count = min(key_history_index, 127)
//   2372 / 2364  i32 hash_date
struct PositionSnapshot {
  StateRecord record;
  Board board;
  u64 keys[SNAPSHOT_KEYS];
  u16 killers[SNAPSHOT_KILLER_PLIES][2];
  i32 key_count;
  i32 hash_date;
};
static_assert(offsetof(PositionSnapshot, board) == (sizeof(void*) == 8 ? 1088 : 1080));
static_assert(offsetof(PositionSnapshot, keys) == (sizeof(void*) == 8 ? 1280 : 1272));
static_assert(offsetof(PositionSnapshot, killers) == (sizeof(void*) == 8 ? 2304 : 2296));
static_assert(offsetof(PositionSnapshot, key_count) == (sizeof(void*) == 8 ? 2368 : 2360));
static_assert(offsetof(PositionSnapshot, hash_date) == (sizeof(void*) == 8 ? 2372 : 2364));
static_assert(sizeof(PositionSnapshot) == (sizeof(void*) == 8 ? 2376 : 2368));

// Bytes the layout reserves for the owner's saved jump point (never used, see above).
constexpr std::size_t SPLIT_JUMP_BUFFER_BYTES = sizeof(void*) == 8 ? 256 : 64;

// SplitPoint: a node of the main process whose remaining moves are open to the children. The
// spin lock guards every other field; children read a few fields without it for a first look and
// check them again under it.
struct SplitPoint {
  i32 spin_lock;                           // 0 free, 1 held
  i32 active;                              // 1 while published
  i32 pv;                                  // 1 for a node of search_pv, 0 of search_scout
  i32 move_count;                          // SplitMove entries listed
  i32 current;                             // entry the owner is at in its first pass
  SplitMove moves[SPLIT_MOVES_PER_POINT];  // the entry after the last has move 0
  i32 depth;                               // node depth in half plies
  i32 best_score;                          // scout: beta - 1; PV: alpha, raised by results
  i32 beta;
  i32 singular;    // singular level (0, 1, 2) of the node's hash move (scout) or 0
  u32 child_mask;  // bit per process index that has taken a move here
  u32 reserved;    // never read
  u32 best_move;   // move of the best result reported
  u8 abort_point[SPLIT_JUMP_BUFFER_BYTES];  // reserved, unused
  PositionSnapshot snapshot;
#if UINTPTR_MAX > 0xffffffffu
  u8 padding[8];
#endif
};
static_assert(offsetof(SplitPoint, active) == 4);
static_assert(offsetof(SplitPoint, pv) == 8);
static_assert(offsetof(SplitPoint, move_count) == 12);
static_assert(offsetof(SplitPoint, current) == 16);
static_assert(offsetof(SplitPoint, moves) == 20);
static_assert(offsetof(SplitPoint, depth) == 3092);
static_assert(offsetof(SplitPoint, best_score) == 3096);
static_assert(offsetof(SplitPoint, beta) == 3100);
static_assert(offsetof(SplitPoint, singular) == 3104);
static_assert(offsetof(SplitPoint, child_mask) == 3108);
static_assert(offsetof(SplitPoint, reserved) == 3112);
static_assert(offsetof(SplitPoint, best_move) == 3116);
static_assert(offsetof(SplitPoint, abort_point) == 3120);
static_assert(offsetof(SplitPoint, snapshot) == (sizeof(void*) == 8 ? 3376 : 3184));
static_assert(sizeof(SplitPoint) == (sizeof(void*) == 8 ? 5760 : 5552));

// ProcessSlot: one per process index.
struct ProcessSlot {
  i32 busy;           // 1 while searching (main) or working on a taken move (child)
  u32 messages;       // MSG_* bits
  u64 split_mask[2];  // bit p of word p / 64: the split point of ply p is active
#if UINTPTR_MAX > 0xffffffffu
  u8 padding[8];
#endif
  SplitPoint split_points[SPLIT_POINTS_PER_PROCESS];
};
static_assert(offsetof(ProcessSlot, messages) == 4);
static_assert(offsetof(ProcessSlot, split_mask) == 8);
static_assert(offsetof(ProcessSlot, split_points) == (sizeof(void*) == 8 ? 32 : 24));
static_assert(sizeof(ProcessSlot) == (sizeof(void*) == 8 ? 737312 : 710680));

// SharedBlock: the whole mapping.
struct SharedBlock {
  u64 total_nodes;    // nodes of all processes, each adding its own with a locked add
  u64 hash_entries;   // main-hash size chosen by the main process
  i32 process_count;  // processes of the instance, written by the main process
  u8 padding[sizeof(void*) == 8 ? 12 : 4];
  ProcessSlot slots[MAX_PROCESSES];
};
static_assert(offsetof(SharedBlock, hash_entries) == 8);
static_assert(offsetof(SharedBlock, process_count) == 16);
static_assert(offsetof(SharedBlock, slots) == (sizeof(void*) == 8 ? 32 : 24));
static_assert(sizeof(SharedBlock) == (sizeof(void*) == 8 ? 11797024 : 11370904));
// The 64-bit words changed with locked operations must be 8-aligned even where the 32-bit ABI
// aligns u64 to 4 inside records (the mapping itself is page-aligned).
static_assert(offsetof(SharedBlock, slots) % 8 == 0 && sizeof(ProcessSlot) % 8 == 0);

// This process's view of the block (set by the process-group start-up, null before).
extern SharedBlock* shared_block;

inline ProcessSlot& process_slot(int index) { return shared_block->slots[index]; }
