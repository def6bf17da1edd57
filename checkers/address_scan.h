// Before editing anything here, read CONTRIBUTING.md at the project root.
// Exact scanners of address text: they accept the same texts as libc's
// inet_pton (AF_INET, AF_INET6) and ether_aton, give the same bytes in
// network order, and consult no locale.
#pragma once

#include <stdint.h>

#include "checkers/fault.h"

// The IP scanners read an address from the start of `text` and answer where
// they stopped, or null when they met a fault. They never read past a byte
// outside their alphabet (digits and "." for IPv4; hexadecimal digits, ":"
// and "." for IPv6), so for the first such byte `end`, a "/" or the
// terminating zero for instance, the text before `end` is an address of the
// family exactly when the answer is `end`. `out` is written even on failure.
const char *dt_scan_ip4(const char *text, uint8_t out[4]);
const char *dt_scan_ip6(const char *text, uint8_t out[16]);

// True when zero-terminated `text` begins with an Ethernet address as
// ether_aton reads it; what follows the sixth group is not looked at.
bool dt_scan_ether(const char *text, uint8_t out[6]);

// The same scans, telling `faults` where they fail.
const char *dt_scan_ip4_told(const char *text, uint8_t out[4], const dt_telling &faults);
const char *dt_scan_ip6_told(const char *text, uint8_t out[16], const dt_telling &faults);
bool dt_scan_ether_told(const char *text, uint8_t out[6], const dt_telling &faults);

// The scan a judge's sink asks for.
template <class R>
const char *dt_scan_ip4_with(const char *text, uint8_t out[4], const R &r) {
  if constexpr (R::telling) {
    return dt_scan_ip4_told(text, out, r);
  } else {
    return dt_scan_ip4(text, out);
  }
}

template <class R>
const char *dt_scan_ip6_with(const char *text, uint8_t out[16], const R &r) {
  if constexpr (R::telling) {
    return dt_scan_ip6_told(text, out, r);
  } else {
    return dt_scan_ip6(text, out);
  }
}

// An IPv4 scan's stop that is not the end: more parts, or a stray byte.
template <class R>
bool dt_no_ip4_end(const char *stop, const R &r) {
  if constexpr (R::telling) {
    if (*stop != '.') return r.no_byte(DT_REASON_BYTE_NOT_ALLOWED, stop);
    int64_t parts = 4;
    for (const char *at = stop; (*at >= '0' && *at <= '9') || *at == '.'; ++at) parts += *at == '.';
    return r.no(DT_REASON_IP4_PARTS, parts);
  }
  return false;
}

// "ipaddr" told, for the checkers of other families that try it.
bool dt_ipaddr_told(dt_context *ctx, int32_t argc, const dt_telling &faults);
