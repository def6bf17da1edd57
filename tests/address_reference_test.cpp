// The twelve address checkers through dt_parse against their rules written
// out with libc, step by step: the length test, a working copy cut at the
// first "/", strtoull for the prefix length, inet_pton and ether_aton_r.
// Run on a seeded corpus of addresses with prefixes and masks, of their
// mistakes, and of values at the length limits.
#include <arpa/inet.h>
#include <ctype.h>
#include <gtest/gtest.h>
#include <netinet/ether.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "tests/address_corpus.h"
#include <dtcheck.h>

namespace {

using namespace address_corpus;

// inet_pton returns 1 only for a well-formed address and 0 for other text, so the result is
// compared with 1. Sixteen bytes hold either family.
bool ref_address(int family, const char *text) {
  uint8_t bytes[16];
  return inet_pton(family, text, bytes) == 1;
}

// strtoul's reading of base 10 with a 64-bit result, except that a "-"
// before a non-zero number fails instead of wrapping around.
bool ref_prefix(const char *prefix, unsigned long long bound) {
  char *end = nullptr;
  // An overflowing number comes back as the largest 64-bit value, which is above either bound
  // passed in. With no digits the result is 0 and `end` stays at the start: an empty prefix
  // therefore passes as 0, while "-" fails because `*end` is not the terminator.
  const unsigned long long number = strtoull(prefix, &end, 10);
  if (number > bound || *end != '\0') return false;
  // strtoull negates modulo 2^64, so "-18446744073709551584" reads as 32 and gets past the bound.
  // Only the sign, looked for behind the same leading white space, tells it from a real 32; "-0"
  // still passes.
  const char *sign = prefix;
  while (isspace(static_cast<unsigned char>(*sign))) ++sign;
  return !(*sign == '-' && number != 0);
}

// `limit` is exclusive and counts the whole value, prefix and padding included. It must not exceed
// 128, or the copy would overrun its buffer.
bool ref_cidr(int family, size_t limit, unsigned long long bound, const char *value) {
  if (strlen(value) >= limit) return false;
  char copy[128];
  strcpy(copy, value);
  char *slash = strchr(copy, '/');
  if (slash != nullptr) {
    *slash = '\0';
    // Only the first "/" cuts, so a second one stays in the prefix text and fails there as
    // trailing text.
    if (!ref_prefix(slash + 1, bound)) return false;
  }
  return ref_address(family, copy);
}

bool ref_netmask4(const char *text) {
  uint8_t b[4];
  if (inet_pton(AF_INET, text, b) != 1) return false;
  const uint32_t m = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                     static_cast<uint32_t>(b[2]) << 8 | b[3];
  // Zero is the mask of length 0, and __builtin_ctz is undefined for it.
  if (m == 0) return true;
  const int lowest = __builtin_ctz(m);
  return m == ~((1u << lowest) - 1u);
}

bool ref_netmask6(const char *text) {
  uint8_t b[16];
  if (inet_pton(AF_INET6, text, b) != 1) return false;
  int i = 0;
  while (i < 16 && b[i] == 0xff) ++i;
  // All ones is a full mask; going on would read b[16].
  if (i == 16) return true;
  // The bytes in which the ones may end, 0xff having been skipped above. In ffff:fe00:: the byte
  // at index 2 is 0xfe, and the rest must be zero.
  static const uint8_t edges[] = {0x00, 0x80, 0xc0, 0xe0, 0xf0, 0xf8, 0xfc, 0xfe};
  if (std::find(std::begin(edges), std::end(edges), b[i]) == std::end(edges)) return false;
  for (++i; i < 16; ++i) {
    if (b[i] != 0) return false;
  }
  return true;
}

// As ref_cidr, but the part after the "/" goes to `mask`, which accepts one family only, so an
// IPv4 address with an IPv6 mask fails.
bool ref_ipmask(int family, size_t limit, bool (*mask)(const char *), const char *value) {
  if (strlen(value) >= limit) return false;
  char copy[128];
  strcpy(copy, value);
  char *slash = strchr(copy, '/');
  if (slash != nullptr) {
    *slash = '\0';
    if (!mask(slash + 1)) return false;
  }
  return ref_address(family, copy);
}

bool ref_ip4addr(const char *v) { return ref_address(AF_INET, v); }
bool ref_ip6addr(const char *v) { return ref_address(AF_INET6, v); }
// The longest values let through are one byte below each limit: 19 and 50 here, 32 and 92 for the
// masks.
bool ref_cidr4(const char *v) { return ref_cidr(AF_INET, 20, 32, v); }
bool ref_cidr6(const char *v) { return ref_cidr(AF_INET6, 51, 128, v); }
bool ref_ipmask4(const char *v) { return ref_ipmask(AF_INET, 33, ref_netmask4, v); }
bool ref_ipmask6(const char *v) { return ref_ipmask(AF_INET6, 93, ref_netmask6, v); }

struct checker_reference {
  const char *code;
  bool (*accepts)(const char *value);
};

// The forms for either family try each family's whole rule, length limit included, so an IPv6
// value is not held to the shorter IPv4 limit.
const checker_reference REFERENCES[] = {
    {"ip4addr", ref_ip4addr},
    {"ip6addr", ref_ip6addr},
    {"ipaddr", [](const char *v) { return ref_ip4addr(v) || ref_ip6addr(v); }},
    {"cidr4", ref_cidr4},
    {"cidr6", ref_cidr6},
    {"cidr", [](const char *v) { return ref_cidr4(v) || ref_cidr6(v); }},
    {"netmask4", ref_netmask4},
    {"netmask6", ref_netmask6},
    {"ipmask4", ref_ipmask4},
    {"ipmask6", ref_ipmask6},
    {"ipmask", [](const char *v) { return ref_ipmask4(v) || ref_ipmask6(v); }},
    {"macaddr",
     [](const char *v) {
       ether_addr out;
       return ether_aton_r(v, &out) != nullptr;
     }},
};
constexpr size_t CHECKERS = sizeof REFERENCES / sizeof *REFERENCES;

// ---- Values with a prefix or a mask ----

std::string printed_address(rng &r, int family) {
  uint8_t bytes[16];
  // Many zero bytes make runs of zero groups likely, which inet_ntop shortens to "::".
  for (uint8_t &b : bytes) b = r.chance(40) ? 0 : static_cast<uint8_t>(r.next());
  char text[INET6_ADDRSTRLEN];
  inet_ntop(family, bytes, text, sizeof text);
  return text;
}

// The longest forms: every group in four digits, the last two dotted.
std::string long_ip6(rng &r) {
  std::string out;
  for (int g = 0; g < 6; ++g) out += hex_group(r, r.below(0x10000)) + ":";
  return out + dotted(r);
}

std::string any_address(rng &r) {
  switch (r.below(6)) {
    case 0: return dotted(r);
    case 1: return ip6_text(r);
    case 2: return long_ip6(r);
    case 3: return printed_address(r, AF_INET6);
    default: return printed_address(r, AF_INET);
  }
}

std::string prefix_text(rng &r) {
  // The long numbers sit at the edges of 32 and 64 bits: 4294967328 is 2^32 + 32, which would pass
  // as 32 if cut to 32 bits.
  static const char *const prefixes[] = {
      "", "0", "8", "32", "33", "64", "128", "129", "+5", "-0", "-00", "-1", "-", "+", " ", " 5", "\t5",
      "\n\v\f\r5", "5 ", "5x", "x5", "0x5", "+-5", "/5", "00032", "0000128", "4294967296", "4294967328",
      "18446744073709551615", "18446744073709551616", "-18446744073709551615", "-18446744073709551584",
      "-18446744073709551488", "-18446744073709551616", "99999999999999999999999",
  };
  if (r.chance(70)) return prefixes[r.below(sizeof prefixes / sizeof *prefixes)];
  std::string out(r.below(4), r.chance(50) ? ' ' : '0');
  if (r.chance(20)) out += r.pick("+-");
  return out + std::to_string(r.below(200));
}

std::string mask_text(rng &r) {
  const int family = r.chance(50) ? AF_INET : AF_INET6;
  const int size = family == AF_INET ? 4 : 16;
  uint8_t bytes[16] = {};
  const uint32_t length = r.below(8 * static_cast<uint32_t>(size) + 1);
  // Sets the first `length` bits from the top: 10 gives 0xff 0xc0.
  for (uint32_t bit = 0; bit < length; ++bit) bytes[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
  // One flipped bit mostly breaks the run of ones, though at its edge the result is still a mask.
  if (r.chance(30)) {
    const uint32_t bit = r.below(8 * static_cast<uint32_t>(size));
    bytes[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
  }
  char text[INET6_ADDRSTRLEN];
  inet_ntop(family, bytes, text, sizeof text);
  std::string out = text;
  return r.chance(10) ? mutated(r, out, ALPHABET) : out;
}

// An address, a "/" and white space before a prefix, to land near the
// length limits of the prefixed forms.
std::string padded_prefix(rng &r) {
  std::string out = any_address(r) + "/";
  out.append(r.below(40), ' ');
  return out + std::to_string(r.below(130));
}

std::string corpus_value(rng &r, int i) {
  // Taking the kinds in turn gives each a ninth of the corpus.
  switch (i % 9) {
    case 0: return random_text(r, ALPHABET, 60);
    case 7: return mask_text(r);
    case 1: return mutated(r, any_address(r), ALPHABET);
    case 2: return any_address(r);
    case 3: return any_address(r) + "/" + prefix_text(r);
    case 4: return any_address(r) + "/" + mask_text(r);
    case 5: return padded_prefix(r);
    case 6: return mutated(r, any_address(r) + "/" + (r.chance(50) ? prefix_text(r) : mask_text(r)), ALPHABET);
    default: return r.chance(50) ? ether_text(r) : mutated(r, ether_text(r), ALPHABET);
  }
}

TEST(AddressReference, CheckersFollowTheirRules) {
  // The fixed seed repeats the same corpus on every run, so a disagreement can be reproduced.
  rng r{31337};
  size_t accepted[CHECKERS] = {};
  size_t disagreements = 0;
  std::string examples;
  for (int i = 0; i < 240000; ++i) {
    const std::string value = corpus_value(r, i);
    if (value.empty()) continue;  // dt_parse refuses it before any checker
    for (size_t k = 0; k < CHECKERS; ++k) {
      const bool expected = REFERENCES[k].accepts(value.c_str());
      const bool got = dt_parse(REFERENCES[k].code, value.c_str()) == DTR_STRING;
      accepted[k] += expected;
      // Every disagreement is counted, but only the first ten are spelled out.
      if (got != expected && ++disagreements <= 10) {
        examples += std::string("  ") + REFERENCES[k].code + " " + shown(value) +
                    (expected ? ": the rules accept, dt_parse rejects\n" : ": the rules reject, dt_parse accepts\n");
      }
    }
  }
  EXPECT_EQ(disagreements, 0u) << examples;
  // Agreement alone would also hold if nearly every value were rejected, so each checker must have
  // accepted a fair number.
  for (size_t k = 0; k < CHECKERS; ++k) EXPECT_GT(accepted[k], 2000u) << REFERENCES[k].code;
}

}  // namespace
