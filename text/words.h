// Tests of eight bytes at once, for the writers' runs of plain bytes. Each
// answers for the word as a whole, exactly, so the order of the bytes in it
// (the machine's) is no matter.
#pragma once

#include <stdint.h>
#include <string.h>

constexpr uint64_t WORD_ONES = 0x0101010101010101u, WORD_HIGHS = 0x8080808080808080u;

// Whether any byte is 0.
constexpr bool word_has_zero(uint64_t word) { return ((word - WORD_ONES) & ~word & WORD_HIGHS) != 0; }
// Whether any byte is `byte`.
constexpr bool word_has(uint64_t word, uint8_t byte) { return word_has_zero(word ^ (byte * WORD_ONES)); }
// Whether any byte is below 0x20, or 0x7f or above: none of printable ASCII.
constexpr bool word_has_unprintable(uint64_t word) {
  return ((word | ((word - 0x20 * WORD_ONES) & ~word)) & WORD_HIGHS) != 0 || word_has(word, 0x7f);
}

inline uint64_t word_at(const char *at) {
  uint64_t word;
  memcpy(&word, at, sizeof word);
  return word;
}
