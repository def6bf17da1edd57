// Before editing anything here, read CONTRIBUTING.md at the project root.
#include "bench/corpus.h"

#include <stdio.h>

namespace {

// Draws the benchmark's input text. For most kinds of value one function writes a well-formed
// spelling and a second one a spelling with a typical mistake; mix draws once against this
// percentage and then calls just one of the two. Lists and the port-or-range kind are put together
// from the generators of the simpler kinds. The randomness comes from the bench_rng passed by
// reference, so adding or removing a draw shifts the values that follow it under the same seed.
constexpr uint32_t VALID_PERCENT = 70;

std::string number(uint64_t n) { return std::to_string(n); }

// Relies on rng.below(n) staying under n, and the list must not be empty. The list is gone after
// the call, but the string literals last for the whole run, so the returned pointer stays good.
const char *pick(bench_rng &rng, std::initializer_list<const char *> options) {
  return options.begin()[rng.below(static_cast<uint32_t>(options.size()))];
}

// An octet as people write them: mostly small or typical, sometimes large.
uint32_t octet(bench_rng &rng) {
  switch (rng.below(4)) {
    case 0: return rng.below(10);
    case 1: return rng.below(100);
    default: return rng.below(256);
  }
}

// Two of the four cases keep to the private ranges 10.x and 192.168.x. Octets go through number,
// which does not pad, so no part gets a leading zero.
std::string valid_ip4(bench_rng &rng) {
  switch (rng.below(4)) {
    case 0: return "10." + number(octet(rng)) + "." + number(octet(rng)) + "." + number(octet(rng));
    case 1: return "192.168." + number(octet(rng)) + "." + number(octet(rng));
    default:
      return number(octet(rng)) + "." + number(octet(rng)) + "." + number(octet(rng)) + "." +
             number(octet(rng));
  }
}

std::string bad_ip4(bench_rng &rng) {
  const std::string good = valid_ip4(rng);
  switch (rng.below(10)) {
    case 0: return "0" + good;                                 // leading zero
    case 1: return number(256 + rng.below(744)) + good.substr(good.find('.'));  // out of range
    case 2: return good.substr(0, good.rfind('.'));            // three parts
    case 3: return good + "." + number(octet(rng));            // five parts
    case 4: return " " + good;                                 // stray space
    case 5: return good + " ";
    case 6: {                                                  // wrong separator
      std::string s = good;
      s[s.find('.')] = rng.chance(50) ? ',' : ':';
      return s;
    }
    case 7: return good + "/" + number(rng.below(33));         // a prefix
    case 8: return good.substr(0, good.find('.')) + ".." + good.substr(good.find('.') + 1);
    default: return "1.2.3.x";
  }
}

// Draws the number of digits first, 1 to 4, then a value below 16 to that power. A single draw
// below 65536 would have four digits fifteen times in sixteen. Nothing is padded: with width 2 the
// bound is 256, and a drawn 10 prints as one digit.
std::string hex_group(bench_rng &rng, bool upper) {
  char text[8];
  const uint32_t width = 1 + rng.below(4);
  const uint32_t value = rng.below(1u << (4 * width));
  snprintf(text, sizeof text, upper ? "%X" : "%x", value);
  return text;
}

std::string valid_ip6(bench_rng &rng) {
  // Drawn once per address, so that its groups do not mix upper and lower case.
  const bool upper = rng.chance(15);
  switch (rng.below(6)) {
    case 0: {  // all eight groups
      std::string s = hex_group(rng, upper);
      for (int i = 1; i < 8; ++i) s += ":" + hex_group(rng, upper);
      return s;
    }
    // Five written groups leave three for the double colon to fill, which makes eight.
    case 1: return "fe80::" + hex_group(rng, upper) + ":" + hex_group(rng, upper) + ":" +
                   hex_group(rng, upper) + ":" + hex_group(rng, upper);
    case 2: return "2001:db8::" + hex_group(rng, upper);
    case 3: return "::ffff:" + valid_ip4(rng);
    case 4: return pick(rng, {"::", "::1", "fd00::1", "2001:0db8:0000:0000:0000:ff00:0042:8329"});
    default: return "2001:db8:" + hex_group(rng, upper) + "::" + hex_group(rng, upper) + ":" +
                    hex_group(rng, upper);
  }
}

std::string bad_ip6(bench_rng &rng) {
  const std::string good = valid_ip6(rng);
  switch (rng.below(9)) {
    case 0: return good + "%eth0";                   // zone suffix
    case 1: return good + "/64";                     // prefix length
    case 2: return "[" + good + "]";                 // brackets
    case 3: return "1::2::3";                        // two "::"
    case 4: return "2001:db8:0:0:0:0:0:1:2";         // nine groups
    case 5: return "2001:db8::00000";                // five-digit group
    case 6: return " " + good;                       // stray space
    case 7: return valid_ip4(rng);                   // the other family
    default: return "2001:db8::g1";
  }
}

// About one address in ten is printed without padding, so a byte of 10 gives one digit instead of
// 0a. ether_aton_r takes such groups, but the pattern in floor_regex_macaddr wants two digits, so
// that floor turns down some addresses that count as valid here.
std::string valid_mac(bench_rng &rng) {
  const bool upper = rng.chance(30);
  const bool short_groups = rng.chance(10);
  std::string s;
  for (int i = 0; i < 6; ++i) {
    char text[4];
    const uint32_t value = rng.below(256);
    snprintf(text, sizeof text, short_groups ? (upper ? "%X" : "%x") : (upper ? "%02X" : "%02x"),
             value);
    if (i) s += ":";
    s += text;
  }
  return s;
}

std::string bad_mac(bench_rng &rng) {
  std::string good = valid_mac(rng);
  switch (rng.below(7)) {
    case 0: for (char &c : good) if (c == ':') c = '-'; return good;  // wrong separator
    case 1: {                                                          // no separator
      std::string s;
      for (char c : good) if (c != ':') s += c;
      return s;
    }
    case 2: return good.substr(0, good.rfind(':'));                    // five groups
    case 3: return "000:" + good.substr(good.find(':') + 1);           // three digits
    case 4: return good.substr(0, good.size() - 1) + "g";
    case 5: return " " + good;
    default: return "00:11:22:33:44";
  }
}

std::string valid_port(bench_rng &rng) {
  switch (rng.below(5)) {
    case 0: return pick(rng, {"22", "53", "80", "443", "8080", "1194", "51820", "0"});
    case 1: return number(1024 + rng.below(64512));
    case 2: return "0" + number(rng.below(1000));  // leading zero: still decimal
    default: return number(rng.below(65536));
  }
}

std::string bad_port(bench_rng &rng) {
  switch (rng.below(8)) {
    case 0: return number(65536 + rng.below(34464));  // out of range
    case 1: return "-" + number(1 + rng.below(100));
    case 2: return "0x" + number(rng.below(100));
    case 3: return valid_port(rng) + " ";
    case 4: return " " + valid_port(rng) + "x";
    case 5: return pick(rng, {"http", "ssh", "", "-"});
    // More than 64 bits can hold: strtoul in the floor answers its largest value, which then fails
    // the 65535 bound.
    case 6: return "99999999999999999999";
    default: return valid_port(rng) + ".0";
  }
}

std::string valid_portrange(bench_rng &rng) {
  const uint32_t low = rng.below(60000);
  // The room above low is 65536 - low, so high lands between low and 65535: for low 59999 the
  // largest draw is 5536, which gives 65535. Equal ends, a range of one port, can come up too.
  const uint32_t high = low + rng.below(65536 - low);
  return number(low) + "-" + number(high);
}

std::string bad_portrange(bench_rng &rng) {
  const uint32_t low = 1 + rng.below(60000);
  switch (rng.below(7)) {
    case 0: return number(low + 10) + "-" + number(low);      // reversed
    case 1: return number(low) + "-" + number(65536 + low);   // out of range
    case 2: return number(low) + " -" + number(low + 1);      // stray space
    case 3: return number(low) + "-";
    case 4: return number(low) + ":" + number(low + 1);       // wrong separator
    case 5: return number(low) + "--" + number(low + 1);
    default: return number(low) + "-" + number(low + 1) + "-" + number(low + 2);
  }
}

std::string valid_integer(bench_rng &rng) {
  switch (rng.below(6)) {
    case 0: return "-" + number(rng.below(100000));
    case 1: return "0x" + hex_group(rng, rng.chance(50));
    // Two digits from 0 to 7 after the zero, which base 0 reads as octal: 017 is 15. An 8 or 9
    // would end the number early, as in the 08 of bad_integer.
    case 2: return "0" + std::to_string(rng.below(8)) + std::to_string(rng.below(8));  // octal
    // The shift spreads the numbers over all sizes: 60 leaves 0 to 15, and 0 leaves the full 64
    // bits. Without it nearly all would have 19 or 20 digits.
    case 3: return number(rng.next() >> (rng.below(64)));
    default: return number(rng.below(100000));
  }
}

std::string bad_integer(bench_rng &rng) {
  switch (rng.below(8)) {
    case 0: return "+" + number(rng.below(1000));
    case 1: return " " + number(rng.below(1000));
    case 2: return number(rng.below(1000)) + " ";
    case 3: return "08";
    case 4: return number(rng.below(100)) + "." + number(rng.below(100));
    case 5: return number(1 + rng.below(9)) + "e" + number(rng.below(9));
    case 6: return pick(rng, {"ff", "a1", "0x", "-", "--5"});
    default: return number(rng.below(1000)) + "k";
  }
}

std::string valid_float(bench_rng &rng) {
  char text[40];
  switch (rng.below(6)) {
    case 0: snprintf(text, sizeof text, "%.*f", static_cast<int>(rng.below(6)), (rng.below(2000000) - 1000000) / 1000.0); break;
    case 1: snprintf(text, sizeof text, "%ge%d", rng.below(1000) / 100.0, static_cast<int>(rng.below(40)) - 20); break;
    case 2: snprintf(text, sizeof text, ".%u", rng.below(1000)); break;
    case 3: return pick(rng, {"inf", "-inf", "nan", "1.", "0", "-0.5", "3.14159265358979"});
    default: snprintf(text, sizeof text, "%u", rng.below(100000)); break;
  }
  return text;
}

// Texts that strtod does not read to the end: it stops after 1.2 in 1.2.3, and after 5 in 5e.
std::string bad_float(bench_rng &rng) {
  switch (rng.below(6)) {
    case 0: return valid_float(rng) + " ";
    case 1: return number(rng.below(100)) + "," + number(rng.below(100));  // decimal comma
    case 2: return number(1 + rng.below(9)) + "e";
    case 3: return pick(rng, {".", "abc", "", "-", "1.2.3"});
    case 4: return number(rng.below(100)) + "%";
    default: return "1.5 " + number(rng.below(10));
  }
}

// Both bounds are included: 2 and 10 give 2 + below(9), so 2 to 10 characters. min_length must not
// exceed max_length, as the difference is unsigned.
std::string label(bench_rng &rng, uint32_t min_length, uint32_t max_length) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const uint32_t length = min_length + rng.below(max_length - min_length + 1);
  std::string s;
  for (uint32_t i = 0; i < length; ++i) {
    // A dash can come up only strictly inside the label. The first character is taken from the 26
    // letters, later ones also from the 10 digits that follow them in the array.
    s += (i > 0 && i + 1 < length && rng.chance(8)) ? '-' : letters[rng.below(i == 0 ? 26 : 36)];
  }
  return s;
}

