// Processor features, read once at start-up with the identification instruction.
#pragma once

extern bool cpu_has_popcnt;  // leaf 1 ECX bit 23: chooses the evaluation's popcount variant
extern bool cpu_has_htt;     // leaf 1 EDX bit 28: enables the hyper-threading probe
extern bool cpu_has_bmi1;    // leaf 7 EBX bit 3
extern bool cpu_has_bmi2;    // leaf 7 EBX bit 8 (the bit-extract instruction)

void detect_cpu_features();
// A bit-extract build cannot run without BMI1 and BMI2: it prints one line on stderr and exits
// with status 1. Call before anything else runs; other builds return at once.
void require_build_cpu_features();
