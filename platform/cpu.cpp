// Compiled without the bit-manipulation extensions even in bit-extract builds, so that the test
// for them cannot itself use one of their instructions.
#pragma GCC push_options
#pragma GCC target("no-bmi,no-bmi2")

#include "platform/cpu.h"

#include <cpuid.h>
#include <stdio.h>
#include <stdlib.h>

#include "board/build_config.h"

bool cpu_has_popcnt = false;
bool cpu_has_htt = false;
bool cpu_has_bmi1 = false;
bool cpu_has_bmi2 = false;

void detect_cpu_features() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    cpu_has_popcnt = (ecx >> 23) & 1;
    cpu_has_htt = (edx >> 28) & 1;
  }
  eax = ebx = ecx = edx = 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
    cpu_has_bmi1 = (ebx >> 3) & 1;
    cpu_has_bmi2 = (ebx >> 8) & 1;
  }
}

void require_build_cpu_features() {
  if (!kPext) return;
  detect_cpu_features();
  if (cpu_has_bmi1 && cpu_has_bmi2) return;
  fputs("This build needs a processor with BMI1 and BMI2 (bit-extract); use a multiply build.\n",
        stderr);
  exit(1);
}

#pragma GCC pop_options
