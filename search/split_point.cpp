// The owner's side of the split points (main process) and the operations both sides share:
// clearing, snapshots, releases and messages.
#include "search/split_point.h"

#include <cstring>

#include "board/bitops.h"
#include "board/make_move.h"
#include "control/process_group.h"
#include "search/hash.h"

namespace {

// A process that has not joined a process group (a tool, a test) searches alone on a block of
// its own; the start-up of the group points shared_block at the mapping instead. Zero pages
// cost nothing until touched.
SharedBlock private_block;

// Saved points of the owner's split points, by ply: private memory, never the shared block.
std::jmp_buf split_abort_points[SPLIT_POINTS_PER_PROCESS];

// The main process's own key_history_index at each ply it saved a snapshot of.
i32 saved_key_index[SPLIT_POINTS_PER_PROCESS];

int split_point_ply(const SplitPoint* sp) {
  return int(sp - process_slot(process_index).split_points);
}

void clear_mask_bit(int ply) {
  atomic_and(&process_slot(process_index).split_mask[ply >> 6], ~(u64(1) << (ply & 63)));
}

SplitOutcome end_with_cutoff(SplitPoint* sp, u32 move, int score) {
  release_split_point(sp, 1);
  spin_lock_release(&sp->spin_lock);
  return {SPLIT_CUTOFF, move, score};
}

}  // namespace

SharedBlock* shared_block = &private_block;
std::jmp_buf child_abort_point;

void send_message(int index, u32 bits) {
  if (index >= 0 && index < MAX_PROCESSES) atomic_or(&process_slot(index).messages, bits);
}

void lock_split_point(SplitPoint* sp) {
  const i32 mark = process_index + 1;
  if (!is_main_process()) {
    spin_lock_acquire(&sp->spin_lock, mark);
    return;
  }
  // Pauses between two looks at whether the holder still lives (a system call): a few ms.
  constexpr u32 HOLDER_CHECK_SPINS = 0xffff;
  for (u32 spins = 0;; ++spins) {
    const i32 holder = atomic_load(&sp->spin_lock);
    if (holder == 0) {
      if (atomic_compare_exchange(&sp->spin_lock, 0, mark)) return;
    } else if ((spins & HOLDER_CHECK_SPINS) == HOLDER_CHECK_SPINS && holder > 1 &&
               holder <= MAX_PROCESSES && child_process_has_died(holder - 1) &&
               atomic_compare_exchange(&sp->spin_lock, holder, mark)) {
      return;
    }
    cpu_pause();
  }
}

void clear_split_point(SplitPoint* sp) {
  sp->active = 0;
  sp->best_move = 0;
  sp->current = 0;
  sp->move_count = 0;
  sp->singular = 0;
  sp->child_mask = 0;
}

void save_position_snapshot(PositionSnapshot* snapshot) {
  const int ply = int(current_state - state_stack);
  snapshot->record = *current_state;
  snapshot->board = board;
  const int n = key_history_index < SNAPSHOT_KEYS - 1 ? key_history_index : SNAPSHOT_KEYS - 1;
  std::memcpy(snapshot->keys, &key_history[key_history_index - n], sizeof(u64) * (n + 1));
  for (int i = 0; i < SNAPSHOT_KILLER_PLIES; ++i) {
    const int r = ply + 1 + i;
    snapshot->killers[i][0] = r <= MAX_PLY ? state_stack[r].killers[0] : 0;
    snapshot->killers[i][1] = r <= MAX_PLY ? state_stack[r].killers[1] : 0;
  }
  snapshot->key_count = n;
  snapshot->hash_date = hash_date;
  if (is_main_process() && ply >= 0 && ply < SPLIT_POINTS_PER_PROCESS)
    saved_key_index[ply] = key_history_index;
}

