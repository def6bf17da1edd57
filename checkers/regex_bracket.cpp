// Bracket expressions as glibc reads them in the C locale: a byte is a
// character, ranges run by byte value, classes are ASCII, and an equivalence
// class or collating symbol names exactly one byte.
#include <string.h>

#include "checkers/regex_compile.h"

namespace {

// Asks the predicate about all 256 byte values. Being constexpr, it lets the class table and the
// word set be built at compile time.
template <typename Has>
constexpr regex_byteset bytes_where(Has has) {
  regex_byteset set{};
  for (int c = 0; c < 256; ++c) {
    // Byte c is bit c & 31 of word c >> 5, so 'A' (65) is bit 1 of word 2.
    if (has(static_cast<unsigned char>(c))) set.bits[c >> 5] |= 1u << (c & 31);
  }
  return set;
}

constexpr bool is_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alnum(unsigned char c) { return is_alpha(c) || is_digit(c); }
constexpr bool is_graph(unsigned char c) { return c > 0x20 && c < 0x7f; }
// The span from '\t' to '\r' is bytes 9 to 13: tab, newline, vertical tab, form feed and carriage
// return.
constexpr bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct char_class {
  const char *name;
  regex_byteset bytes;
};

// The order matters: regex_space_bytes takes "space" by its index, 5.
constexpr char_class CLASSES[] = {
    {"alpha", bytes_where(is_alpha)},
    {"digit", bytes_where(is_digit)},
    {"alnum", bytes_where(is_alnum)},
    {"upper", bytes_where([](unsigned char c) { return c >= 'A' && c <= 'Z'; })},
    {"lower", bytes_where([](unsigned char c) { return c >= 'a' && c <= 'z'; })},
    {"space", bytes_where(is_space)},
    {"blank", bytes_where([](unsigned char c) { return c == ' ' || c == '\t'; })},
    {"punct", bytes_where([](unsigned char c) { return is_graph(c) && !is_alnum(c); })},
    {"print", bytes_where([](unsigned char c) { return c >= 0x20 && c < 0x7f; })},
    {"graph", bytes_where(is_graph)},
    {"cntrl", bytes_where([](unsigned char c) { return c < 0x20 || c == 0x7f; })},
    {"xdigit", bytes_where([](unsigned char c) {
       return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
     })},
};

constexpr regex_byteset WORD_BYTES = bytes_where([](unsigned char c) { return is_alnum(c) || c == '_'; });

// Needs low <= high < 256, which regex_read_bracket ensures. It fills a word at a time: '0' to 'A'
// (48 to 65) sets bits 16 to 31 of word 1, then bits 0 and 1 of word 2.
void add_range(regex_byteset *set, unsigned low, unsigned high) {
  for (unsigned word = low >> 5; word <= high >> 5; ++word) {
    const unsigned from = word == low >> 5 ? low & 31 : 0;
    const unsigned to = word == high >> 5 ? high & 31 : 31;
    // Both shift counts stay within 0 to 31, so a full word never shifts by 32, which would be
    // undefined.
    set->bits[word] |= (~0u >> (31 - to)) & (~0u << from);
  }
}

void add_bytes(regex_byteset *set, const regex_byteset &more) {
  for (int i = 0; i < 8; ++i) set->bits[i] |= more.bits[i];
}

// One member of the list: a byte, or "[:name:]", "[=x=]", "[.x.]".
struct element {
  // BYTE and COLLATING may bound a range, the other two may not. Only CLASS sets cls; the rest
  // carry their value in byte.
  enum kind_t { BYTE, CLASS, EQUIVALENT, COLLATING } kind;
  unsigned char byte;
  const char_class *cls;
};

// Reads the element at *at (which is inside the list); false when the
// pattern is malformed there.
bool read_element(std::string_view pattern, size_t *at, element *out) {
  const size_t i = *at;
  // A "[" that ends the pattern gets '\0' here and so reads as a plain byte.
  const char open = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
  if (pattern[i] != '[' || (open != ':' && open != '=' && open != '.')) {
    *out = {element::BYTE, static_cast<unsigned char>(pattern[i]), nullptr};
    *at = i + 1;
    return true;
  }
  // The name runs to the first closing pair of its own kind.
  size_t end = i + 2;
  while (end + 1 < pattern.size() && !(pattern[end] == open && pattern[end + 1] == ']')) ++end;
  // An opened name that never closes is an error; it does not fall back to a literal "[".
  if (end + 1 >= pattern.size()) return false;
  const std::string_view name(pattern.data() + i + 2, end - (i + 2));
  *at = end + 2;
  if (open == ':') {
    for (const char_class &cls : CLASSES) {
      if (name.size() == strlen(cls.name) && name == cls.name) {
        *out = {element::CLASS, 0, &cls};
        return true;
      }
    }
    return false;
  }
  // Rejects the empty "[..]" as well as longer names such as "[.space.]", while "[.].]" names "]".
  if (name.size() != 1) return false;
  *out = {open == '=' ? element::EQUIVALENT : element::COLLATING, static_cast<unsigned char>(name[0]), nullptr};
  return true;
}

}  // namespace

regex_byteset regex_word_bytes() { return WORD_BYTES; }
regex_byteset regex_space_bytes() { return CLASSES[5].bytes; }

// On failure *at is unmoved and *set may hold some of the members, so the set counts only with
// REGEX_OK.
regex_status regex_read_bracket(std::string_view pattern, size_t *at, regex_byteset *set) {
  *set = {};
  size_t i = *at;
  const bool negated = i < pattern.size() && pattern[i] == '^';
  if (negated) ++i;
  bool first = true;
  for (;;) {
    if (i >= pattern.size()) return REGEX_SYNTAX;
    // A "]" in first place, even after "^", is a member: "[]a]" holds "]" and "a".
    if (pattern[i] == ']' && !first) break;
    first = false;
    element low{element::BYTE, static_cast<unsigned char>(pattern[i]), nullptr};
    if (pattern[i] == '[') {
      if (!read_element(pattern, &i, &low)) return REGEX_SYNTAX;
    } else {
      ++i;
    }
    // A "-" just before the closing "]" is no range; the next turn of the loop adds it as a byte,
    // as in "[a-]".
    const bool range = i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']';
    if (!range) {
      if (low.kind == element::CLASS) {
        add_bytes(set, low.cls->bytes);
      } else {
        regex_set_add(set, low.byte);
      }
      continue;
    }
    ++i;  // the "-"
    element high{element::BYTE, static_cast<unsigned char>(pattern[i]), nullptr};
    if (low.kind == element::CLASS || low.kind == element::EQUIVALENT) return REGEX_SYNTAX;
    if (pattern[i] == '[') {
      if (!read_element(pattern, &i, &high)) return REGEX_SYNTAX;
    } else {
      ++i;
    }
    if (high.kind == element::CLASS || high.kind == element::EQUIVALENT) return REGEX_SYNTAX;
    // Equal ends pass, so "a-a" is just "a". The bytes are unsigned, so those from 0x80 up sort
    // after ASCII.
    if (high.byte < low.byte) return REGEX_SYNTAX;
    add_range(set, low.byte, high.byte);
    // A range ends a member: "a-c-e" is malformed, "a-c-]" is not.
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') return REGEX_SYNTAX;
  }
  // Complementing waits until the whole list is read, and covers all 256 values, newline and zero
  // included.
  if (negated) {
    for (uint32_t &word : set->bits) word = ~word;
  }
  *at = i + 1;
  return REGEX_OK;
}
