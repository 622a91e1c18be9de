// FEN text of the current position, for the tests that collect positions along random games.
#pragma once

#include <string>

#include "board/position.h"
#include "board/types.h"

// The board, side to move, castling rights and en-passant square of the current record; the
// move counters are written as "0 1".
inline std::string current_position_fen() {
  static const char LETTERS[] = "  PpNnBbBbRrQqKk";
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int gap = 0;
    for (int file = 0; file < 8; ++file) {
      const int code = board.squares[rank * 8 + file];
      if (code == 0) {
        ++gap;
        continue;
      }
      if (gap) fen += char('0' + gap);
      gap = 0;
      fen += LETTERS[code];
    }
    if (gap) fen += char('0' + gap);
    if (rank) fen += '/';
  }
  const StateRecord* st = current_state;
  fen += st->side_to_move == WHITE ? " w " : " b ";
  std::string rights;
  if (st->castling & CASTLE_WHITE_SHORT) rights += 'K';
  if (st->castling & CASTLE_WHITE_LONG) rights += 'Q';
  if (st->castling & CASTLE_BLACK_SHORT) rights += 'k';
  if (st->castling & CASTLE_BLACK_LONG) rights += 'q';
  fen += rights.empty() ? "-" : rights;
  fen += ' ';
  if (st->ep_square) {
    fen += char('a' + file_of(st->ep_square));
    fen += char('1' + rank_of(st->ep_square));
  } else {
    fen += '-';
  }
  return fen + " 0 1";
}
