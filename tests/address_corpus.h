// Seeded generators of texts near the address forms, shared by the tests
// that compare the address scanners and checkers with glibc.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/joined.h"
#include "tests/splitmix.h"

namespace address_corpus {

using rng = splitmix;

// A text as a C literal, for failure messages.
inline std::string shown(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  return out + "\"";
}

// The bytes that address texts are made of, and the mistakes around them.
constexpr const char *ALPHABET = "0123456789abcdefABCDEFx.:/% ";

inline std::string decimal_part(rng &r) {
  switch (r.below(8)) {
    case 0: return std::to_string(r.below(10));
    case 1: return std::to_string(250 + r.below(10));  // around 255
    case 2: return joined("0", std::to_string(r.below(100)));  // leading zero
    case 3: return std::to_string(r.below(2000));
    default: return std::to_string(r.below(256));
  }
}

inline std::string dotted(rng &r) {
  std::string out = decimal_part(r);
  for (int i = 1; i < 4; ++i) out += joined(".", decimal_part(r));
  return out;
}

inline std::string hex_group(rng &r, unsigned value) {
  static const char lower[] = "0123456789abcdef";
  static const char upper[] = "0123456789ABCDEF";
  // Filled from the end, as the lowest digit comes first.
  char digits[16];
  size_t start = sizeof digits;
  for (unsigned v = value; v != 0; v >>= 4) digits[--start] = (r.chance(30) ? upper : lower)[v & 15];
  if (start == sizeof digits) digits[--start] = '0';
  const uint32_t width = r.below(6);  // up to 5 digits, one past the limit
  while (sizeof digits - start < width) digits[--start] = '0';
  return std::string(digits + start, sizeof digits - start);
}

// An IPv6 text of random groups, many of them zero: in full, with "::" over
// a run of groups (zero or not, so that the expansion is tested too), with
// the last 32 bits dotted, or with a group too many or too few.
inline std::string ip6_text(rng &r) {
  unsigned groups[8];
  for (unsigned &g : groups) g = r.chance(40) ? 0 : (r.chance(50) ? r.below(0x10000) : r.below(0x100));
  int count = 8;
  const bool embedded = r.chance(25);
  if (embedded) count = 6;
  if (r.chance(10)) count += r.chance(50) ? 1 : -1;
  int gap_at = -1, gap_length = 0;
  if (r.chance(70)) {
    gap_at = static_cast<int>(r.below(static_cast<uint32_t>(count) + 1));
    gap_length = static_cast<int>(r.below(static_cast<uint32_t>(count - gap_at) + 1));
  }
  std::string out;
  for (int i = 0; i <= count; ++i) {
    if (i == gap_at) {
      out += "::";
      i += gap_length;  // a gap of no group at all is a mistake to test too
    }
    if (i >= count) break;
    if (!out.empty() && out.back() != ':') out += ':';
    out += hex_group(r, groups[i % 8]);
  }
  if (embedded) {
    if (!out.empty() && out.back() != ':') out += ':';
    out += dotted(r);
  }
  return out;
}

inline std::string ether_text(rng &r) {
  std::string out;
  const int groups = 5 + static_cast<int>(r.below(3));
  for (int i = 0; i < groups; ++i) {
    if (i > 0) out += r.chance(95) ? ':' : r.pick("-.: ");
    const int digits = r.chance(10) ? static_cast<int>(r.below(4)) : 1 + static_cast<int>(r.below(2));
    for (int k = 0; k < digits; ++k) out += r.pick("0123456789abcdefABCDEF");
  }
  if (r.chance(30)) {
    static const char *const tails[] = {" ", "\t", "\n", "\v", "\f", "\r", ":", "x", " x", "/", "%", "\x80", "\xa0"};
    out += tails[r.below(sizeof tails / sizeof *tails)];
  }
  return out;
}

// One to three edits: a byte replaced, inserted, removed or doubled.
inline std::string mutated(rng &r, std::string text, const char *alphabet) {
  const uint32_t edits = 1 + r.below(3);
  for (uint32_t e = 0; e < edits; ++e) {
    const size_t at = text.empty() ? 0 : r.below(static_cast<uint32_t>(text.size()));
    switch (r.below(4)) {
      case 0:
        if (!text.empty()) text[at] = r.pick(alphabet);
        break;
      case 1: text.insert(text.begin() + static_cast<long>(at), r.pick(alphabet)); break;
      case 2:
        if (!text.empty()) text.erase(at, 1);
        break;
      default:
        if (!text.empty()) text.insert(text.begin() + static_cast<long>(at), text[at]);
        break;
    }
  }
  return text;
}

inline std::string random_text(rng &r, const char *alphabet, uint32_t max_length) {
  std::string out;
  const uint32_t length = r.below(max_length + 1);
  for (uint32_t i = 0; i < length; ++i) out += r.pick(alphabet);
  return out;
}

// Every text of up to `length` bytes over `alphabet`.
template <typename Each>
inline void every_text(const char *alphabet, size_t length, Each each) {
  const size_t size = strlen(alphabet);
  std::string text;
  std::vector<size_t> digits;
  for (size_t n = 0; n <= length; ++n) {
    digits.assign(n, 0);
    text.assign(n, alphabet[0]);
    for (;;) {
      each(text);
      size_t i = 0;
      while (i < n && ++digits[i] == size) {
        digits[i] = 0;
        text[i] = alphabet[0];
        ++i;
      }
      if (i == n) break;
      text[i] = alphabet[digits[i]];
    }
  }
}

}  // namespace address_corpus
