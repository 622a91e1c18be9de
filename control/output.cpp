// The "info" and "bestmove" lines. Every line is flushed at once: the controller reads them as
// they come.
#include "control/output.h"

#include <cinttypes>
#include <cstdio>

#include "board/build_config.h"
#include "board/make_move.h"
#include "board/position.h"
#include "control/options.h"
#include "control/position_command.h"
#include "control/search_control.h"
#include "eval/evaluate.h"
#include "search/driver.h"
#include "search/hash.h"
#include "search/move_tests.h"
#include "search/root.h"
#include "search/shared_block.h"

char score_text[SCORE_TEXT_SIZE];

namespace {

constexpr int MAX_PV_MOVES = 64;

// The nodes of every process of the instance (the single-process revision: its own).
i64 reported_nodes() {
  if constexpr (kRevision29)
    return i64(nodes);
  else
    return i64(shared_block != nullptr ? shared_block->total_nodes : nodes);
}

i64 nodes_per_second(i64 total) {
  const i64 elapsed = i64(tick_ms() - start_time);
  return elapsed > 0 ? total * 1000 / elapsed : 0;
}

// pv_array up to its first 0 (at most 64 moves) as coordinate text, blank-separated.
void build_pv_text() {
  char* out = pv_text;
  for (int i = 0; i < MAX_PV_MOVES && pv_array[i] != 0; ++i) {
    if (i > 0) *out++ = ' ';
    move_to_text(pv_array[i], out);
    while (*out) ++out;
  }
  *out = 0;
}

// Reads the continuation of move m (a legal move of the current position) into pv_array, m
// first, at most `capacity` moves in all.
void read_line_of(u32 m, int capacity) {
  pv_array[0] = Move(m);
  pv_array[1] = 0;
  pv_capacity = capacity;
  pv_length = 1;
  make_move_any(m);
  extract_pv_from_hash();
  unmake_move_any(m);
}

}  // namespace

int format_score(int score, char* word) {
  if (score > MATE_THRESHOLD) {
    std::snprintf(word, SCORE_TEXT_SIZE, "mate ");
    return (MATE_SCORE + 1 - score) / 2;
  }
  if (score < -MATE_THRESHOLD) {
    std::snprintf(word, SCORE_TEXT_SIZE, "mate ");
    return -((score + MATE_SCORE + 1) / 2);
  }
  std::snprintf(word, SCORE_TEXT_SIZE, "cp ");
  return score;
}

int selective_depth() {
  int depth = 0;
  while (depth < MAX_PLY && state_stack[depth + 1].attacks[WHITE] != 0) ++depth;
  return depth;
}

void print_pv_info(int depth, int alpha, int beta, int score) {
  if (!info_output) return;
  const int seldepth = selective_depth();
  const u32 m = root_best_move != 0 ? root_best_move : first_root_move();
  if (m == 0) return;
  read_line_of(m, MAX_PV_MOVES);
  build_pv_text();
  const int value = format_score(score, score_text);
  const char* bound = score >= beta ? " lowerbound" : score <= alpha ? " upperbound" : "";
  const i64 total = reported_nodes();
  std::printf("info depth %d seldepth %d score %s%d%s nodes %" PRId64 " nps %" PRId64 " pv %s\n",
              depth, seldepth, score_text, value, bound, total, nodes_per_second(total), pv_text);
  std::fflush(stdout);
}

void print_multipv_info(int depth, int current) {
  if (!info_output) return;
  for (int i = 0; i < multipv && i < MULTIPV_LIST_SIZE; ++i) {
    const u32 entry = multipv_list[i];
    if (entry == 0) break;
    const Move m = multipv_move(entry);
    if (m == 0) break;
    read_line_of(m, MAX_PV_MOVES);
    build_pv_text();
    const int value = format_score(multipv_score(entry), score_text);
    const i64 total = reported_nodes();
    std::printf("info multipv %d depth %d score %s%d nodes %" PRId64 " nps %" PRId64 " pv %s\n",
                i + 1, i > current ? depth - 1 : depth, score_text, value, total,
                nodes_per_second(total), pv_text);
    std::fflush(stdout);
  }
}

void print_bestmove() {
  if (!info_output) return;
  std::printf("info nodes %" PRId64 " score cp %d\n", reported_nodes(), root_best_score);
  std::fflush(stdout);
  if (root_best_move == 0) {
    if (root_without_moves) print_null_bestmove();
    return;
  }

  current_state = state_stack;
  evaluate_position();
  // After a search the move is a root move; an idle "stop" after a new "position" repeats it only
  // when it is a legal move of the new root as well.
  const u32 m = root_best_move;
  const bool made = current_state->side_to_move == WHITE ? make_move_if_legal<WHITE>(m)
                                                         : make_move_if_legal<BLACK>(m);
  if (!made) return;

  pv_array[0] = 0;
  pv_capacity = 1;
  pv_length = 0;
  extract_pv_from_hash();
  const Move ponder = pv_array[0];
  unmake_move_any(m);

  move_to_text(m, pv_text);
  if (ponder != 0) {
    move_to_text(ponder, score_text);
    std::printf("bestmove %s ponder %s\n", pv_text, score_text);
  } else {
    std::printf("bestmove %s\n", pv_text);
  }
  std::fflush(stdout);
}

void print_null_bestmove() {
  if (!info_output) return;
  std::printf("bestmove 0000\n");
  std::fflush(stdout);
}
