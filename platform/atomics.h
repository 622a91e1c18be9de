// Locked operations on words that live in shared memory, and the spin lock built from them.
// Other processes change these words at any moment, so every read in a wait loop is an atomic
// load (a plain read could be hoisted out of the loop) and every wait pauses the processor.
#pragma once

#include <emmintrin.h>

#include <cstdint>

inline void cpu_pause() { _mm_pause(); }

inline std::uint8_t atomic_load(const std::uint8_t* p) {
  return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}
inline std::int32_t atomic_load(const std::int32_t* p) {
  return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}
inline std::uint32_t atomic_load(const std::uint32_t* p) {
  return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}
inline std::uint64_t atomic_load(const std::uint64_t* p) {
  return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}
inline void atomic_store(std::int32_t* p, std::int32_t v) {
  __atomic_store_n(p, v, __ATOMIC_RELEASE);
}
inline void atomic_store(std::uint64_t* p, std::uint64_t v) {
  __atomic_store_n(p, v, __ATOMIC_RELEASE);
}

inline std::int32_t atomic_exchange(std::int32_t* p, std::int32_t v) {
  return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
inline bool atomic_compare_exchange(std::int32_t* p, std::int32_t expected, std::int32_t desired) {
  return __atomic_compare_exchange_n(p, &expected, desired, false, __ATOMIC_SEQ_CST,
                                     __ATOMIC_RELAXED);
}

inline void atomic_or(std::uint32_t* p, std::uint32_t bits) {
  __atomic_fetch_or(p, bits, __ATOMIC_SEQ_CST);
}
inline void atomic_or(std::uint64_t* p, std::uint64_t bits) {
  __atomic_fetch_or(p, bits, __ATOMIC_SEQ_CST);
}
inline void atomic_and(std::uint64_t* p, std::uint64_t bits) {
  __atomic_fetch_and(p, bits, __ATOMIC_SEQ_CST);
}
inline void atomic_add(std::uint64_t* p, std::uint64_t v) {
  __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST);
}

// Clears `bit` and tells whether it was set (the receiver's side of a message).
inline bool atomic_test_and_reset(std::uint32_t* p, std::uint32_t bit) {
  if ((__atomic_load_n(p, __ATOMIC_ACQUIRE) & bit) == 0) return false;  // the common case, no lock
  return (__atomic_fetch_and(p, ~bit, __ATOMIC_SEQ_CST) & bit) != 0;
}

// Spin lock on a shared word: 0 free, otherwise held. The taker writes its own non-zero mark
// (the main process 1), so that a waiter can tell who holds the lock.
inline bool spin_lock_is_held(const std::int32_t* lock) { return atomic_load(lock) != 0; }
inline void spin_lock_acquire(std::int32_t* lock, std::int32_t mark = 1) {
  while (!atomic_compare_exchange(lock, 0, mark)) {
    do cpu_pause();
    while (atomic_load(lock) != 0);
  }
}
inline void spin_lock_release(std::int32_t* lock) { atomic_exchange(lock, 0); }
