// A deterministic generator (splitmix64) for generated test and benchmark
// corpora: the same seed gives the same values on every machine.
#pragma once

#include <stdint.h>
#include <string.h>

struct splitmix {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  bool chance(uint32_t percent) { return below(100) < percent; }
  char pick(const char *alphabet) { return alphabet[below(static_cast<uint32_t>(strlen(alphabet)))]; }
};
