// Bit helpers on 64-bit square sets, inlined at every use. Two population counts exist: the
// processor's POPCNT instruction (chosen at run time when the processor has it) and a portable
// one; popcount<HW> picks between them at compile time so each evaluation variant uses one.
// The bit-extract builds also get the hardware PEXT; every other build (and the tests) can use
// the portable pext_sw, which gives the same index.
#pragma once

#include "board/build_config.h"
#include "board/types.h"

#if MORV_PEXT
#include <immintrin.h>
#endif

// Population count with the POPCNT instruction. Written as inline assembly so that it inlines
// into code compiled without -mpopcnt; the caller must only use it when the processor has it.
inline int popcount_hw(u64 b) {
#if defined(__POPCNT__)
  return __builtin_popcountll(b);
#elif defined(__x86_64__)
  u64 r;
  __asm__("popcntq %1, %0" : "=r"(r) : "rm"(b));
  return int(r);
#elif defined(__i386__)
  u32 lo = u32(b), hi = u32(b >> 32), r1, r2;
  __asm__("popcntl %1, %0" : "=r"(r1) : "rm"(lo));
  __asm__("popcntl %1, %0" : "=r"(r2) : "rm"(hi));
  return int(r1 + r2);
#else
  return __builtin_popcountll(b);
#endif
}

// Population count without special instructions (parallel bit sums).
inline int popcount_sw(u64 b) {
  if constexpr (kIs64Bit) {
    b = b - ((b >> 1) & 0x5555555555555555ull);
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return int((b * 0x0101010101010101ull) >> 56);
  } else {
    // Two 32-bit halves: cheaper than 64-bit arithmetic on a 32-bit processor.
    u32 lo = u32(b), hi = u32(b >> 32);
    lo = lo - ((lo >> 1) & 0x55555555u);
    hi = hi - ((hi >> 1) & 0x55555555u);
    lo = (lo & 0x33333333u) + ((lo >> 2) & 0x33333333u);
    hi = (hi & 0x33333333u) + ((hi >> 2) & 0x33333333u);
    lo = (lo + (lo >> 4)) & 0x0f0f0f0fu;
    hi = (hi + (hi >> 4)) & 0x0f0f0f0fu;
    return int(((lo + hi) * 0x01010101u) >> 24);
  }
}

template <bool HW>
inline int popcount(u64 b) {
  if constexpr (HW)
    return popcount_hw(b);
  else
    return popcount_sw(b);
}

// Index of the lowest set bit; b must not be empty.
inline int lsb(u64 b) { return __builtin_ctzll(b); }

// Index of the highest set bit; b must not be empty.
inline int msb(u64 b) { return 63 ^ __builtin_clzll(b); }

// Clears the lowest set bit (one BLSR in the bit-extract builds).
inline u64 clear_lsb(u64 b) {
#if MORV_PEXT
  return _blsr_u64(b);
#else
  return b & (b - 1);
#endif
}

// Returns the index of the lowest set bit and clears it; b must not be empty.
inline int pop_lsb(u64& b) {
  const int s = lsb(b);
  b = clear_lsb(b);
  return s;
}

inline bool more_than_one(u64 b) { return clear_lsb(b) != 0; }

// Parallel bit extract, portable: bit k of the result is the bit of b under the k-th lowest bit
// of mask.
inline u64 pext_sw(u64 b, u64 mask) {
  u64 result = 0;
  for (u64 bit = 1; mask; bit <<= 1) {
    if (b & mask & (0 - mask)) result |= bit;
    mask &= mask - 1;
  }
  return result;
}

// Parallel bit extract as the slider lookups use it: the instruction in the bit-extract
// builds, the portable loop elsewhere.
inline u64 pext(u64 b, u64 mask) {
#if MORV_PEXT
  return _pext_u64(b, mask);
#else
  return pext_sw(b, mask);
#endif
}
