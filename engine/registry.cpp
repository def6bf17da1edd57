// The vocabulary: one constant row per datatype name, in a fixed order.
#include <string.h>

#include <bit>

#include "checkers.h"
#include "vocabulary.h"

// constexpr so that the label index below is computed from these very rows.
constexpr dt_checker dt_checkers[] = {
    {"or", DTR_NONE, check_or},
    {"and", DTR_NONE, check_and},
    {"not", DTR_NONE, check_not},
    {"neg", DTR_NONE, check_neg},
    {"list", DTR_NONE, check_list},
    {"min", DTR_NUMBER, check_min},
    {"max", DTR_NUMBER, check_max},
    {"range", DTR_NUMBER, check_range},
    {"minlength", DTR_STRING, check_minlength},
    {"maxlength", DTR_STRING, check_maxlength},
    {"rangelength", DTR_STRING, check_rangelength},
    {"integer", DTR_NUMBER, check_integer},
    {"uinteger", DTR_NUMBER, check_uinteger},
    {"float", DTR_NUMBER, check_float},
    {"ufloat", DTR_NUMBER, check_ufloat},
    {"bool", DTR_BOOL, check_bool},
    {"string", DTR_STRING, check_string},
    {"hexstring", DTR_STRING, check_hexstring},
    {"ip4addr", DTR_STRING, check_ip4addr},
    {"ip6addr", DTR_STRING, check_ip6addr},
    {"ipaddr", DTR_STRING, check_ipaddr},
    {"cidr4", DTR_STRING, check_cidr4},
    {"cidr6", DTR_STRING, check_cidr6},
    {"cidr", DTR_STRING, check_cidr},
    {"netmask4", DTR_STRING, check_netmask4},
    {"netmask6", DTR_STRING, check_netmask6},
    {"ipmask4", DTR_STRING, check_ipmask4},
    {"ipmask6", DTR_STRING, check_ipmask6},
    {"ipmask", DTR_STRING, check_ipmask},
    {"port", DTR_NUMBER, check_port},
    {"portrange", DTR_STRING, check_portrange},
    {"macaddr", DTR_STRING, check_macaddr},
    {"uciname", DTR_STRING, check_uciname},
    {"wpakey", DTR_STRING, check_wpakey},
    {"wepkey", DTR_STRING, check_wepkey},
    {"hostname", DTR_STRING, check_hostname},
    {"host", DTR_STRING, check_host},
    {"network", DTR_STRING, check_network},
    {"phonedigit", DTR_STRING, check_phonedigit},
    {"directory", DTR_STRING, check_directory},
    {"device", DTR_STRING, check_device},
    {"file", DTR_STRING, check_file},
    {"regex", DTR_STRING, check_regex},
    {"uci", DTR_STRING, check_uci},
    {nullptr, DTR_NONE, nullptr},
};

