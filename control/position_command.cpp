// "position [startpos | fen <FEN>] [moves <m1> <m2> ...]": the position is set up in record 0
// of the state stack and each listed move is played into it, so that the search always starts
// from ply 0 however long the game is.
#include "control/position_command.h"

#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "board/tables.h"
#include "control/new_game.h"
#include "control/uci.h"
#include "eval/evaluate.h"
#include "search/driver.h"
#include "search/move_tests.h"

char pv_text[PV_TEXT_SIZE];
u32 previous_own_move = 0;

namespace {

// The key history holds 2,048 keys; a very long move list is compacted on the way, well before
// the end, exactly as at the end of the command.
constexpr int KEY_HISTORY_COMPACT_AT = 1024;

// Keeps only the keys since the last irreversible move: entries 0 .. fifty_counter.
void compact_key_history() {
  int n = state_stack[0].fifty_counter;
  if (n > key_history_index) n = key_history_index;
  std::memmove(key_history, key_history + (key_history_index - n), sizeof(u64) * (n + 1));
  key_history_index = n;
}

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }
bool is_promotion_letter(char c) { return c == 'q' || c == 'r' || c == 'b' || c == 'n'; }

void refuse_move(const char* token, int length, const char* why) {
  // A token can be as long as the line: name only its beginning.
  constexpr int kShown = 16;
  std::printf("info string move %.*s%s %s; the moves from it on are ignored\n",
              length < kShown ? length : kShown, token, length > kShown ? "..." : "", why);
  std::fflush(stdout);
}

// The first check on a move token: its form and the units on its squares.
const char* token_fault(const char* token, int length) {
  if (length != 4 && length != 5) return "is not a move in coordinate form";
  if (!is_file(token[0]) || !is_rank(token[1]) || !is_file(token[2]) || !is_rank(token[3]))
    return "is not a move in coordinate form";
  if (length == 5 && !is_promotion_letter(token[4])) return "has no valid promotion letter";
  const int us = current_state->side_to_move;
  const int from = (token[1] - '1') * 8 + (token[0] - 'a');
  const int to = (token[3] - '1') * 8 + (token[2] - 'a');
  const int piece = board.squares[from];
  if (piece == EMPTY || color_of(piece) != us) return "does not move a unit of the side to move";
  const int target = board.squares[to];
  if (target != EMPTY && color_of(target) == us) return "captures a unit of its own side";
  if (target >= WHITE_KING) return "captures a king";
  const bool pawn_to_last_rank = piece < WHITE_KNIGHT && (to < 8 || to >= 56);
  if (pawn_to_last_rank != (length == 5)) return "does not promote as the move demands";
  return nullptr;
}

// Plays one checked token into the root record; false (position unchanged) when the move is
// not legal here.
template <int Us>
bool play_root_move(Move m) {
  if (!make_move_if_legal<Us>(m)) return false;
  // The root stays at ply 0 however long the list is.
  state_stack[0] = *current_state;
  current_state = &state_stack[0];
  return true;
}

void play_move_list(const char* p) {
  u32 previous_move = 0;
  for (;;) {
    while (*p == ' ') ++p;
    if (*p == 0) return;
    const char* token = p;
    while (*p != 0 && *p != ' ') ++p;
    const int length = int(p - token);
    if (const char* fault = token_fault(token, length)) {
      refuse_move(token, length, fault);
      return;
    }
    std::memcpy(pv_text, token, std::size_t(length));
    pv_text[length] = 0;
    evaluate_position();
    const Move m = text_to_move();
    const bool played =
        current_state->side_to_move == WHITE ? play_root_move<WHITE>(m) : play_root_move<BLACK>(m);
    if (!played) {
      refuse_move(token, length, "is not legal in the position");
      return;
    }
    previous_own_move = previous_move;
    previous_move = m;
    if (key_history_index >= KEY_HISTORY_COMPACT_AT) compact_key_history();
  }
}

}  // namespace

void uci_position() {
  const char* fen = std::strstr(command_line, "fen ");
  const char* moves = std::strstr(command_line, "moves ");
  const char* reason = nullptr;
  if (!set_position_fen(fen != nullptr ? fen + 4 : START_FEN, &reason)) {
    std::printf("info string position refused: %s\n", reason != nullptr ? reason : "bad FEN");
    std::fflush(stdout);
    return;
  }
  previous_own_move = 0;
  // A null "bestmove" answered the last root; an idle "stop" does not repeat it for a new one.
  root_without_moves = 0;
  if (moves != nullptr) play_move_list(moves + 6);
  compact_key_history();
}

void move_to_text(u32 move, char* text) {
  text[0] = char('a' + ((move >> 6) & 7));
  text[1] = char('1' + ((move >> 9) & 7));
  text[2] = char('a' + (move & 7));
  text[3] = char('1' + ((move >> 3) & 7));
  int length = 4;
  if (move & 0xc000) {
    switch (move & 0xf000) {
      case MOVE_PROMOTION_QUEEN:
        text[length++] = 'q';
        break;
      case MOVE_PROMOTION_ROOK:
        text[length++] = 'r';
        break;
      case MOVE_PROMOTION_LIGHT_BISHOP:
      case MOVE_PROMOTION_DARK_BISHOP:
        text[length++] = 'b';
        break;
      case MOVE_PROMOTION_KNIGHT:
        text[length++] = 'n';
        break;
      default:
        break;
    }
  }
  text[length] = 0;
}

Move text_to_move() {
  const int from = (pv_text[1] - '1') * 8 + (pv_text[0] - 'a');
  const int to = (pv_text[3] - '1') * 8 + (pv_text[2] - 'a');
  // Out-of-range text (the "searchmoves" parser passes its words unchecked) stays on the board.
  if (from < 0 || from > 63 || to < 0 || to > 63) return MOVE_NONE;
  u32 m = u32(from) * 64 + u32(to);
  const int piece = board.squares[from];
  if (piece >= WHITE_KING && (from - to == 2 || to - from == 2)) m |= MOVE_CASTLING;
  if (current_state->ep_square != 0 && to == current_state->ep_square && piece < WHITE_KNIGHT &&
      piece >= WHITE_PAWN)
    m |= MOVE_EN_PASSANT;
  switch (pv_text[4]) {
    case 'q':
      m |= MOVE_PROMOTION_QUEEN;
      break;
    case 'r':
      m |= MOVE_PROMOTION_ROOK;
      break;
    case 'n':
      m |= MOVE_PROMOTION_KNIGHT;
      break;
    case 'b':
      m |= is_dark_square(to) ? MOVE_PROMOTION_DARK_BISHOP : MOVE_PROMOTION_LIGHT_BISHOP;
      break;
    default:
      break;
  }
  return Move(m);
}
