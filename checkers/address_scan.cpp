// Exact address scanners: short loops over bytes, one pass, no locale.
#include "checkers/address_scan.h"

#include <string.h>

#include "engine/chars.h"
#include "checkers/fault.h"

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

// The value of the digits at `at`, however many, saturated.
int64_t digits_value(const char *at) {
  int64_t value = 0;
  for (unsigned digit; (digit = digit_of(*at)) <= 9; ++at) value = value < 1000000000 ? value * 10 + digit : value;
  return value;
}

// Where a part should begin and no digit stands.
template <class R>
bool no_part(const char *at, int part, const R &r) {
  if (*at == '.' || *at == '\0' || *at == '/') return r.no(DT_REASON_IP4_PART_EMPTY, part + 1);
  return r.no_byte(DT_REASON_BYTE_NOT_ALLOWED, at);
}

template <class R>
const char *scan_ip4(const char *at, uint8_t out[4], const R &r) {
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (*at != '.') {
        if (*at == '\0' || *at == '/') r.no(DT_REASON_IP4_PARTS, part);
        else r.no_byte(DT_REASON_BYTE_NOT_ALLOWED, at);
        return nullptr;
      }
      ++at;
    }
    const char *start = at;
    unsigned number = digit_of(*at);
    if (number > 9) return no_part(at, part, r), nullptr;
    ++at;
    unsigned digit = digit_of(*at);
    if (digit <= 9) {
      // a part of two or more digits never begins with 0
      if (number == 0) return r.no(DT_REASON_IP4_LEADING_ZERO, part + 1), nullptr;
      number = number * 10 + digit;
      digit = digit_of(*++at);
      if (digit <= 9) {
        number = number * 10 + digit;
        if (number > 255 || digit_of(*++at) <= 9) {
          r.no(DT_REASON_IP4_PART_ABOVE, part + 1, R::telling ? digits_value(start) : 0);
          return nullptr;
        }
      }
    }
    out[part] = static_cast<uint8_t>(number);
  }
  return at;
}

template <class R>
const char *scan_ip6(const char *at, uint8_t out[16], const R &r) {
  int filled = 0;  // bytes of `out` written
  int gap = -1;    // where "::" stands in `out`, or -1
  if (*at == ':') {
    if (at[1] != ':') return r.no_at(DT_REASON_IP6_LONE_COLON, at), nullptr;
    ++at;  // the second ":" of a leading "::" is read as an empty group
  }
  const char *group = at;
  for (;;) {
    unsigned number = 0;
    int digits = 0;
    for (int digit; (digit = hex_of(*at)) >= 0; ++at) {
      if (digits == 4) return r.no(DT_REASON_IP6_GROUP_DIGITS, filled / 2 + 1), nullptr;
      number = number << 4 | static_cast<unsigned>(digit);
      ++digits;
    }
    if (*at == ':') {
      ++at;
      if (digits == 0) {
        if (gap >= 0) return r.no_at(DT_REASON_IP6_SECOND_GAP, at - 2), nullptr;
        gap = filled;
      } else {
        if (filled == 16) return r.no(gap < 0 ? DT_REASON_IP6_GROUPS : DT_REASON_IP6_GROUPS_AROUND_GAP, 9), nullptr;
        out[filled++] = static_cast<uint8_t>(number >> 8);
        out[filled++] = static_cast<uint8_t>(number);
      }
      group = at;
      continue;
    }
    if (*at == '.') {
      // The group read as hexadecimal is read again as the first part of
      // a dotted IPv4 address, which must end the text.
      if (filled > 12) return r.no(DT_REASON_IP6_IP4_PLACE, filled / 2), nullptr;
      at = scan_ip4(group, out + filled, r);
      if (at == nullptr) return nullptr;
      filled += 4;
      break;
    }
    if (digits > 0) {
      if (filled == 16) return r.no(gap < 0 ? DT_REASON_IP6_GROUPS : DT_REASON_IP6_GROUPS_AROUND_GAP, 9), nullptr;
      out[filled++] = static_cast<uint8_t>(number >> 8);
      out[filled++] = static_cast<uint8_t>(number);
    } else if (gap != filled) {
      // the text is empty, or ends in a ":" after a group
      if (R::telling && *at != '\0' && *at != '/') return r.no_byte(DT_REASON_BYTE_NOT_ALLOWED, at), nullptr;
      return r.no_at(DT_REASON_IP6_LONE_COLON, at - 1), nullptr;
    }
    break;
  }
  if (gap < 0) return filled == 16 ? at : (r.no(DT_REASON_IP6_GROUPS, filled / 2), nullptr);
  // "::" stands for at least one group
  if (filled == 16) return r.no(DT_REASON_IP6_GROUPS_AROUND_GAP, 8), nullptr;
  const int tail = filled - gap;
  memmove(out + 16 - tail, out + gap, static_cast<size_t>(tail));
  memset(out + gap, 0, static_cast<size_t>(16 - tail - gap));
  return at;
}

// Where a group should begin or go on: its end tells how many bytes came.
template <class R>
bool no_group(const char *at, int bytes, const R &r) {
  if (*at == '\0') return r.no(DT_REASON_MAC_BYTES, bytes);
  return r.no_byte(DT_REASON_BYTE_NOT_ALLOWED, at);
}

template <class R>
bool scan_ether(const char *at, uint8_t out[6], const R &r) {
  // Groups one to five: one digit before a ":", else two digits and a ":".
  for (int part = 0; part < 5; ++part) {
    const int high = hex_of(*at);
    if (high < 0) return no_group(at, part, r);
    ++at;
    unsigned number = static_cast<unsigned>(high);
    if (*at != ':') {
      const int low = hex_of(*at);
      if (low < 0) return no_group(at, part + (*at == '\0'), r);
      ++at;
      if (*at != ':') {
        if (R::telling && hex_of(*at) >= 0) return r.no(DT_REASON_MAC_GROUP_DIGITS, part + 1);
        return no_group(at, part + (*at == '\0'), r);
      }
      number = number << 4 | static_cast<unsigned>(low);
    }
    out[part] = static_cast<uint8_t>(number);
    ++at;
  }
  // The sixth group: one digit before the end or white space, else two
  // digits, after which nothing is looked at.
  const int high = hex_of(*at);
  if (high < 0) return no_group(at, 5, r);
  ++at;
  unsigned number = static_cast<unsigned>(high);
  if (*at != '\0' && !dt_is_space(*at)) {
    const int low = hex_of(*at);
    if (low < 0) return r.no_byte(DT_REASON_BYTE_NOT_ALLOWED, at);
    number = number << 4 | static_cast<unsigned>(low);
  }
  out[5] = static_cast<uint8_t>(number);
  return true;
}

}  // namespace

const char *dt_scan_ip4(const char *text, uint8_t out[4]) { return scan_ip4(text, out, dt_quiet{}); }
const char *dt_scan_ip6(const char *text, uint8_t out[16]) { return scan_ip6(text, out, dt_quiet{}); }
bool dt_scan_ether(const char *text, uint8_t out[6]) { return scan_ether(text, out, dt_quiet{}); }

const char *dt_scan_ip4_told(const char *text, uint8_t out[4], const dt_telling &faults) {
  return scan_ip4(text, out, faults);
}
const char *dt_scan_ip6_told(const char *text, uint8_t out[16], const dt_telling &faults) {
  return scan_ip6(text, out, faults);
}
bool dt_scan_ether_told(const char *text, uint8_t out[6], const dt_telling &faults) {
  return scan_ether(text, out, faults);
}