namespace {

constexpr int32_t ROWS = static_cast<int32_t>(sizeof dt_checkers / sizeof dt_checkers[0]) - 1;
static_assert(ROWS == DT_CHECKER_COUNT, "the registry has 44 rows and a terminator");

constexpr bool same_name(const char *a, const char *b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// Every row is described, in the same order (engine/vocabulary.h).
constexpr bool described() {
  for (int32_t row = 0; row < ROWS; ++row) {
    if (!same_name(dt_checkers[row].name, dt_vocabulary[row].name)) return false;
  }
  return true;
}
static_assert(described(), "dt_vocabulary describes the registry's rows in their order");

constexpr size_t name_length(const char *name) {
  size_t n = 0;
  while (name[n] != '\0') ++n;
  return n;
}

constexpr size_t SHORTEST = [] {
  size_t n = name_length(dt_checkers[0].name);
  for (int32_t row = 1; row < ROWS; ++row) {
    if (name_length(dt_checkers[row].name) < n) n = name_length(dt_checkers[row].name);
  }
  return n;
}();
constexpr size_t LONGEST = [] {
  size_t n = 0;
  for (int32_t row = 0; row < ROWS; ++row) {
    if (name_length(dt_checkers[row].name) > n) n = name_length(dt_checkers[row].name);
  }
  return n;
}();

// A perfect hash of the labels: length, first, third and last byte (the
// third tells ip4addr from ip6addr, the last cidr4 from cidr6) packed in one
// word and spread by a multiplier found at compile time, so that no two rows
// share a slot.
constexpr int SLOT_BITS = 7;
constexpr uint32_t SLOTS = 1u << SLOT_BITS;

constexpr uint32_t label_key(const char *label, size_t length) {
  const auto byte = [label](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(label[i]));
  };
  const size_t third = length > 2 ? 2 : length - 1;
  return byte(0) | byte(third) << 8 | byte(length - 1) << 16 | static_cast<uint32_t>(length) << 24;
}

constexpr uint32_t slot_of(uint32_t key, uint32_t multiplier) {
  return (key * multiplier) >> (32 - SLOT_BITS);
}

constexpr bool spreads(uint32_t multiplier) {
  bool taken[SLOTS] = {};
  for (int32_t row = 0; row < ROWS; ++row) {
    const char *name = dt_checkers[row].name;
    const uint32_t slot = slot_of(label_key(name, name_length(name)), multiplier);
    if (taken[slot]) return false;
    taken[slot] = true;
  }
  return true;
}

constexpr uint32_t MULTIPLIER = [] {
  uint32_t m = 0x9e3779b1u;
  while (!spreads(m)) m += 2;
  return m;
}();

static_assert(SHORTEST >= 2 && LONGEST <= 16, "names are compared as two words of up to 8 bytes");

// A name of 2 to 16 bytes compared as two words that together cover it: its
// first and last 2, 4 or 8 bytes (they overlap when the name is shorter than
// twice that), in the byte order of the machine, as a load would read them.
struct name_words {
  uint64_t head;
  uint64_t tail;
};

constexpr size_t word_size(size_t length) { return length >= 8 ? 8 : length >= 4 ? 4 : 2; }

constexpr uint64_t word_of(const char *bytes, size_t size) {
  uint64_t word = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint64_t byte = static_cast<unsigned char>(bytes[i]);
    const size_t place = std::endian::native == std::endian::little ? i : size - 1 - i;
    word |= byte << (8 * place);
  }
  return word;
}

uint64_t load_word(const char *bytes, size_t size) {
  if (size == 8) {
    uint64_t word;
    memcpy(&word, bytes, 8);
    return word;
  }
  if (size == 4) {
    uint32_t word;
    memcpy(&word, bytes, 4);
    return word;
  }
  uint16_t word;
  memcpy(&word, bytes, 2);
  return word;
}

struct label_index {
  int8_t row[SLOTS];
  uint8_t length[DT_CHECKER_COUNT];
  name_words words[DT_CHECKER_COUNT];
};

constexpr label_index INDEX = [] {
  label_index index{};
  for (uint32_t slot = 0; slot < SLOTS; ++slot) index.row[slot] = -1;
  for (int32_t row = 0; row < ROWS; ++row) {
    const char *name = dt_checkers[row].name;
    const size_t length = name_length(name);
    const size_t size = word_size(length);
    index.row[slot_of(label_key(name, length), MULTIPLIER)] = static_cast<int8_t>(row);
    index.length[row] = static_cast<uint8_t>(length);
    index.words[row] = {word_of(name, size), word_of(name + length - size, size)};
  }
  return index;
}();

}  // namespace

// Names are unique (a duplicate would have no slot of its own), so the one
// candidate in the label's slot is the first row that matches.
const dt_checker *dt_lookup_label(std::string_view label) {
  const size_t length = label.size();
  if (length < SHORTEST || length > LONGEST) return nullptr;
  const int8_t row = INDEX.row[slot_of(label_key(label.data(), length), MULTIPLIER)];
  if (row < 0 || INDEX.length[row] != length) return nullptr;
  const size_t size = word_size(length);
  const name_words &words = INDEX.words[row];
  if (load_word(label.data(), size) != words.head) return nullptr;
  if (load_word(label.data() + length - size, size) != words.tail) return nullptr;
  return &dt_checkers[row];
}
