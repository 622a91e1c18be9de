// The tests the searches ask of single moves: legality against pins and the en-passant rank
// discovery, pseudo-legality of stored moves, check detection, the static exchange test,
// whether a quiet move answers a threat, and the passed-pawn push extension. Us is the side to
// move; every test reads the evaluation outputs (attacks, slider_blockers, passers) of the
// current record, so the node is evaluated first.
#pragma once

#include "board/bitops.h"
#include "board/position.h"
#include "board/tables.h"
#include "board/types.h"

// The filter applied to every move before it is made: a unit standing alone between an enemy
// slider and the own king must stay on that line, and an en-passant capture must not open a
// line from an enemy slider to the own king (the pair of pawns leaving a rank, or the captured
// pawn leaving a diagonal). King moves pass: every source of moves sends the king only to
// squares the enemy does not attack.
template <int Us>
inline bool move_is_legal(u32 m) {
  constexpr int Them = Us ^ 1;
  const int from = move_from(m);
  const int to = move_to(m);
  const int king = lsb(board.piece_bitboards[piece_of(WHITE_KING, Us)]);
  if ((current_state->slider_blockers[Them] & square_bit(from)) &&
      !(LINE_THROUGH[king][from] & square_bit(to)))
    return false;
  if (move_kind(m) == (MOVE_EN_PASSANT >> 12)) {
    const int captured = Us == WHITE ? to - 8 : to + 8;
    const u64 rooks = board.piece_bitboards[piece_of(WHITE_ROOK, Them)] |
                      board.piece_bitboards[piece_of(WHITE_QUEEN, Them)];
    if ((RANK_MASKS[rank_of(king)] & square_bit(from)) && (RANK_MASKS[rank_of(king)] & rooks)) {
      const u64 occ = (board.piece_bitboards[WHITE] | board.piece_bitboards[BLACK]) ^
                      square_bit(from) ^ square_bit(captured);
      if (rook_attacks(king, occ) & rooks) return false;
    }
    // Only a position set up from FEN text can have the captured pawn alone on a diagonal
    // between an enemy slider and the king (a game cannot reach it); the capture opens it.
    if ((current_state->slider_blockers[Them] & square_bit(captured)) &&
        !(LINE_THROUGH[king][captured] & square_bit(to)))
      return false;
  }
  return true;
}

// May a stored move (hash move, killer, counter move, another process's move) be played in the
// current position? Checks the piece, the target, the path and each kind's geometry; pins are
// left to move_is_legal.
template <int Us>
bool is_pseudo_legal(u32 m);

// Makes m when it is a legal move of the current position: pseudo-legal, not leaving a pin, and
// not leaving the own king attacked. True with the move made, false with the position as it was.
// For moves from outside the search's own lists (the "position" command, the last result, the
// line read back from the hash): move_is_legal alone lets a move that ignores a check through.
template <int Us>
bool make_move_if_legal(u32 m);

// Does the move check the enemy king? Blind to the castling rook's check and to a discovery
// by the pawn an en-passant capture removes.
template <int Us>
bool move_gives_check(u32 m);

// Does the exchange the move starts on its target square keep at least `margin` for Us?
template <int Us>
bool see_passes(u32 m, int margin);

// Does the quiet move m deal with the enemy's threat move (0 = none)?
template <int Us>
bool move_answers_threat(u32 m, u32 threat);

// Extension in half plies for pushing a passed pawn from the sixth or seventh rank at depth
// below 16: 2 at PV and root nodes (pv != 0), else 1; 0 otherwise.
template <int Us>
int passed_pawn_push_extension(u32 m, int depth, int pv);
