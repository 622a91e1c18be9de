// Build settings, turned once into constants so ordinary code can test them.
#pragma once

#ifndef MORV_REVISION_29
#define MORV_REVISION_29 0
#endif
#ifndef MORV_PEXT
#define MORV_PEXT 0
#endif
#ifndef MORV_LARGE_PAGES
#define MORV_LARGE_PAGES 0
#endif

constexpr bool kRevision29 = MORV_REVISION_29 != 0;
constexpr bool kPext = MORV_PEXT != 0;
constexpr bool kLargePages = MORV_LARGE_PAGES != 0;
constexpr bool kIs64Bit = sizeof(void*) == 8;

static_assert(!(kPext && !kIs64Bit), "the bit-extract slider index exists only in 64-bit builds");

// The banner names the revision and, in 64-bit builds, the word size.
constexpr const char* kBanner = kRevision29 ? (kIs64Bit ? "Morv 2.9 alpha x64" : "Morv 2.9 alpha")
                                            : (kIs64Bit ? "Morv 2.8 beta x64" : "Morv 2.8 beta");
