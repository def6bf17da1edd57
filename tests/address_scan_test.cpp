// The address scanners against glibc itself: inet_pton (AF_INET, AF_INET6)
// and ether_aton_r must accept exactly the same texts and give the same
// bytes, on systematic edge cases, on every short text over small alphabets
// and on a large seeded corpus of random and mutated texts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/ether.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/address_corpus.h"
#include "checkers/address_scan.h"

namespace {

using namespace address_corpus;

// Every comparison runs one text through a scanner and through the glibc function for the same
// syntax, and a differential tallies the results instead of stopping at the first mismatch. Each
// test owns its tallies, feeds them from an edge table, an enumeration or a seeded generator, and
// judges them once at the end: no disagreements, and enough texts accepted. The IP scanners answer
// with the position where they stopped, so acceptance means stopping exactly at the expected end,
// while the Ethernet scanner gives a plain yes or no.
std::string hex_bytes(const uint8_t *bytes, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    char pair[4];
    snprintf(pair, sizeof pair, "%02x", bytes[i]);
    out += pair;
  }
  return out;
}

// Runs each text through a scanner and its oracle; keeps the first few
// disagreements and counts what the oracle accepted, so that a corpus of
// nothing but rejections is noticed.
struct differential {
  size_t checked = 0;
  size_t accepted = 0;
  size_t disagreements = 0;
  std::string examples;

  void note(const std::string &text, const char *what) {
    // The count goes up before the test, so the first ten texts are kept and later ones only raise
    // the total, which bounds the failure message.
    if (++disagreements <= 10) examples += "  " + shown(text) + ": " + what + "\n";
  }

  // The whole text, then (when it holds a "/") the slice before the first
  // "/", which is how the checkers read the address of a prefixed value.
  template <int N, typename Scan, typename Oracle>
  void ip(const std::string &text, Scan scan, Oracle oracle) {
    compare<N>(text, text.size(), scan, oracle);
    const size_t slash = text.find('/');
    if (slash != std::string::npos) compare<N>(text, slash, scan, oracle);
  }

  template <int N, typename Scan, typename Oracle>
  void compare(const std::string &text, size_t end, Scan scan, Oracle oracle) {
    ++checked;
    // glibc needs a terminated string, so it gets a copy cut at end. The scanner gets the uncut
    // text and has to stop at the "/" by itself.
    const std::string slice = text.substr(0, end);
    uint8_t want[N] = {};
    const bool expected = oracle(slice.c_str(), want);
    uint8_t got[N] = {};
    const char *stop = scan(text.c_str(), got);
    // Any other return value counts as a rejection, including a stop inside the text.
    const bool answered = stop == text.c_str() + end;
    if (expected) ++accepted;
    if (answered != expected) {
      note(slice, expected ? "glibc accepts, the scanner rejects" : "glibc rejects, the scanner accepts");
    } else if (expected && memcmp(want, got, N) != 0) {
      note(slice, ("bytes differ: glibc " + hex_bytes(want, N) + ", scanner " + hex_bytes(got, N)).c_str());
    }
  }

  void ether(const std::string &text) {
    ++checked;
    ether_addr want{};
    // Only yes or no is compared here, because ether_aton_r does not report where it stopped
    // reading.
    const bool expected = ether_aton_r(text.c_str(), &want) != nullptr;
    uint8_t got[6] = {};
    const bool answered = dt_scan_ether(text.c_str(), got);
    if (expected) ++accepted;
    if (answered != expected) {
      note(text, expected ? "glibc accepts, the scanner rejects" : "glibc rejects, the scanner accepts");
    } else if (expected && memcmp(want.ether_addr_octet, got, 6) != 0) {
      note(text, ("bytes differ: glibc " + hex_bytes(want.ether_addr_octet, 6) + ", scanner " +
                  hex_bytes(got, 6)).c_str());
    }
  }
};

// inet_pton returns 0 for a malformed text and -1 for an unknown family, so only 1 may count as
// acceptance.
bool glibc_ip4(const char *text, uint8_t *out) { return inet_pton(AF_INET, text, out) == 1; }
bool glibc_ip6(const char *text, uint8_t *out) { return inet_pton(AF_INET6, text, out) == 1; }

void run_ip(differential &d, const std::string &text) {
  d.ip<4>(text, dt_scan_ip4, glibc_ip4);
  d.ip<16>(text, dt_scan_ip6, glibc_ip6);
}

