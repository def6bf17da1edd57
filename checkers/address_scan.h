// Before editing anything here, read CONTRIBUTING.md at the project root.
// Exact scanners of address text: they accept the same texts as libc's
// inet_pton (AF_INET, AF_INET6) and ether_aton, give the same bytes in
// network order, and consult no locale.
#pragma once

#include <stdint.h>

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
