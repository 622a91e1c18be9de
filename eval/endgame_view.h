// The board as the strong side of an endgame sees it: its pawns move up, ranks are counted from
// its own first rank, "above" is towards the defender. The endgame rules and the scaling are
// written once against this view and instantiated for either strong side; for Black the board
// is turned upside down (square s becomes s ^ 56), which keeps files and exchanges the square
// colours.
#pragma once

#include "board/bitops.h"
#include "board/position.h"
#include "board/tables.h"
#include "board/types.h"

template <int Strong>
struct EndgameView {
  static constexpr int Weak = Strong ^ 1;
  static constexpr int Up = Strong == WHITE ? 8 : -8;

  // Relative ranks by their ordinary names: FIRST_RANK is index 0.
  static constexpr int FIRST_RANK = 0;
  static constexpr int SECOND_RANK = 1;
  static constexpr int THIRD_RANK = 2;
  static constexpr int FOURTH_RANK = 3;
  static constexpr int FIFTH_RANK = 4;
  static constexpr int SIXTH_RANK = 5;
  static constexpr int SEVENTH_RANK = 6;
  static constexpr int EIGHTH_RANK = 7;

  static constexpr int relative(int sq) { return Strong == WHITE ? sq : sq ^ 56; }
  static constexpr int rank(int sq) { return rank_of(relative(sq)); }
  // The square on this file and relative rank.
  static constexpr u64 square(int file, int relative_rank) {
    return square_bit(relative(relative_rank * 8 + file));
  }
  static constexpr int promotion_square(int sq) { return relative(relative(sq) | 56); }
  static u64 rank_mask(int relative_rank) {
    return RANK_MASKS[Strong == WHITE ? relative_rank : 7 - relative_rank];
  }

  // A pawn's path: the squares in front of it on its file.
  static u64 path(int sq) { return Strong == WHITE ? FILE_ABOVE[sq] : FILE_BELOW[sq]; }
  static u64 file_below(int sq) { return Strong == WHITE ? FILE_BELOW[sq] : FILE_ABOVE[sq]; }
  static u64 adjacent_files_up(int sq) {
    return Strong == WHITE ? ADJACENT_FILES_UP[sq] : ADJACENT_FILES_DOWN[sq];
  }
  static u64 adjacent_files_down(int sq) {
    return Strong == WHITE ? ADJACENT_FILES_DOWN[sq] : ADJACENT_FILES_UP[sq];
  }

  static u64 strong(int white_code) { return board.piece_bitboards[piece_of(white_code, Strong)]; }
  static u64 weak(int white_code) { return board.piece_bitboards[piece_of(white_code, Weak)]; }
  static int strong_king() { return lsb(strong(WHITE_KING)); }
  static int weak_king() { return lsb(weak(WHITE_KING)); }
  static bool strong_to_move() { return current_state->side_to_move == Strong; }
  static bool weak_to_move() { return current_state->side_to_move == Weak; }
  static bool weak_has_only_king() { return board.piece_bitboards[Weak] == weak(WHITE_KING); }

  // Picks among several pawns: the lowest- and highest-numbered square for White strong, the
  // opposite extremes for Black strong (the least and most advanced as the strong side sees
  // them, without mirroring the file when two stand on one rank).
  static int lowest_pawn(u64 pawns) { return Strong == WHITE ? lsb(pawns) : msb(pawns); }
  static int highest_pawn(u64 pawns) { return Strong == WHITE ? msb(pawns) : lsb(pawns); }
};