// The longest form has 8 + 1 + 12 + 1 + 6 + 4 = 32 characters, far below the limits of 63 for a
// label and 255 for a name.
std::string valid_hostname(bench_rng &rng) {
  switch (rng.below(4)) {
    case 0: return label(rng, 3, 12);
    case 1: return label(rng, 2, 10) + "." + pick(rng, {"lan", "local", "home", "example.com"});
    case 2: return "www." + label(rng, 3, 15) + "." + pick(rng, {"com", "org", "net", "de"});
    default: return label(rng, 2, 8) + "." + label(rng, 2, 12) + "." + label(rng, 2, 6) + ".com";
  }
}

std::string bad_hostname(bench_rng &rng) {
  const std::string good = valid_hostname(rng);
  switch (rng.below(7)) {
    case 0: return good + ".";                               // trailing dot
    case 1: return good + ".." + label(rng, 2, 5);           // empty label
    case 2: return good + " ";                               // stray space
    case 3: return label(rng, 2, 5) + " " + label(rng, 2, 5);
    // The dot also ends the escape before it; a hex digit in that place would be read as part of
    // the same escape.
    case 4: return "caf\xc3\xa9." + good;                    // a byte above 0x7f
    case 5: return label(rng, 64, 70) + ".com";              // label too long
    default: return good + "/" + label(rng, 2, 5);
  }
}