#define EXPECT_AGREES(d)                                                         \
  EXPECT_EQ((d).disagreements, 0u) << "of " << (d).checked << " texts:\n" << (d).examples

const char *const IP_EDGES[] = {
    "", ".", ":", "::", ":::", "::::", "/", "1.2.3.4", "0.0.0.0", "255.255.255.255", "01.2.3.4",
    "1.02.3.4", "1.2.3.00", "00.0.0.0", "1.2.3", "1.2.3.4.5", "1.2.3.4.", ".1.2.3.4", "1..2.3.4",
    "256.1.1.1", "1.2.3.256", "1000.1.1.1", "1.2.3.4 ", " 1.2.3.4", "+1.2.3.4", "1.2.3.0x4",
    "1.2.3.4/24", "1.2.3.4/", "::1", "::0", "FFFF::", "ffff::", "0001::", "00001::", "12345::",
    "fffff::", "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7::",
    "::2:3:4:5:6:7:8", "1:2:3:4::5:6:7:8", "1::2:3:4:5:6:7", "1::2::3", "1:::2", "::1:", "1:", ":1",
    "1::", "1::2:", ":1::", "::ffff:1.2.3.4", "::FFFF:1.2.3.4", "1::1.2.3.4", "::1.2.3.4",
    "1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:7:1.2.3.4", "1::3:4:5:6:7:8:1.2.3.4",
    "::2:3:4:5:6:7:1.2.3.4", "1:2:3:4:5:6:7::1.2.3.4", "1:2:3:4:5::1.2.3.4", "1:2:3:4:5:6::1.2.3.4",
    "1:2:3:4:5:1.2.3.4", "::1.2.3", "::1.2.3.4.5", "::1.2.3.4:5", "::1.2.3.4::", "::01.2.3.4",
    "::1.2.3.04", "::256.1.1.1", "::a.2.3.4", "::.1.2.3", "::1234.1.1.1", "::12345.1.1.1",
    "1.2.3.4::", "a:b:c:d:e:f:1.2.3.4", "fe80::1%eth0", "fe80::1%", "::1/128", "[::1]", " ::1",
    "::1 ", "::ffff:0.0.0.0", "::ffff:255.255.255.255",
    "0000:0000:0000:0000:0000:0000:255.255.255.255", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
    "FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF", "0:0:0:0:0:0:0:0", "0:0:0:0:0:0:0:0:",
    ":0:0:0:0:0:0:0:0", "::0:0:0:0:0:0:0", "0:0:0:0:0:0:0::", "g::", "::g", "1:2:3:4:5:6:7:8/64",
    "::\x80", "1.2.3.4\x80", "\xff",
};

TEST(AddressScanDifferential, EdgeCases) {
  differential d;
  for (const char *text : IP_EDGES) run_ip(d, text);
  EXPECT_AGREES(d);
  EXPECT_GT(d.accepted, 30u);
}

// All short texts over alphabets that hold the IPv4 and IPv6 syntax.
TEST(AddressScanDifferential, EveryShortText) {
  differential d4;
  every_text("0125.x", 8, [&d4](const std::string &text) { d4.ip<4>(text, dt_scan_ip4, glibc_ip4); });
  EXPECT_AGREES(d4);
  EXPECT_GT(d4.accepted, 100u);

  differential d6;
  every_text("01fF:./", 6, [&d6](const std::string &text) { d6.ip<16>(text, dt_scan_ip6, glibc_ip6); });
  // A dotted tail after "::" takes at least 9 bytes, more than the 6 of the pass above. The
  // smaller alphabet pays for the length: 4^10 is 1,048,576 texts of the longest size.
  every_text(":.01", 10, [&d6](const std::string &text) { d6.ip<16>(text, dt_scan_ip6, glibc_ip6); });
  EXPECT_AGREES(d6);
  EXPECT_GT(d6.accepted, 1000u);
}

TEST(AddressScanDifferential, RandomAndMutatedIpTexts) {
  rng r{20240601};
  differential d4, d6;
  for (int i = 0; i < 1200000; ++i) {
    std::string text;
    // The remainder shares the rounds evenly, 200,000 texts to each of the six sources. Each text
    // then meets both scanners, so IPv4 texts also test what the IPv6 scanner refuses.
    switch (i % 6) {
      case 0: text = random_text(r, ALPHABET, 48); break;
      case 1: text = random_text(r, "0123456789.:", 24); break;
      case 2: text = dotted(r); break;
      case 3: text = mutated(r, dotted(r), ALPHABET); break;
      case 4: text = ip6_text(r); break;
      default: text = mutated(r, ip6_text(r), ALPHABET); break;
    }
    d4.ip<4>(text, dt_scan_ip4, glibc_ip4);
    d6.ip<16>(text, dt_scan_ip6, glibc_ip6);
  }
  EXPECT_AGREES(d4);
  EXPECT_AGREES(d6);
  EXPECT_GT(d4.accepted, 30000u);
  EXPECT_GT(d6.accepted, 30000u);
}

