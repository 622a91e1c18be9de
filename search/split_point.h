// Split points: how the main process shares a node of its search with the child processes.
//
// Only the main process opens split points, at zero-window and PV nodes of depth 10 or more and
// only with two or more processes. Such a node searches its first move itself, lists every
// further move that survives its pruning (add_split_move), then publishes the list and works
// through it (search_split_point) while idle children take moves from it, search them on their
// own copy of the position and report the results into the entries. A result at or above beta
// ends the node; a child's cut-off reaches the owner through MSG_CUTOFF at its next node
// synchronisation and brings it back to the split point by a long jump.
//
// The saved points for those long jumps are private to each process: one per ply for the
// owner's split points, one for the move a child works on.
#pragma once

#include <csetjmp>

#include "board/position.h"
#include "board/types.h"
#include "control/process_state.h"
#include "platform/atomics.h"
#include "search/search.h"
#include "search/shared_block.h"

constexpr int SPLIT_MIN_DEPTH = 10;

extern std::jmp_buf child_abort_point;

// Sets `bits` in the message word of process `index` (ignored for an index out of range).
void send_message(int index, u32 bits);

// Takes the split point's lock, marking it with 1 + process_index. A child killed inside its few
// locked steps never gives its lock back: the main process, after spinning a while, takes over a
// lock whose marked holder has died, so that neither a search nor a restart waits for ever.
void lock_split_point(SplitPoint* sp);

void clear_split_point(SplitPoint* sp);
// Copies the position of the current record (board, the last keys, the killers below it, the
// hash date) into the snapshot.
void save_position_snapshot(PositionSnapshot* snapshot);
// Puts the snapshot's position on the board with its record at `ply`, which becomes current.
// The main process keeps its own key history (it is intact below the ply) and restores only the
// index; a child takes the snapshot's keys and hash date.
void load_position_snapshot(const PositionSnapshot* snapshot, int ply);
// Ends a split point of this process: children still working on one of its moves get MSG_STOP.
// held = 1 when the caller holds the split point's lock.
void release_split_point(SplitPoint* sp, int held);
// Releases every active split point of this process from `ply` down.
void release_split_points_from(int ply);

// The message handler of every process and, in a child called with working = 0, its work loop
// (it returns after one move searched or abandoned). May long-jump: to a split point of the main
// process after a child's cut-off, or to child_abort_point after MSG_STOP.
void poll_messages_and_work(int working);

// Node synchronisation (the first step of the zero-window and excluding searches): every 16
// nodes, the new ones go into the shared total and the messages are handled.
inline void synchronize_nodes() {
  if (nodes >= nodes_synced + NODE_SYNC_INTERVAL) {
    atomic_add(&shared_block->total_nodes, nodes - nodes_synced);
    nodes_synced = nodes;
    poll_messages_and_work(1);
  }
}

// True when a node of this depth becomes a split candidate in this process.
inline bool is_split_candidate(int depth) {
  return depth >= SPLIT_MIN_DEPTH && process_count > 1 && process_index == 0;
}

// Before the move loop of a split candidate: the split point of the current ply, inactive and
// cleared, with the node's window. pv = 1 for search_pv (best_score = alpha, singular 0), 0 for
// search_scout (best_score = beta - 1, singular = the level of the hash move's test). A PV node
// raises sp->best_score itself when its first move beats alpha.
SplitPoint* open_split_point(int pv, int best_score, int beta, int depth, int singular);

// Lists a move for later instead of searching it now. False (nothing listed) when the list is
// full; the caller then searches the move itself.
bool add_split_move(SplitPoint* sp, u32 move, int reduced_depth, int full_depth, int stage,
                    int extension);

// How the work on a published split point ended.
enum SplitEnd {
  SPLIT_EXHAUSTED,   // every move searched, none reached beta: score / move are the split
                     // point's best score and best move (scout: beta - 1, move 0)
  SPLIT_CUTOFF,      // a move reached beta: the node's cut-off with that move and score (beta
                     // itself when a child's cut-off brought the owner back by a long jump)
  SPLIT_HASH_BOUND,  // scout: the main hash decided the node; return score, store nothing
};
struct SplitOutcome {
  SplitEnd end;
  u32 move;
  int score;
};

// After the picker is exhausted: publishes the split point of the current ply and works through
// its list with the children (also with an empty list). The split point is released on return.
// Us is the side to move at the node.
template <int Us>
SplitOutcome search_split_point(SplitPoint* sp);

// Moves of a published split point that failed with a stored result after the quiet stage
// (stage 7), other than `cut_move`: the history penalties of a cut-off. Returns their count.
int split_point_quiet_failures(const SplitPoint* sp, u32 cut_move, u16* out, int max_count);