void load_position_snapshot(const PositionSnapshot* snapshot, int ply) {
  current_state = &state_stack[ply];
  *current_state = snapshot->record;
  board = snapshot->board;
  if (is_main_process()) {
    // The history below the ply is still this process's own, and longer than the snapshot's.
    key_history_index = saved_key_index[ply];
    if (u16(snapshot->hash_date) > hash_date) hash_date = u16(snapshot->hash_date);
  } else {
    int n = snapshot->key_count;
    if (n < 0 || n > SNAPSHOT_KEYS - 1) n = 0;
    std::memcpy(key_history, snapshot->keys, sizeof(u64) * (n + 1));
    key_history_index = n;
    hash_date = u16(snapshot->hash_date);
  }
  for (int i = 0; i < SNAPSHOT_KILLER_PLIES; ++i) {
    const int r = ply + 1 + i;
    if (r > MAX_PLY) break;
    state_stack[r].killers[0] = snapshot->killers[i][0];
    state_stack[r].killers[1] = snapshot->killers[i][1];
  }
}

void release_split_point(SplitPoint* sp, int held) {
  if (!held) lock_split_point(sp);
  if (sp->active) {
    int count = sp->move_count;
    if (count < 0) count = 0;
    if (count > SPLIT_MOVES_PER_POINT) count = SPLIT_MOVES_PER_POINT;
    for (int i = 0; i < count; ++i) {
      const SplitMove& entry = sp->moves[i];
      if ((entry.flags & (SPLIT_MOVE_TAKEN | SPLIT_MOVE_RESULT)) == SPLIT_MOVE_TAKEN &&
          entry.worker != process_index)
        send_message(entry.worker, MSG_STOP);
    }
  }
  sp->active = 0;
  clear_mask_bit(split_point_ply(sp));
  if (!held) spin_lock_release(&sp->spin_lock);
}

void release_split_points_from(int ply) {
  if (ply < 0) ply = 0;
  ProcessSlot& own = process_slot(process_index);
  if (ply < SHARED_SPLIT_PLIES) {
    u64 mask = atomic_load(&own.split_mask[0]) & (~u64(0) << ply);
    while (mask) release_split_point(&own.split_points[pop_lsb(mask)], 0);
  }
  // Split points of the deeper plies are never shared; one that a long jump left behind is only
  // marked inactive, so no bit of the mask outlives the search.
  const int deep_from = ply > SHARED_SPLIT_PLIES ? ply : SHARED_SPLIT_PLIES;
  u64 deep = atomic_load(&own.split_mask[1]) & (~u64(0) << (deep_from - SHARED_SPLIT_PLIES));
  while (deep) release_split_point(&own.split_points[SHARED_SPLIT_PLIES + pop_lsb(deep)], 0);
}

// Called by the message handler of the owner for a split point at which a child reached beta.
[[noreturn]] void jump_to_split_point(int ply) { std::longjmp(split_abort_points[ply], 1); }

SplitPoint* open_split_point(int pv, int best_score, int beta, int depth, int singular) {
  const int ply = int(current_state - state_stack);
  SplitPoint* sp = &process_slot(process_index).split_points[ply];
  sp->active = 0;
  clear_split_point(sp);
  sp->pv = pv;
  sp->best_score = best_score;
  sp->beta = beta;
  sp->depth = depth;
  sp->singular = singular;
  return sp;
}

bool add_split_move(SplitPoint* sp, u32 move, int reduced_depth, int full_depth, int stage,
                    int extension) {
  // One entry stays free for the terminating move 0.
  if (sp->move_count >= SPLIT_MOVES_PER_POINT - 1) return false;
  SplitMove& entry = sp->moves[sp->move_count++];
  entry.result = 0;
  entry.move = u16(move);
  entry.reduced_depth = saturate_depth(reduced_depth);
  entry.full_depth = saturate_depth(full_depth);
  entry.stage = u8(stage);
  entry.extension = u8(extension);
  entry.worker = 0;
  entry.flags = 0;
  return true;
}

