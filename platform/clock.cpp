/*
 * Reads the monotonic clock in whole milliseconds, and sleeps by resuming nanosleep with the
 * remaining time whenever a signal interrupts it.
 */
#include "platform/clock.h"

#include <errno.h>
#include <time.h>

std::uint64_t tick_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1000000u;
}

void sleep_ms(unsigned ms) {
  timespec wait;
  wait.tv_sec = ms / 1000;
  wait.tv_nsec = long(ms % 1000) * 1000000L;
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}
