// The millisecond clock and a short sleep.
#pragma once

#include <cstdint>

// Monotonic milliseconds, 64 bits wide so it never wraps in practice.
std::uint64_t tick_ms();
// Sleeps for about `ms` milliseconds.
void sleep_ms(unsigned ms);