std::string valid_cidr4(bench_rng &rng) {
  if (rng.chance(20)) return valid_ip4(rng);
  return valid_ip4(rng) + "/" + number(rng.below(33));
}

std::string bad_cidr4(bench_rng &rng) {
  const std::string good = valid_ip4(rng);
  switch (rng.below(7)) {
    case 0: return good + "/" + number(33 + rng.below(100));  // out of range
    // strtoul takes the minus sign and wraps the number to a huge one, so floor_cidr4 refuses this
    // by its bound of 32, not by the sign.
    case 1: return good + "/-" + number(1 + rng.below(32));
    case 2: return good + "/" + number(rng.below(33)) + "/1";
    case 3: return good + " /" + number(rng.below(33));       // stray space
    case 4: return good.substr(0, good.rfind('.')) + "/" + number(rng.below(33));
    case 5: return good + "/24x";
    default: return bad_ip4(rng) + "/24";
  }
}

std::string valid_bool(bench_rng &rng) {
  std::string word = pick(rng, {"0", "off", "false", "no", "disabled", "1", "on", "true", "yes",
                                "enabled"});
  if (rng.chance(20)) {
    for (char &c : word) {
      if (c >= 'a' && c <= 'z' && rng.chance(50)) c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return word;
}

std::string bad_bool(bench_rng &rng) {
  switch (rng.below(4)) {
    case 0: return " " + valid_bool(rng);
    case 1: return valid_bool(rng) + " ";
    case 2: return pick(rng, {"y", "n", "2", "00", "enable", "disable", "truee", "of", "ja", "-1"});
    // Works because no word in valid_bool equals another one plus a d. Adding "enable" to that
    // list would make this case produce the valid "enabled".
    default: return valid_bool(rng) + "d";
  }
}

std::string valid_bounded(bench_rng &rng) {
  switch (rng.below(6)) {
    // Four hex digits end at ffff, which is 65535, so a drawn 0 is the one value outside the
    // range.
    case 0: return "0x" + hex_group(rng, false);  // base prefix, may be out of range
    case 1: return "0" + number(1 + rng.below(7)) + number(rng.below(8));
    default: return number(1 + rng.below(65535));
  }
}

std::string bad_bounded(bench_rng &rng) {
  switch (rng.below(6)) {
    case 0: return "0";
    case 1: return number(65536 + rng.below(1000000));
    case 2: return "-" + number(rng.below(1000));
    case 3: return number(rng.below(1000)) + ".5";
    case 4: return number(rng.below(1000)) + " ";
    default: return pick(rng, {"x", "08", "", "0x"});
  }
}

template <typename Good, typename Bad>
std::string mix(bench_rng &rng, Good good, Bad bad) {
  return rng.chance(VALID_PERCENT) ? good(rng) : bad(rng);
}

}  // namespace

std::string make_ip4addr(bench_rng &rng) { return mix(rng, valid_ip4, bad_ip4); }
std::string make_ip6addr(bench_rng &rng) { return mix(rng, valid_ip6, bad_ip6); }
std::string make_macaddr(bench_rng &rng) { return mix(rng, valid_mac, bad_mac); }
std::string make_port(bench_rng &rng) { return mix(rng, valid_port, bad_port); }
std::string make_portrange(bench_rng &rng) { return mix(rng, valid_portrange, bad_portrange); }
std::string make_port_or_range(bench_rng &rng) {
  return rng.chance(50) ? make_port(rng) : make_portrange(rng);
}
std::string make_integer(bench_rng &rng) { return mix(rng, valid_integer, bad_integer); }
std::string make_float(bench_rng &rng) { return mix(rng, valid_float, bad_float); }
std::string make_hostname(bench_rng &rng) { return mix(rng, valid_hostname, bad_hostname); }
std::string make_cidr4(bench_rng &rng) { return mix(rng, valid_cidr4, bad_cidr4); }
std::string make_bool(bench_rng &rng) { return mix(rng, valid_bool, bad_bool); }
std::string make_bounded(bench_rng &rng) { return mix(rng, valid_bounded, bad_bounded); }

namespace {

// One letter and 0 to 11 further characters give lengths of 1 to 12. The letter is drawn apart
// because digits and underscores may only follow it.
std::string valid_setting_name(bench_rng &rng) {
  std::string s(1, static_cast<char>('a' + rng.below(26)));
  const uint32_t length = rng.below(12);
  for (uint32_t i = 0; i < length; ++i) s += rng.pick("abcdefghijklmnopqrstuvwxyz0123456789_");
  return s;
}

std::string bad_setting_name(bench_rng &rng) {
  const std::string good = valid_setting_name(rng);
  switch (rng.below(5)) {
    case 0: return number(rng.below(10)) + good;   // a leading digit
    case 1: return good + "-" + good;              // a dash
    case 2: return "_" + good;
    case 3: {                                      // upper case
      std::string s = good;
      s[0] = static_cast<char>(s[0] - 'a' + 'A');
      return s;
    }
    default: return good + " ";
  }
}

std::string valid_version(bench_rng &rng) {
  std::string s = number(rng.below(30));
  const uint32_t parts = rng.below(4);
  for (uint32_t i = 0; i < parts; ++i) s += "." + number(rng.below(rng.chance(80) ? 20 : 1000));
  return s;
}

std::string bad_version(bench_rng &rng) {
  const std::string good = valid_version(rng);
  switch (rng.below(5)) {
    case 0: return "v" + good;
    case 1: return good + ".";
    case 2: return good + "..1";
    case 3: return good + "-rc1";
    default: return "." + good;
  }
}

}  // namespace

std::string make_setting_name(bench_rng &rng) { return mix(rng, valid_setting_name, bad_setting_name); }
std::string make_version(bench_rng &rng) { return mix(rng, valid_version, bad_version); }

// Validity is decided once for the whole list, not per address: at 70% per address, a list of ten
// would be fully valid in less than 3% of draws.
std::string make_ip4_list(bench_rng &rng, int count) {
  const bool all_valid = rng.chance(VALID_PERCENT);
  // -1 matches no index, so a list drawn as valid never calls bad_ip4. The count has to be at
  // least 1, or there is no position to draw.
  const int wrong_at = all_valid ? -1 : static_cast<int>(rng.below(static_cast<uint32_t>(count)));
  std::string s;
  for (int i = 0; i < count; ++i) {
    // Nine gaps in ten are one space; the rest are a tab or two spaces, so that splitting has to
    // cope with both separators and with runs of them.
    if (i) s += rng.chance(90) ? " " : (rng.chance(50) ? "\t" : "  ");
    s += i == wrong_at ? bad_ip4(rng) : valid_ip4(rng);
  }
  return s;
}