// Canonical texts of random addresses, as glibc itself prints them.
TEST(AddressScanDifferential, PrintedAddresses) {
  rng r{77};
  differential d;
  for (int i = 0; i < 50000; ++i) {
    uint8_t bytes[16];
    // Extra zero bytes make runs of zero groups likely, which inet_ntop shortens to "::"; evenly
    // random bytes would seldom give one.
    for (uint8_t &b : bytes) b = r.chance(40) ? 0 : static_cast<uint8_t>(r.next());
    // The literal holds zero bytes, so the length has to be given: ten zeros and two ff. The last
    // four bytes keep their values and print as a dotted tail.
    if (r.chance(20)) memcpy(bytes, "\0\0\0\0\0\0\0\0\0\0\xff\xff", 12);  // v4-mapped
    char text[INET6_ADDRSTRLEN];
    ASSERT_NE(inet_ntop(AF_INET6, bytes, text, sizeof text), nullptr);
    run_ip(d, text);
    ASSERT_NE(inet_ntop(AF_INET, bytes, text, sizeof text), nullptr);
    run_ip(d, text);
  }
  EXPECT_AGREES(d);
  // An exact count is possible: each of the 50,000 rounds prints one IPv6 and one IPv4 text, each
  // is accepted by its own family alone, and no "/" adds a slice.
  EXPECT_EQ(d.accepted, 100000u);
}

const char *const ETHER_EDGES[] = {
    "", "00:11:22:33:44:55", "0:1:2:3:4:5", "AA:bb:CC:dd:EE:ff", "00-11-22-33-44-55", "001122334455",
    "00:11:22:33:44", "00:11:22:33:44:", "000:11:22:33:44:55", "00:11:22:33:44:5g", "00:11:22:33:44:55:66",
    "00:11:22:33:44:55 x", "00:11:22:33:44:555", "00:11:22:33:44:5:", "00:11:22:33:44:5 ", "0:1:2:3:4:5\t",
    "0:1:2:3:4:5\n", "0:1:2:3:4:5\v", "0:1:2:3:4:5\f", "0:1:2:3:4:5\r", "0:1:2:3:4:5x", "0:1:2:3:4:5\x80",
    "0:1:2:3:4:5\xa0", ":1:2:3:4:5", "0::2:3:4:5", "0:1:2:3:4::5", " 0:1:2:3:4:5", "0:1:2:3:4: 5",
    "g:1:2:3:4:5", "ff:ff:ff:ff:ff:ff", "FF:FF:FF:FF:FF:FF", "0:1:2:3:4:ab/", "0:1:2:3:4:abc",
};

TEST(AddressScanDifferential, EtherEdgeCases) {
  differential d;
  for (const char *text : ETHER_EDGES) d.ether(text);
  EXPECT_AGREES(d);
  EXPECT_GT(d.accepted, 10u);
}

TEST(AddressScanDifferential, EveryShortEtherText) {
  differential d;
  // Five groups of one digit before: every ending of up to five bytes.
  every_text("0aF: x", 5, [&d](const std::string &tail) { d.ether("1:2:3:4:5:" + tail); });
  // The shortest address, "0:0:0:0:0:0", takes 11 bytes, so 12 leave one spare for a two-digit
  // group or a space at either end.
  every_text("0: ", 12, [&d](const std::string &text) { d.ether(text); });
  EXPECT_AGREES(d);
  EXPECT_GT(d.accepted, 1000u);
}

TEST(AddressScanDifferential, RandomAndMutatedEtherTexts) {
  rng r{424242};
  differential d;
  for (int i = 0; i < 600000; ++i) {
    switch (i % 3) {
      case 0: d.ether(random_text(r, ALPHABET, 24)); break;
      case 1: d.ether(ether_text(r)); break;
      default: d.ether(mutated(r, ether_text(r), ALPHABET)); break;
    }
  }
  EXPECT_AGREES(d);
  EXPECT_GT(d.accepted, 40000u);
}

}  // namespace
