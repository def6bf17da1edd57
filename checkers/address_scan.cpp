// Exact address scanners: short loops over bytes, one pass, no locale.
#include "checkers/address_scan.h"

#include <string.h>

#include "engine/chars.h"

namespace {

// Hexadecimal value of each byte, or -1; a table, as the IPv6 and Ethernet
// scanners ask it of every byte.
struct hex_table {
  int8_t value[256];
  constexpr hex_table() : value() {
    for (int c = 0; c < 256; ++c) value[c] = -1;
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<int8_t>(c - 'A' + 10);
  }
};
constexpr hex_table HEX;

inline int hex_of(char c) { return HEX.value[static_cast<unsigned char>(c)]; }

// The value of a decimal digit byte; above 9 for any other byte.
inline unsigned digit_of(char c) { return static_cast<unsigned char>(c) - static_cast<unsigned>('0'); }

}  // namespace

const char *dt_scan_ip4(const char *at, uint8_t out[4]) {
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (*at != '.') return nullptr;
      ++at;
    }
    unsigned number = digit_of(*at);
    if (number > 9) return nullptr;
    ++at;
    unsigned digit = digit_of(*at);
    if (digit <= 9) {
      if (number == 0) return nullptr;  // a part of two or more digits never begins with 0
      number = number * 10 + digit;
      digit = digit_of(*++at);
      if (digit <= 9) {
        number = number * 10 + digit;
        if (number > 255 || digit_of(*++at) <= 9) return nullptr;
      }
    }
    out[part] = static_cast<uint8_t>(number);
  }
  return at;
}

const char *dt_scan_ip6(const char *at, uint8_t out[16]) {
  int filled = 0;  // bytes of `out` written
  int gap = -1;    // where "::" stands in `out`, or -1
  if (*at == ':') {
    if (at[1] != ':') return nullptr;
    ++at;  // the second ":" of a leading "::" is read as an empty group
  }
  const char *group = at;
  for (;;) {
    unsigned number = 0;
    int digits = 0;
    for (int digit; (digit = hex_of(*at)) >= 0; ++at) {
      if (digits == 4) return nullptr;
      number = number << 4 | static_cast<unsigned>(digit);
      ++digits;
    }
    if (*at == ':') {
      ++at;
      if (digits == 0) {
        if (gap >= 0) return nullptr;
        gap = filled;
      } else {
        if (filled == 16) return nullptr;
        out[filled++] = static_cast<uint8_t>(number >> 8);
        out[filled++] = static_cast<uint8_t>(number);
      }
      group = at;
      continue;
    }
    if (*at == '.') {
      // The group read as hexadecimal is read again as the first part of
      // a dotted IPv4 address, which must end the text.
      if (filled > 12) return nullptr;
      at = dt_scan_ip4(group, out + filled);
      if (at == nullptr) return nullptr;
      filled += 4;
      break;
    }
    if (digits > 0) {
      if (filled == 16) return nullptr;
      out[filled++] = static_cast<uint8_t>(number >> 8);
      out[filled++] = static_cast<uint8_t>(number);
    } else if (gap != filled) {
      return nullptr;  // the text is empty, or ends in a ":" after a group
    }
    break;
  }
  if (gap < 0) return filled == 16 ? at : nullptr;
  if (filled == 16) return nullptr;  // "::" stands for at least one group
  const int tail = filled - gap;
  memmove(out + 16 - tail, out + gap, static_cast<size_t>(tail));
  memset(out + gap, 0, static_cast<size_t>(16 - tail - gap));
  return at;
}

bool dt_scan_ether(const char *at, uint8_t out[6]) {
  // Groups one to five: one digit before a ":", else two digits and a ":".
  for (int part = 0; part < 5; ++part) {
    const int high = hex_of(*at++);
    if (high < 0) return false;
    unsigned number = static_cast<unsigned>(high);
    if (*at != ':') {
      const int low = hex_of(*at++);
      if (low < 0 || *at != ':') return false;
      number = number << 4 | static_cast<unsigned>(low);
    }
    out[part] = static_cast<uint8_t>(number);
    ++at;
  }
  // The sixth group: one digit before the end or white space, else two
  // digits, after which nothing is looked at.
  const int high = hex_of(*at++);
  if (high < 0) return false;
  unsigned number = static_cast<unsigned>(high);
  if (*at != '\0' && !dt_is_space(*at)) {
    const int low = hex_of(*at);
    if (low < 0) return false;
    number = number << 4 | static_cast<unsigned>(low);
  }
  out[5] = static_cast<uint8_t>(number);
  return true;
}
