// The tree searches below the root: the zero-window search that decides most of the tree, the
// principal-variation search over an open window, the in-check search, the two move-excluding
// searches of the singular tests, and the two quiescence searches. Every search works on the
// current state record, leaves the position as it found it (or leaves by a long jump whose target
// restores it), and exists once per side to move: Us is the side to move of the current record.
//
// Scores are 32-bit integers within the 16-bit range, from the side to move's view; depths are
// half plies (one ply = 2).
#pragma once

#include "board/types.h"

// SearchFlags, the last argument of every search:
//   bits 0-15   hint move (0 = none); for the excluding searches the move to leave out
//   bits 16-19  extension, in half plies, of the move that led to the node
//   bit 20      FLAG_PROBE_HASH     the quiescence searches probe the main hash
//   bit 21      FLAG_CHECK_DRAWS    entry tests: mate distance, ply limit, fifty, repetition
//   bit 22      FLAG_EVALUATE       evaluate the node at entry
//   bit 23      FLAG_NO_SHORTCUTS   no static cut, internal deepening or null move
//   bit 24      FLAG_NO_KILLERS     leave the killers alone
//   bit 25      FLAG_NEED_MOVE      the node must produce a move (no cut without one)
//   bits 26-31  always 0
using SearchFlags = u32;

constexpr SearchFlags FLAG_MOVE_MASK = 0xffff;
constexpr int FLAG_EXTENSION_SHIFT = 16;
constexpr SearchFlags FLAG_EXTENSION_MASK = 0xf0000;
constexpr SearchFlags FLAG_PROBE_HASH = 0x100000;
constexpr SearchFlags FLAG_CHECK_DRAWS = 0x200000;
constexpr SearchFlags FLAG_EVALUATE = 0x400000;
constexpr SearchFlags FLAG_NO_SHORTCUTS = 0x800000;
constexpr SearchFlags FLAG_NO_KILLERS = 0x1000000;
constexpr SearchFlags FLAG_NEED_MOVE = 0x2000000;

// The flags of an ordinary child of a move with extension e (probe, draws, evaluate), and of its
// full-depth re-search (the same with no shortcuts).
constexpr SearchFlags child_flags(int extension) { return SearchFlags(extension | 0x70) << 16; }
constexpr SearchFlags research_flags(int extension) { return SearchFlags(extension | 0xf0) << 16; }
constexpr int flags_move(SearchFlags flags) { return int(flags & FLAG_MOVE_MASK); }
constexpr int flags_extension(SearchFlags flags) { return int((flags >> 16) & 15); }

// Node counters besides `nodes` (board/position.h): the value of `nodes` when it was last added
// to the shared total, and at the last input/time poll of the main process. The driver zeroes
// both with `nodes` at the start of a search. Nodes reach the shared total every
// NODE_SYNC_INTERVAL; the main process polls input and time every POLL_INTERVAL_NODES.
extern u64 nodes_synced;
extern u64 nodes_at_poll;
constexpr u64 NODE_SYNC_INTERVAL = 16;
constexpr u64 POLL_INTERVAL_NODES = 16384;

// Zero-window search with the window (beta - 1, beta): a result >= beta is a fail high. The
// caller has made the move that leads here.
template <int Us>
int search_scout(int beta, int depth, SearchFlags flags);

// Principal-variation search over (alpha, beta); fail-hard at alpha. Only the parent extension
// (bits 16-19) of the flags is read.
template <int Us>
int search_pv(int alpha, int beta, int depth, SearchFlags flags);

// Zero-window search of a node whose side to move is in check (handed over by search_scout).
template <int Us>
int search_in_check(int beta, int depth, SearchFlags flags);

// The singular tests: the current node again, with the move in bits 0-15 of the flags left out,
// against `bound`. Return bound - 1 when no other move reaches the bound, else the score of the
// first that does. The node must be evaluated already; nothing is stored.
template <int Us>
int search_excluding(int bound, int depth, SearchFlags flags);
template <int Us>
int search_in_check_excluding(int bound, int depth, SearchFlags flags);

// Quiescence searches, fail-soft, for any window alpha < beta. The first quiescence node gets
// depth 1; children get depth - 1.
template <int Us>
int search_quiescence(int alpha, int beta, int depth, SearchFlags flags);
template <int Us>
int search_quiescence_in_check(int alpha, int beta, int depth, SearchFlags flags);
