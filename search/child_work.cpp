// The message handler of every process, and the work loop through which a child process joins
// the main process's split points: it picks the most promising published split point, takes one
// listed move, searches it on its own copy of the node's position and reports the result.
#include <csetjmp>

#include "board/bitops.h"
#include "board/make_move.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "search/split_point.h"

[[noreturn]] void jump_to_split_point(int ply);

namespace {

// True from taking a move until its result is reported or dropped: a MSG_STOP means something
// only then (a stale one, left from a move already reported, is ignored).
bool holding_move = false;

// Owner's side of MSG_CUTOFF: the lowest split point at which a reported result reached beta.
void check_split_point_cutoffs() {
  ProcessSlot& own = process_slot(process_index);
  u64 mask = atomic_load(&own.split_mask[0]);
  while (mask) {
    const int ply = pop_lsb(mask);
    SplitPoint* sp = &own.split_points[ply];
    auto reached_beta = [sp] {
      return atomic_load(&sp->active) != 0 && atomic_load(&sp->best_move) != 0 &&
             atomic_load(&sp->best_score) >= atomic_load(&sp->beta);
    };
    if (!reached_beta()) continue;
    lock_split_point(sp);
    const bool still = reached_beta();
    spin_lock_release(&sp->spin_lock);
    if (still) jump_to_split_point(ply);
  }
}

template <int Us>
int search_split_move(u32 move, int alpha, int beta, bool pv, int reduced, int full,
                      int extension) {
  constexpr int Them = Us ^ 1;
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
  return r;
}

int clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// The first entry after `current` that nobody has taken (move_count when there is none).
int first_untaken(const SplitPoint* sp, int current, int count) {
  int j = current + 1;
  while (j < count && (atomic_load(&sp->moves[j].flags) & SPLIT_MOVE_TAKEN)) ++j;
  return j;
}

// Step 3 of the work loop: the published split point whose next untaken move is most worth
// helping with. Deep nodes and nodes nobody has joined yet come first; among them the entries
// closest behind the owner.
SplitPoint* choose_split_point(int* chosen_entry) {
  ProcessSlot& main_slot = process_slot(0);
  u64 mask = atomic_load(&main_slot.split_mask[0]) & ~u64(1);  // split point 0 is the root copy
  SplitPoint* best = nullptr;
  int best_score = 0;
  while (mask) {
    SplitPoint* sp = &main_slot.split_points[pop_lsb(mask)];
    if (!atomic_load(&sp->active) || spin_lock_is_held(&sp->spin_lock) ||
        atomic_load(&sp->best_score) >= atomic_load(&sp->beta))
      continue;
    const int count = clamp(atomic_load(&sp->move_count), 0, SPLIT_MOVES_PER_POINT - 1);
    const int current = clamp(atomic_load(&sp->current), 0, SPLIT_MOVES_PER_POINT - 1);
    const int j = first_untaken(sp, current, count);
    if (!(j < count - 1)) continue;
    const int depth = clamp(atomic_load(&sp->depth), 0, 255);
    const int singular = clamp(atomic_load(&sp->singular), 0, 2);
    const int joined = atomic_load(&sp->child_mask) == 0 ? 1 : 0;
    const int score = ((current - j) * 16384) / j +
                      1024 * (depth + 2 * singular + 128 * (8 + 2 * (depth >= 20) + joined));
    if (score > best_score) {
      best_score = score;
      best = sp;
      *chosen_entry = j;
    }
  }
  return best;
}

// The conditions under which entry j of sp may be taken (checked before and under the lock).
bool can_take(SplitPoint* sp, int j) {
  return atomic_load(&sp->active) != 0 && atomic_load(&sp->best_score) < atomic_load(&sp->beta) &&
         (atomic_load(&sp->moves[j].flags) & SPLIT_MOVE_TAKEN) == 0 &&
         j < atomic_load(&sp->move_count) && atomic_load(&process_slot(0).busy) != 0;
}

// A snapshot fit to be searched from: values that index anything are within their ranges.
bool snapshot_is_usable(const PositionSnapshot& s) {
  return s.key_count >= 0 && s.key_count < SNAPSHOT_KEYS && s.record.side_to_move <= BLACK;
}

// Steps 6 to 8 for the move just taken: its own frame holds the saved point, so nothing that
// changes after the setjmp is read after a jump back to it.
[[gnu::noinline]] bool search_and_report(SplitPoint* sp, int j, u32 move, int alpha, int beta,
                                         bool pv, int reduced, int full, int extension) {
  ProcessSlot& own = process_slot(process_index);
  SplitMove& entry = sp->moves[j];
  // 6. A MSG_STOP comes back here from the search below; the work is dropped.
  if (setjmp(child_abort_point) != 0) {
    release_split_points_from(0);
    holding_move = false;
    atomic_exchange(&own.busy, 0);
    return true;
  }

  // 7. Search the move.
  const int r = current_state->side_to_move == WHITE
                    ? search_split_move<WHITE>(move, alpha, beta, pv, reduced, full, extension)
                    : search_split_move<BLACK>(move, alpha, beta, pv, reduced, full, extension);

  // 8. Report, unless the owner took the move over meanwhile.
  lock_split_point(sp);
  atomic_exchange(&own.busy, 0);
  const bool stopped = atomic_test_and_reset(&own.messages, MSG_STOP);
  holding_move = false;
  if (!stopped && (entry.flags & SPLIT_MOVE_RESULT) == 0) {
    entry.result = r;
    entry.flags |= SPLIT_MOVE_RESULT;
    if (r > sp->best_score) {
      sp->best_score = r;
      sp->best_move = move;
      if (r >= beta) send_message(0, MSG_CUTOFF);
    }
  }
  spin_lock_release(&sp->spin_lock);
  return true;
}

// One round of the work loop of a child. True when it searched (or abandoned) a move; false to
// start over.
bool work_on_split_point() {
  ProcessSlot& own = process_slot(process_index);
  ProcessSlot& main_slot = process_slot(0);

  // 1. Nothing to join while the main process is idle.
  if (atomic_load(&main_slot.busy) == 0) {
    sleep_ms(1);
    return false;
  }
  // 2. Children join in index order: look for work only while every lower index is busy.
  if (process_index > 1) {
    const i32* previous = &process_slot(process_index - 1).busy;
    while (atomic_load(previous) == 0 && atomic_load(&main_slot.busy) != 0) cpu_pause();
  }
  for (int k = 0; k < process_index; ++k) {
    if (atomic_load(&process_slot(k).busy) == 0) {
      cpu_pause();
      return false;
    }
  }

  // 3-4. Choose a split point, or wait for the next one to be announced.
  int j = 0;
  SplitPoint* sp = choose_split_point(&j);
  if (sp == nullptr) {
    while (!atomic_test_and_reset(&own.messages, MSG_NEW_SPLIT) &&
           atomic_load(&main_slot.busy) != 0)
      cpu_pause();
    return false;
  }

  // 5. Take the move: a look without the lock, then again under it.
  if (!can_take(sp, j) || spin_lock_is_held(&sp->spin_lock)) return false;
  lock_split_point(sp);
  if (!can_take(sp, j) || !snapshot_is_usable(sp->snapshot) || sp->moves[j].move == 0) {
    spin_lock_release(&sp->spin_lock);
    return false;
  }
  SplitMove& entry = sp->moves[j];
  // No stop can be meant for a move not yet taken; one left over must not end this one.
  atomic_test_and_reset(&own.messages, MSG_STOP);
  entry.flags |= SPLIT_MOVE_TAKEN;
  entry.worker = u8(process_index);
  const u32 move = entry.move;
  const int alpha = sp->best_score;
  const int beta = sp->beta;
  const bool pv = sp->pv != 0;
  const int reduced = entry.reduced_depth;
  const int full = entry.full_depth;
  const int extension = entry.extension & 15;
  // The node goes to the same ply here as in the owner, so that mate scores, the ply limit and
  // every score this process stores in the shared hash tables mean what they mean there.
  load_position_snapshot(&sp->snapshot, int(sp - main_slot.split_points));
  sp->child_mask |= u32(1) << process_index;
  atomic_exchange(&own.busy, 1);
  holding_move = true;
  spin_lock_release(&sp->spin_lock);

  return search_and_report(sp, j, move, alpha, beta, pv, reduced, full, extension);
}

}  // namespace

void poll_messages_and_work(int working) {
  ProcessSlot& own = process_slot(process_index);
  for (;;) {
    // 1. Stop the move taken (only a child holding one acts on it).
    if (atomic_test_and_reset(&own.messages, MSG_STOP) && holding_move && !is_main_process())
      std::longjmp(child_abort_point, 1);
    // 2. A child's result reached beta at one of this process's split points.
    if (atomic_test_and_reset(&own.messages, MSG_CUTOFF)) check_split_point_cutoffs();
    // 3. Terminate (the bit stays set).
    if (atomic_load(&own.messages) & MSG_TERMINATE) exit_process_now(0);
    // 4.
    if (is_main_process() || working != 0) return;
    // 5. The work loop of a child: one move, then back to the caller.
    if (work_on_split_point()) return;
  }
}
