// The registry: the rows of engine/datatypes.h bound to their handlers, and
// the label index computed from them.
#include <bit>

#include "checkers/checkers.h"
#include "engine/chars.h"
#include "engine/combinators.h"
#include "engine/label_index.h"

// constexpr so that the label index below is computed from these very rows.
#define DT_REGISTRY_ROW(name, handler, explainer, result, store, combinator, arguments, meaning) \
  {name, result, handler},
constexpr dt_checker dt_checkers[] = {
    DT_DATATYPES(DT_REGISTRY_ROW){nullptr, DTR_NONE, nullptr},
};
#undef DT_REGISTRY_ROW

namespace {

constexpr int32_t ROWS = DT_CHECKER_COUNT;

constexpr size_t name_length(const char *name) {
  size_t n = 0;
  while (name[n] != '\0') ++n;
  return n;
}

constexpr bool lengths_fit() {
  size_t shortest = 100, longest = 0;
  for (int32_t row = 0; row < ROWS; ++row) {
    const size_t n = name_length(dt_checkers[row].name);
    shortest = n < shortest ? n : shortest;
    longest = n > longest ? n : longest;
  }
  return shortest == DT_LABEL_SHORTEST && longest == DT_LABEL_LONGEST;
}
static_assert(lengths_fit(), "DT_LABEL_SHORTEST and DT_LABEL_LONGEST are the names' lengths");

// The word a load of `size` bytes at `bytes` gives on this machine.
constexpr uint64_t word_of(const char *bytes, size_t size) {
  uint64_t word = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint64_t byte = static_cast<unsigned char>(bytes[i]);
    const size_t place = std::endian::native == std::endian::little ? i : size - 1 - i;
    word |= byte << (8 * place);
  }
  return word;
}

constexpr size_t word_size(size_t length) { return length >= 8 ? 8 : length >= 4 ? 4 : 2; }

constexpr dt_label_words words_of(const char *name) {
  const size_t length = name_length(name);
  const size_t size = word_size(length);
  return {word_of(name, size), word_of(name + length - size, size)};
}

struct name_keys {
  dt_label_words words[DT_CHECKER_COUNT];
  uint64_t length[DT_CHECKER_COUNT];
};

constexpr name_keys KEYS = [] {
  name_keys keys{};
  for (int32_t row = 0; row < ROWS; ++row) {
    keys.words[row] = words_of(dt_checkers[row].name);
    keys.length[row] = name_length(dt_checkers[row].name);
  }
  return keys;
}();

constexpr bool spreads(uint64_t multiplier) {
  bool taken[DT_LABEL_SLOTS] = {};
  for (int32_t row = 0; row < ROWS; ++row) {
    const uint32_t slot = dt_label_slot(KEYS.words[row], KEYS.length[row], multiplier);
    if (taken[slot]) return false;
    taken[slot] = true;
  }
  return true;
}

// Odd multipliers drawn from a fixed sequence until one spreads the names.
constexpr uint64_t MULTIPLIER = [] {
  uint64_t state = 0x9e3779b97f4a7c15u;
  uint64_t m = state | 1;
  while (!spreads(m)) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    m = state | 1;
  }
  return m;
}();

// No name reads as a number: none begins with a digit or like "inf" or "nan"
// (strtod would take those first), so a bare name needs no number reading.
constexpr bool reads_as_number(const char *name) {
  const char a = dt_to_lower(name[0]), b = dt_to_lower(name[1]), c = name[1] ? dt_to_lower(name[2]) : '\0';
  return (a >= '0' && a <= '9') || (a == 'i' && b == 'n' && c == 'f') ||
         (a == 'n' && b == 'a' && c == 'n');
}
constexpr bool no_name_reads_as_number() {
  for (int32_t row = 0; row < ROWS; ++row) {
    if (reads_as_number(dt_checkers[row].name)) return false;
  }
  return true;
}
static_assert(no_name_reads_as_number(), "a name that strtod reads cannot take the bare-name path");

}  // namespace

constexpr dt_label_index dt_labels = [] {
  dt_label_index index{};
  index.multiplier = MULTIPLIER;
  for (uint32_t slot = 0; slot < DT_LABEL_SLOTS; ++slot) index.row[slot] = -1;
  for (int32_t row = 0; row < ROWS; ++row) {
    index.row[dt_label_slot(KEYS.words[row], KEYS.length[row], MULTIPLIER)] =
        static_cast<int8_t>(row);
    index.rows[row] = {KEYS.words[row], KEYS.length[row]};
  }
  return index;
}();
