// The iterative-deepening driver: one "go" becomes one best move. It prepares the root, may answer
// at once (no legal move, a forced move, an instant move from the PV hash), arms the abort point
// the polls jump to, and runs iterations of growing depth with aspiration windows.
//
// The stability flags record how settled each iteration was; the time check of the polls
// (control/search_control.h) reads them. The driver globals below outlive a search: the next
// search's instant-move test reads them, and new_game resets them through reset_driver_state.
#pragma once

#include <csetjmp>

#include "board/types.h"

// The six root stability flags of the current iteration, in this order (time_is_up reads them):
//   score_dropped           this iteration's score is more than 50 below the previous one
//   best_changed            a move other than the first became best
//   singular_level          0, 1 or 2: how clearly the first move beat the others
//   unchallenged            no later move beat alpha in its zero-window search
//   first_failed_low        the first move failed low
//   aspiration_failed_high  the last aspiration attempt failed high (not read by the time check)
struct IterationFlags {
  i32 score_dropped;
  i32 best_changed;
  i32 singular_level;
  i32 unchallenged;
  i32 first_failed_low;
  i32 aspiration_failed_high;
};
static_assert(sizeof(IterationFlags) == 24);

// The live flags, and the copy taken after every root search and at each iteration end
// ("ponderhit" judges the time on the copy).
extern IterationFlags iteration_flags;
extern IterationFlags iteration_flags_snapshot;

extern i32 previous_score;      // score of the last finished iteration: the aspiration centre
extern i32 last_root_score;     // value of the last root search call
extern i32 last_exact_score;    // last score inside its window (or from a full window)
extern i32 last_depth;          // depth of the last finished iteration; 128 after a forced move
extern i64 iteration_elapsed;   // ms used up to the last iteration end
extern u64 nodes_per_ms;        // node rate at the last iteration end
extern i32 instant_move_count;  // searches in a row that reached the instant-move decision
extern u32 root_best_move;      // the move "bestmove" reports
extern i32 root_best_score;
// Set when the last search found no legal root move to search (mate, stalemate, or searchmoves
// that leave none): its "bestmove" is the null move "0000".
extern i32 root_without_moves;

// The polls long-jump here with a non-zero value to end the search; the driver (and the "epd"
// command) arm it.
extern std::jmp_buf search_abort_point;

// Runs the whole search of the root position for side Us and prints "bestmove" (except for an
// unlimited search that ran out of depth, whose "bestmove" waits for "stop" or "ponderhit").
template <int Us>
void iterative_deepening();

// Dispatches on the root record's side to move.
void iterative_deepening_for_side_to_move();

// The new-game reset of the driver's globals and both flag sets (last_depth becomes 128).
void reset_driver_state();
