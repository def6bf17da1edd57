// IP and Ethernet addresses, prefix lengths and netmasks through dt_parse.
#include <arpa/inet.h>
#include <stdint.h>

#include <atomic>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tests/support.h"

namespace {

// Tables of expression, value and expected answer state the rules for addresses, prefixes, masks
// and lists, and loops add the cases that can be computed, such as a mask of every length and its
// near misses. S stands for an accepted value and N for a refused one. The computed masks start as
// bytes from set_prefix and become text in mask_texts before dt_parse sees them. The last test
// reads four of the tables again from eight threads, so the answer to a row must not depend on
// which rows ran before it.
constexpr dt_result S = DTR_STRING;
constexpr dt_result N = DTR_NONE;

const check_case address_cases[] = {
    {"ip4addr", "1.2.3.4", S},
    {"ip4addr", "0.0.0.0", S},
    {"ip4addr", "255.255.255.255", S},
    {"ip4addr", "01.2.3.4", N},
    {"ip4addr", "1.2.3.00", N},
    {"ip4addr", "1.2.3", N},
    {"ip4addr", "1.2.3.4.5", N},
    {"ip4addr", "1.2.3.4.", N},
    {"ip4addr", "1..2.3", N},
    {"ip4addr", "256.1.1.1", N},
    {"ip4addr", " 1.2.3.4", N},
    {"ip4addr", "1.2.3.4 ", N},
    {"ip4addr", "+1.2.3.4", N},
    {"ip4addr", "0x1.2.3.4", N},
    {"ip4addr", "::1", N},

    {"ip6addr", "::", S},
    {"ip6addr", "::1", S},
    {"ip6addr", "FFFF::", S},
    {"ip6addr", "::ffff:1.2.3.4", S},
    {"ip6addr", "1::1.2.3.4", S},
    {"ip6addr", "1:2:3:4:5:6:7:8", S},
    {"ip6addr", "1:2:3:4:5:6:7::", S},
    {"ip6addr", "0001:0002::", S},
    {"ip6addr", "1:2:3:4:5:6:1.2.3.4", S},
    {"ip6addr", "1:2:3:4:5:6:7:8:9", N},
    {"ip6addr", "1:2:3:4:5:6:7", N},
    {"ip6addr", "1:2:3:4::5:6:7:8", N},  // "::" standing for no group
    {"ip6addr", "1::2::3", N},
    {"ip6addr", ":::", N},
    {"ip6addr", "1:", N},
    {"ip6addr", ":1", N},
    {"ip6addr", "1::2:", N},
    {"ip6addr", "00000::1", N},
    {"ip6addr", "fe80::1%eth0", N},
    {"ip6addr", "::1/128", N},
    {"ip6addr", "[::1]", N},
    {"ip6addr", "1.2.3.4", N},
    {"ip6addr", "::01.2.3.4", N},
    {"ip6addr", "::1.2.3.4:5", N},
    {"ip6addr", "1:2:3:4:5:6:7:1.2.3.4", N},

    {"ipaddr", "1.2.3.4", S},
    {"ipaddr", "::1", S},
    {"ipaddr", "::ffff:10.0.0.1", S},
    {"ipaddr", "1.2.3.4/32", N},
    {"ipaddr", "host", N},

    {"macaddr", "00:11:22:33:44:55", S},
    {"macaddr", "0:1:2:3:4:5", S},
    {"macaddr", "AA:bb:CC:dd:EE:ff", S},
    {"macaddr", "00-11-22-33-44-55", N},
    {"macaddr", "001122334455", N},
    {"macaddr", "00:11:22:33:44", N},
    {"macaddr", "00:11:22:33:44:", N},
    {"macaddr", "000:11:22:33:44:55", N},
    {"macaddr", "00:11:22:33:44:5g", N},
    {"macaddr", " 00:11:22:33:44:55", N},
    // Nothing after the sixth group is looked at, but a one-digit sixth
    // group must end the text or meet white space.
    {"macaddr", "00:11:22:33:44:55:66", S},
    {"macaddr", "00:11:22:33:44:55 x", S},
    {"macaddr", "00:11:22:33:44:555", S},
    {"macaddr", "00:11:22:33:44:5 x", S},
    {"macaddr", "00:11:22:33:44:5\tx", S},
    {"macaddr", "00:11:22:33:44:5:", N},
    {"macaddr", "00:11:22:33:44:5x", N},
};

TEST(Address, Addresses) { expect_cases(address_cases); }

const check_case prefix_cases[] = {
    {"cidr4", "10.0.0.1", S},
    {"cidr4", "10.0.0.1/32", S},
    {"cidr4", "10.0.0.1/0", S},
    {"cidr4", "10.0.0.1/33", N},
    {"cidr4", "10.0.0.1/", S},  // an empty prefix reads as 0
    {"cidr4", "10.0.0.1/+5", S},
    {"cidr4", "10.0.0.1/ 5", S},
    {"cidr4", "10.0.0.1/\t\n5", S},
    {"cidr4", "10.0.0.1/-0", S},
    {"cidr4", "10.0.0.1/-00", S},
    {"cidr4", "10.0.0.1/-1", N},
    {"cidr4", "10.0.0.1/5x", N},
    {"cidr4", "10.0.0.1/5 ", N},
    {"cidr4", "10.0.0.1/ ", N},
    {"cidr4", "10.0.0.1/-", N},
    {"cidr4", "10.0.0.1/+", N},
    {"cidr4", "10.0.0.1/+-5", N},
    {"cidr4", "10.0.0.1/0x5", N},
    {"cidr4", "1.2.3.4/1/2", N},
    {"cidr4", "/24", N},
    {"cidr4", "1.2.3/24", N},
    {"cidr4", "1.2.3.4x/24", N},
    {"cidr4", "::1/24", N},
    {"cidr4", "1.2.3.4/4294967296", N},
    {"cidr4", "1.2.3.4/4294967297", N},
    {"cidr4", "1.2.3.4/18446744073709551617", N},
    {"cidr4", "1.2.3.4/99999999999999", N},
    // A "-" before a non-zero number fails, also where strtoul's negation
    // modulo 2^64 would give a small prefix.
    {"cidr4", "1.2.3.4/-18446744073709551615", N},
    {"cidr4", "1.2.3.4/-18446744073709551584", N},
    // The length limit: 19 bytes pass, 20 fail though the prefix is fine.
    {"cidr4", "255.255.255.255/+32", S},
    {"cidr4", "255.255.255.255/+032", N},
    {"cidr4", "1.2.3.4/000000000032", N},
    {"cidr4", "1.2.3.4/00000000032", S},

    {"cidr6", "::1", S},
    {"cidr6", "::1/128", S},
    {"cidr6", "::1/129", N},
    {"cidr6", "::1/", S},
    {"cidr6", "::1/-1", N},
    {"cidr6", "::1/-0", S},
    {"cidr6", "::/ +64", S},
    {"cidr6", "::/64 ", N},
    {"cidr6", "::/-18446744073709551615", N},
    {"cidr6", "::/-18446744073709551488", N},
    {"cidr6", "::/18446744073709551616", N},
    {"cidr6", "::1/1/2", N},
    {"cidr6", "1.2.3.4/24", N},
    {"cidr6", "fe80::1%eth0/64", N},
    {"cidr6", "1::/64", S},
    {"cidr6", "1:/64", N},
    {"cidr6", "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255/0128", S},
    {"cidr6", "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255/00128", N},

    {"cidr", "1.2.3.4/24", S},
    {"cidr", "::/0", S},
    {"cidr", "1.2.3.4/64", N},
    {"cidr", "::1/129", N},
    {"cidr", "::/-18446744073709551615", N},
    {"cidr", "1.2.3.4/-18446744073709551615", N},
};

TEST(Address, PrefixLengths) { expect_cases(prefix_cases); }

TEST(Address, PrefixLengthLimitsHoldAtTheirBoundaries) {
  // The rows above hold exactly these lengths; checked here so that an edit
  // of a row cannot move it off its boundary unnoticed.
  EXPECT_EQ(strlen("255.255.255.255/+32"), 19u);
  EXPECT_EQ(strlen("255.255.255.255/+032"), 20u);
  EXPECT_EQ(strlen("ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255/0128"), 50u);
  EXPECT_EQ(strlen("ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255/00128"), 51u);
  // Padding with spaces in front of the prefix moves a value across each
  // limit with nothing else changed.
  struct limit {
    const char *code;
    // Ends in "/", so that the padding lands between the slash and the prefix, where white space
    // is allowed.
    const char *address;
    // The first length that is refused, so 20 means that 19 bytes still pass.
    size_t bound;
  } limits[] = {{"cidr4", "1.2.3.4/", 20}, {"cidr6", "::/", 51}, {"cidr", "1.2.3.4/", 20}};
  for (const limit &l : limits) {
    // Three lengths on each side of the limit: with a bound of 20, lengths 17 to 19 must pass and
    // 20 to 22 must fail.
    for (size_t length = l.bound - 3; length <= l.bound + 2; ++length) {
      std::string value = l.address;
      value.append(length - value.size() - 1, ' ');
      // 8 is a valid prefix in both families, which leaves the length as the only reason to
      // refuse.
      value += '8';
      ASSERT_EQ(value.size(), length);
      EXPECT_EQ(dt_parse(l.code, value.c_str()), length < l.bound ? S : N) << l.code << " " << length;
    }
  }
}

// A mask is a run of ones from the first bit with only zeros after it, and the run may be empty or
// fill the whole width. "ffff:ff80::" has 16 + 9 = 25 ones and passes, while "fff7::" has a zero
// at its thirteenth bit with ones behind it and fails. The ipmask names also take an address with
// no mask, but a mask has to be of the same family as its address.
const check_case mask_cases[] = {
    {"netmask4", "255.255.255.0", S},
    {"netmask4", "0.0.0.0", S},
    {"netmask4", "255.255.255.255", S},
    {"netmask4", "128.0.0.0", S},
    {"netmask4", "255.255.255.254", S},
    {"netmask4", "255.255.0.255", N},
    {"netmask4", "0.0.0.255", N},
    {"netmask4", "0.0.0.1", N},
    {"netmask4", "127.255.255.255", N},
    {"netmask4", "24", N},
    {"netmask4", "255.255.255.0/24", N},
    {"netmask4", "ffff::", N},

    {"netmask6", "::", S},
    {"netmask6", "ffff::", S},
    {"netmask6", "8000::", S},
    {"netmask6", "ffff:ff00::", S},
    {"netmask6", "ffff:fff0::", S},
    {"netmask6", "ffff:ff80::", S},
    {"netmask6", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", S},
    {"netmask6", "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.0", S},
    {"netmask6", "ffff:0:ffff::", N},
    {"netmask6", "ff00::1", N},
    {"netmask6", "7fff::", N},
    {"netmask6", "::1", N},
    {"netmask6", "fff7::", N},
    {"netmask6", "255.255.255.0", N},

    {"ipmask4", "1.2.3.4/255.255.255.0", S},
    {"ipmask4", "1.2.3.4/0.0.0.0", S},
    {"ipmask4", "1.2.3.4", S},
    {"ipmask4", "1.2.3.4/24", N},
    {"ipmask4", "1.2.3.4/", N},  // unlike an empty prefix, an empty mask fails
    {"ipmask4", "1.2.3.4/255.0.255.0", N},
    {"ipmask4", "/255.255.255.0", N},
    {"ipmask4", "1.2.3.4/255.255.255.0/24", N},
    {"ipmask4", "1.2.3/255.255.255.0", N},
    {"ipmask4", "1.2.3.4 /255.255.255.0", N},
    {"ipmask4", "::1/ffff::", N},
    // The longest value there can be: 31 bytes, under the limit of 33.
    {"ipmask4", "255.255.255.255/255.255.255.255", S},

    {"ipmask6", "::1/ffff::", S},
    {"ipmask6", "::1/ffff:fff0::", S},
    {"ipmask6", "::1", S},
    {"ipmask6", "::1/64", N},
    {"ipmask6", "::1/", N},
    {"ipmask6", "::1/ffff:0:ffff::", N},
    {"ipmask6", "/ffff::", N},
    {"ipmask6", "1.2.3.4/255.255.255.0", N},
    // The longest value there can be: 91 bytes, under the limit of 93.
    {"ipmask6",
     "0000:0000:0000:0000:0000:0000:255.255.255.255/ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255", S},

    {"ipmask", "1.2.3.4/255.255.255.0", S},
    {"ipmask", "::1/ffff::", S},
    {"ipmask", "1.2.3.4/ffff::", N},
    {"ipmask", "::1/255.255.255.0", N},

    // The mask handlers see the mask alone, and the value is the whole
    // text again afterwards, whether the mask passed or failed.
    {"and(ipmask4, '1.2.3.4/255.255.255.0')", "1.2.3.4/255.255.255.0", S},
    {"or(ipmask4, '1.2.3.4/255.0.255.0')", "1.2.3.4/255.0.255.0", S},
    {"and(ipmask6, '::1/ffff::')", "::1/ffff::", S},
    {"or(ipmask6, '::1/ffff:0:ffff::')", "::1/ffff:0:ffff::", S},
    {"or(ipmask, '::1/ffff:0:ffff::')", "::1/ffff:0:ffff::", S},
    {"and(ipmask, '::1/ffff::')", "::1/ffff::", S},
};

TEST(Address, Masks) { expect_cases(mask_cases); }

TEST(Address, LongestMaskedValuesAreUnderTheLimits) {
  // Two addresses of 15 bytes and the slash; the IPv6 value below is 45 + 1 + 45.
  EXPECT_EQ(strlen("255.255.255.255/255.255.255.255"), 31u);
  EXPECT_EQ(strlen("0000:0000:0000:0000:0000:0000:255.255.255.255/ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255"),
            91u);
}

// The texts of the mask of each prefix length: glibc's own printing, and
// for IPv6 also every group written out in four digits.
std::vector<std::string> mask_texts(int family, int bits, const uint8_t *bytes) {
  char text[INET6_ADDRSTRLEN];
  // ASSERT_NE would not compile here, since it returns without a value and this function returns a
  // vector.
  EXPECT_NE(inet_ntop(family, bytes, text, sizeof text), nullptr);
  std::vector<std::string> out{text};
  if (family == AF_INET6) {
    std::string full;
    // bits is the width of the address, not the length of the mask, so 128 gives all eight groups.
    // A mask of 25 ones comes out as "ffff:ff80::" from glibc and with its six zero groups written
    // out here.
    for (int g = 0; g < bits / 16; ++g) {
      char group[8];
      snprintf(group, sizeof group, g == 0 ? "%02x%02x" : ":%02x%02x", bytes[2 * g], bytes[2 * g + 1]);
      full += group;
    }
    out.push_back(full);
  }
  return out;
}

void set_prefix(uint8_t *bytes, int size, int length) {
  for (int i = 0; i < size; ++i) {
    // The ones still to be placed when byte i is reached. For length 20, bytes 0 and 1 are full,
    // byte 2 has 4 left and becomes 0xff << 4 cut to 0xf0, and byte 3 has -4 and becomes 0. The
    // two outer cases keep the shift between 1 and 7.
    const int ones = length - 8 * i;
    bytes[i] = ones >= 8 ? 0xff : ones <= 0 ? 0 : static_cast<uint8_t>(0xff << (8 - ones));
  }
}

struct family_masks {
  const char *netmask;
  const char *ipmask;
  // Ends in "/", so a mask text can be appended as it is.
  const char *address;
  int family;
  // In bytes; the loops multiply by 8 to get the longest mask.
  int size;
};

const family_masks FAMILIES[] = {
    {"netmask4", "ipmask4", "192.168.1.1/", AF_INET, 4},
    {"netmask6", "ipmask6", "fe80::1/", AF_INET6, 16},
};

TEST(Address, EveryMaskIsAccepted) {
  for (const family_masks &f : FAMILIES) {
    // The end is included because a mask of full width is valid, which makes 33 lengths for IPv4
    // and 129 for IPv6.
    for (int length = 0; length <= 8 * f.size; ++length) {
      uint8_t bytes[16];
      set_prefix(bytes, f.size, length);
      for (const std::string &mask : mask_texts(f.family, 8 * f.size, bytes)) {
        EXPECT_EQ(dt_parse(f.netmask, mask.c_str()), S) << f.netmask << " " << mask;
        EXPECT_EQ(dt_parse(f.ipmask, (f.address + mask).c_str()), S) << f.ipmask << " " << f.address << mask;
        // The name without a family has to choose the mask syntax from the address in front.
        EXPECT_EQ(dt_parse("ipmask", (f.address + mask).c_str()), S) << f.address << mask;
      }
    }
  }
}

// Near misses of each mask: a stray one after its run of ones, or a hole
// in the run, at its first bit or in its middle.
TEST(Address, MasksWithAStrayBitOrAHoleAreRejected) {
  for (const family_masks &f : FAMILIES) {
    const int bits = 8 * f.size;
    for (int length = 0; length <= bits; ++length) {
      uint8_t mask[16];
      set_prefix(mask, f.size, length);
      std::vector<int> flips;
      // With length bits - 1 this flip would complete the run, and with length bits it would
      // shorten it by one. Both results are valid masks, so the condition leaves them out.
      if (length + 1 < bits) flips.push_back(bits - 1);            // the last bit, not next to the run
      // A run of one would become the empty mask, and an empty run would become a run of one, both
      // valid; from two ones on, a one is left behind the hole.
      if (length >= 2) flips.push_back(0);                          // the first bit
      // Length 3 clears bit 1 and leaves 101. With length 2 the same bit would be the end of the
      // run, and clearing it would give a valid shorter mask.
      if (length >= 3) flips.push_back(length / 2);                 // a bit inside the run
      // Bit number length stays zero and the one after it is set: length 8 gives 255.64.0.0.
      if (length + 2 <= bits) flips.push_back(length + 1);          // one zero after the run
      for (int bit : flips) {
        uint8_t near[16];
        memcpy(near, mask, sizeof near);
        // Bits count from the top of the first byte, so bit 9 is 0x40 in byte 1. Exclusive or
        // serves both kinds of miss, setting a zero past the run or clearing a one inside it.
        near[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
        for (const std::string &text : mask_texts(f.family, bits, near)) {
          EXPECT_EQ(dt_parse(f.netmask, text.c_str()), N) << f.netmask << " " << text;
          // The address in front is valid, so only the mask can cause the refusal.
          EXPECT_EQ(dt_parse(f.ipmask, (f.address + text).c_str()), N) << f.ipmask << " " << text;
        }
      }
    }
  }
}

// Each word is judged alone and one refused word fails the list. list(ipaddr) may mix families,
// while the or of two lists needs one family to fit every word.
const check_case list_cases[] = {
    {"list(ipaddr)", "10.0.0.1 ::1", S},
    {"list(ipaddr)", "10.0.0.1\t::1 ::ffff:1.2.3.4 255.255.255.255 fe80::1", S},
    {"list(ipaddr)", "10.0.0.1 ::1 x", N},
    {"list(ipaddr)", "10.0.0.1 ::1/128", N},
    {"list(ip4addr)", "10.0.0.1 ::1", N},
    {"list(ip6addr)", "::1 ::2 ::", S},
    {"list(cidr)", "10.0.0.0/8 fc00::/7 1.2.3.4", S},
    {"list(cidr)", "10.0.0.0/8 fc00::/129", N},
    {"list(ipmask)", "10.0.0.0/255.0.0.0 fc00::/fe00::", S},
    {"list(macaddr)", "00:11:22:33:44:55 0:1:2:3:4:5", S},
    {"list(macaddr)", "00:11:22:33:44:55 0:1:2:3:4", N},
    {"or(list(ip4addr), list(ip6addr))", "::1 ::2", S},
};

TEST(Address, InsideList) { expect_cases(list_cases); }

// The empty text reaches a checker only through neg.
const check_case empty_and_argument_cases[] = {
    {"neg(ip4addr)", "!", N},   {"neg(ip6addr)", "!", N},  {"neg(ipaddr)", "! ", N},
    {"neg(cidr4)", "!", N},     {"neg(cidr6)", "!", N},    {"neg(cidr)", "!\t", N},
    {"neg(netmask4)", "!", N},  {"neg(netmask6)", "!", N}, {"neg(ipmask4)", "!", N},
    {"neg(ipmask6)", "!", N},   {"neg(ipmask)", "!", N},   {"neg(macaddr)", "!", N},
    {"neg(ip4addr)", "! 1.2.3.4", S},
    {"neg(cidr6)", "!::/64", S},
    {"neg(macaddr)", "!0:1:2:3:4:5", S},
    // Arguments make no difference.
    {"cidr4(8)", "10.0.0.1/24", S},
    {"cidr4(8)", "10.0.0.1/33", N},
    {"ip4addr(1)", "1.2.3.4", S},
    {"ip6addr('x', 5)", "::1", S},
    {"ipmask4(24)", "1.2.3.4/255.255.255.0", S},
    {"ipmask4(24)", "1.2.3.4/24", N},
    {"macaddr(ip4addr)", "0:1:2:3:4:5", S},
    {"macaddr(ip4addr)", "1.2.3.4", N},
};

TEST(Address, EmptyTextAndArguments) { expect_cases(empty_and_argument_cases); }

TEST(Address, SameAnswersFromManyThreads) {
  const std::span<const check_case> tables[] = {address_cases, prefix_cases, mask_cases, list_cases};
  // Pointers into the constant tables, put in one sequence so that a single index can walk across
  // them.
  std::vector<const check_case *> rows;
  for (const std::span<const check_case> table : tables) {
    for (const check_case &c : table) rows.push_back(&c);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // rows and wrong are shared by reference and outlive the threads, which are joined below. t is
    // copied because the loop goes on changing it.
    threads.emplace_back([&rows, &wrong, t] {
      for (int round = 0; round < 200; ++round) {
        for (size_t i = 0; i < rows.size(); ++i) {
          // Each thread starts seven rows after the previous one, thread 3 at row 21, and wraps
          // round at the end, so different expressions tend to run at the same time.
          const check_case &c = *rows[(i + static_cast<size_t>(t) * 7) % rows.size()];
          if (dt_parse(c.code, c.value) != c.expected) wrong.fetch_add(1);
        }
      }
    });
  }
  // Joining comes before the count is read, so no thread can still add to it, and destroying a
  // thread that was not joined would end the process.
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
