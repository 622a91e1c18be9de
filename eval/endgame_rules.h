// Drawing patterns of particular small endgames. Each rule returns a scale factor of 32 that
// scale_endgame takes as an upper bound for its working scale, and is called by it only when
// the material fits (see each rule). The rules take no arguments: they read the board, the
// current state record (side to move, attack maps, passed pawns) and the start-up tables, and
// write nothing.
//
// Strong is the side that is ahead. Every rule is written once, for the strong side moving up
// the board; the Black instantiation sees the board turned upside down (ranks counted from its
// own side). Where a rule names one of several defending pieces it takes the one on the
// lowest-numbered square in both instantiations; where it picks the lowest or highest of
// several pawns, the Black instantiation takes the opposite extreme.
#pragma once

#include "board/types.h"

// King and one pawn (and no other piece) against anything: the KPK bitbase decides.
template <int Strong>
int scale_kpk();
// One bishop and one pawn against a bishop.
template <int Strong>
int scale_kbp_kb();
// One bishop and one pawn against a knight (and no bishop).
template <int Strong>
int scale_kbp_kn();
// One bishop and two pawns against a bishop.
template <int Strong>
int scale_kbpp_kb();
// Queens against king and one pawn.
template <int Strong>
int scale_kq_kp();
// One rook, no pawn, against a side with pawns.
template <int Strong>
int scale_kr_kp();
// Rook and pawn against rook.
template <int Strong>
int scale_krp_kr();
// Rook and two pawns against rook.
template <int Strong>
int scale_krpp_kr();
// Rook and two pawns against rook and pawns.
template <int Strong>
int scale_krpp_krp();
// Rook and three pawns against rook and at least two pawns.
template <int Strong>
int scale_krppp_krpp();