template <int Us>
SplitOutcome search_split_point(SplitPoint* sp) {
  constexpr int Them = Us ^ 1;
  ProcessSlot& own = process_slot(process_index);
  const int ply = int(current_state - state_stack);
  const int beta = sp->beta;
  const int depth = sp->depth;
  const bool pv = sp->pv != 0;

  // 3. Publish.
  lock_split_point(sp);
  sp->active = 1;
  atomic_or(&own.split_mask[ply >> 6], u64(1) << (ply & 63));
  sp->moves[sp->move_count].move = 0;
  save_position_snapshot(&sp->snapshot);
  if (setjmp(split_abort_points[ply]) != 0) {
    // 7. A child reached beta; its cut-off was seen at a node synchronisation somewhere below,
    // with no lock held. Only sp, ply and beta are read here: none changes after the setjmp.
    load_position_snapshot(&sp->snapshot, ply);
    release_split_points_from(ply);
    return {SPLIT_CUTOFF, sp->best_move, beta};
  }

  // 4. Pass 0 takes the untaken moves in order; pass 1 takes over what children still work on.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < sp->move_count; ++i) {
      SplitMove& entry = sp->moves[i];
      if (pass == 0) sp->current = i;
      if (entry.flags & SPLIT_MOVE_RESULT) {
        if (entry.result >= beta) return end_with_cutoff(sp, entry.move, entry.result);
        continue;
      }
      if (pass == 0) {
        if (entry.flags & SPLIT_MOVE_TAKEN) continue;
        entry.flags |= SPLIT_MOVE_TAKEN;
      } else if (entry.worker != process_index) {
        send_message(entry.worker, MSG_STOP);
      }
      entry.worker = u8(process_index);
      const u32 move = entry.move;
      const int reduced = entry.reduced_depth;
      const int full = entry.full_depth;
      const int extension = entry.extension;
      int alpha = pv ? sp->best_score : beta - 1;
      spin_lock_release(&sp->spin_lock);
      for (int p = 0; p < process_count && p < MAX_PROCESSES; ++p)
        if (p != process_index) send_message(p, MSG_NEW_SPLIT);

      // 5. The hash may have learnt enough meanwhile to decide the node.
      if (!pv) {
        u32 hash_move = 0;
        int hash_score = 0;
        if (hash_probe_bound(beta, depth, &hash_move, &hash_score) == 1) {
          release_split_point(sp, 0);
          return {SPLIT_HASH_BOUND, hash_move, hash_score};
        }
      }

      // 6. Search the move.
      make_move<Us>(move);
      int r;
      if (pv) {
        r = -search_scout<Them>(-alpha, reduced, child_flags(extension));
        if (r > alpha) r = -search_pv<Them>(-beta, -alpha, full, SearchFlags(extension) << 16);
      } else {
        r = -search_scout<Them>(1 - beta, reduced, child_flags(extension));
        if (r >= beta && reduced < full)
          r = -search_scout<Them>(1 - beta, full, research_flags(extension));
      }
      unmake_move<Us>(move);

      // 7. Report.
      lock_split_point(sp);
      entry.result = r;
      entry.flags |= SPLIT_MOVE_RESULT;
      if (pv) {
        alpha = sp->best_score;
        if (r > alpha) {
          sp->best_score = r;
          sp->best_move = move;
          current_state->best_move = move;
        }
      }
      if (r >= beta) return end_with_cutoff(sp, move, r);
    }
  }

  // 5. Every move is searched and none reached beta.
  release_split_point(sp, 1);
  const SplitOutcome outcome = {SPLIT_EXHAUSTED, sp->best_move, sp->best_score};
  spin_lock_release(&sp->spin_lock);
  return outcome;
}

int split_point_quiet_failures(const SplitPoint* sp, u32 cut_move, u16* out, int max_count) {
  int count = 0;
  for (int i = 0; i < sp->move_count && count < max_count; ++i) {
    const SplitMove& entry = sp->moves[i];
    if ((entry.flags & SPLIT_MOVE_RESULT) && entry.stage == 7 && entry.move != u16(cut_move))
      out[count++] = entry.move;
  }
  return count;
}

template SplitOutcome search_split_point<WHITE>(SplitPoint* sp);
template SplitOutcome search_split_point<BLACK>(SplitPoint* sp);
