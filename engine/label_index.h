// The registry's label index: a perfect hash of the row names, built at
// compile time from the rows themselves (registry.cpp), and the lookup that
// the compilers inline.
#pragma once

#include <stdint.h>
#include <string.h>

#include "engine/context.h"

constexpr int DT_LABEL_SLOT_BITS = 7;
constexpr uint32_t DT_LABEL_SLOTS = 1u << DT_LABEL_SLOT_BITS;
// The shortest and the longest name (registry.cpp asserts both); a name is
// compared as two words of up to 8 bytes.
constexpr size_t DT_LABEL_SHORTEST = 2;
constexpr size_t DT_LABEL_LONGEST = 11;
static_assert(DT_LABEL_LONGEST <= 16);

// A label of 2 to 11 bytes as two words that together cover it: its first
// and last 2, 4 or 8 bytes (they overlap when the label is shorter than
// twice that), as a load of the machine reads them. The words, which the
// comparison needs anyway, are also what the slot is hashed from.
struct dt_label_words {
  uint64_t head;
  uint64_t tail;
};

struct dt_label_row {
  dt_label_words words;
  uint64_t length;
};

struct dt_label_index {
  uint64_t multiplier;         // found at compile time: no two names share a slot
  int8_t row[DT_LABEL_SLOTS];  // -1: no name hashes here
  dt_label_row rows[DT_CHECKER_COUNT];
};

extern const dt_label_index dt_labels;

constexpr uint32_t dt_label_slot(const dt_label_words &words, uint64_t length,
                                 uint64_t multiplier) {
  const uint64_t mixed = words.head + words.tail * 8 + length;
  return static_cast<uint32_t>((mixed * multiplier) >> (64 - DT_LABEL_SLOT_BITS));
}

namespace dt_detail {

template <typename Word>
inline uint64_t load(const char *bytes) {
  Word word;
  memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace dt_detail

// The row named exactly by the `length` bytes at `label`, or null. Names are
// unique (a duplicate would have no slot of its own), so the one candidate in
// the label's slot is the first row that matches.
inline const dt_checker *dt_find_label(const char *label, size_t length) {
  if (length - DT_LABEL_SHORTEST > DT_LABEL_LONGEST - DT_LABEL_SHORTEST) return nullptr;
  dt_label_words words;
  if (length >= 8) {
    words = {dt_detail::load<uint64_t>(label), dt_detail::load<uint64_t>(label + length - 8)};
  } else if (length >= 4) {
    words = {dt_detail::load<uint32_t>(label), dt_detail::load<uint32_t>(label + length - 4)};
  } else {
    words = {dt_detail::load<uint16_t>(label), dt_detail::load<uint16_t>(label + length - 2)};
  }
  const int8_t row = dt_labels.row[dt_label_slot(words, length, dt_labels.multiplier)];
  if (row < 0) return nullptr;
  const dt_label_row &name = dt_labels.rows[row];
  if (((words.head ^ name.words.head) | (words.tail ^ name.words.tail) | (length ^ name.length)) != 0)
    return nullptr;
  return &dt_checkers[row];
}
