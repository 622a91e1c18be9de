// Decimal conversion in the manner of strtol with base 10, saturating to the 32-bit range: the
// original design's long was 32 bits wide, ours is 64, and values outside 32 bits must not wrap.
#pragma once

#include <cstdint>

// Leading white space skipped, optional sign, then digits up to the first other character;
// 0 when there are none. Never reads past the terminating zero. `end`, when given, receives the
// first character not consumed (the start of the text when nothing was converted).
inline std::int32_t parse_int32(const char* text, const char** end = nullptr) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') {
    if (end) *end = text;
    return 0;
  }
  std::int64_t value = 0;  // kept within 2^31 + 9 * 10, so it never overflows
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value <= std::int64_t(1) << 31) value = value * 10 + (*p - '0');
  }
  if (end) *end = p;
  if (negative) return value > std::int64_t(1) << 31 ? INT32_MIN : std::int32_t(-value);
  return value > INT32_MAX ? INT32_MAX : std::int32_t(value);
}
