// Before editing anything here, read CONTRIBUTING.md at the project root.
#include "bench/floors.h"

#include <arpa/inet.h>
#include <ctype.h>
#include <locale.h>
#include <regex.h>
#include <netinet/ether.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// Answers for one zero-terminated string whether libc's own routine takes it, as the cost that the
// benchmark compares dt_parse with. Most number checks share one scheme: the conversion must use
// up at least one character and stop at the terminator, and then the bounds are tested. Lists are
// cut by for_each_piece, which hands a copy of each piece to floor_ip4addr. As libc decides,
// spellings such as a leading space before a number pass here, and the answers need not match
// those of dt_parse.
bool floor_ip4addr(const char *value) {
  unsigned char out[4];
  return inet_pton(AF_INET, value, out) == 1;
}

bool floor_ip6addr(const char *value) {
  unsigned char out[16];
  return inet_pton(AF_INET6, value, out) == 1;
}

bool floor_macaddr(const char *value) {
  ether_addr out;
  return ether_aton_r(value, &out) != nullptr;
}

namespace {

// strtoul in base 10 with the 0..65535 bound; `*end` where it stopped.
bool port_number(const char *text, const char **end) {
  char *stop = nullptr;
  // On overflow strtoul returns its largest value, so the bound below also refuses numbers that
  // are too long, without a look at errno.
  const unsigned long n = strtoul(text, &stop, 10);
  *end = stop;
  return stop != text && n <= 65535;
}

}  // namespace

bool floor_port(const char *value) {
  const char *end = nullptr;
  return port_number(value, &end) && *end == '\0';
}

bool floor_portrange(const char *value) {
  char *stop = nullptr;
  const unsigned long low = strtoul(value, &stop, 10);
  // For 80-90 the first conversion stops at the dash and the second starts right after it. Without
  // the dash test 80:90 would pass.
  if (stop == value || *stop != '-' || low > 65535) return false;
  const char *rest = stop + 1;
  const unsigned long high = strtoul(rest, &stop, 10);
  return stop != rest && *stop == '\0' && high <= 65535 && low <= high;
}

bool floor_port_or_range(const char *value) { return floor_port(value) || floor_portrange(value); }

bool floor_integer(const char *value) {
  char *stop = nullptr;
  // Only the stopping point counts, so the value is dropped. Base 0 takes 0x1f and 017, but stops
  // at the 8 in 08.
  strtol(value, &stop, 0);
  return stop != value && *stop == '\0';
}

bool floor_float(const char *value) {
  char *stop = nullptr;
  strtod(value, &stop);
  return stop != value && *stop == '\0';
}

bool floor_hostname(const char *value) {
  const char *label = value;
  const char *at = value;
  for (; *at != '\0'; ++at) {
    const unsigned char c = static_cast<unsigned char>(*at);
    if (c == '.') {
      // label marks where the current label starts, so in a..b the second dot finds at == label
      // and the empty label is refused.
      if (at == label || at - label > 63) return false;
      label = at + 1;
    } else if (!isalnum(c) && c != '-' && c != '_') {
      return false;
    }
  }
  return at > label && at - label <= 255;
}

bool floor_cidr4(const char *value) {
  char copy[20];
  const size_t length = strlen(value);
  if (length >= sizeof copy) return false;
  memcpy(copy, value, length + 1);
  char *slash = strchr(copy, '/');
  if (slash != nullptr) {
    *slash = '\0';
    char *stop = nullptr;
    const unsigned long prefix = strtoul(slash + 1, &stop, 10);
    if (*stop != '\0' || prefix > 32) return false;
  }
  unsigned char out[4];
  return inet_pton(AF_INET, copy, out) == 1;
}

bool floor_bool(const char *value) {
  static const char *const words[] = {"0", "off", "false", "no", "disabled",
                                      "1", "on",  "true",  "yes", "enabled"};
  for (const char *word : words) {
    if (strcasecmp(value, word) == 0) return true;
  }
  return false;
}

bool floor_bounded(const char *value) {
  char *stop = nullptr;
  const long n = strtol(value, &stop, 0);
  return stop != value && *stop == '\0' && n >= 1 && n <= 65535;
}

namespace {

constexpr bool is_separator(char c) { return c == ' ' || c == '\t'; }

// Calls `piece` on each zero-terminated piece until it answers false.
template <typename Piece>
bool for_each_piece(const char *value, Piece piece) {
  char copy[64];
  const char *at = value;
  for (;;) {
    while (is_separator(*at)) ++at;
    if (*at == '\0') return true;
    const char *start = at;
    while (*at != '\0' && !is_separator(*at)) ++at;
    const size_t length = static_cast<size_t>(at - start);
    if (length >= sizeof copy) {
      // A piece too long for the buffer is passed as null, which both callers count as no address;
      // at already stands behind it.
      if (!piece(nullptr)) return false;
      continue;
    }
    memcpy(copy, start, length);
    copy[length] = '\0';
    if (!piece(copy)) return false;
  }
}

}  // namespace

bool floor_ip4_list(const char *value) {
  return for_each_piece(value, [](const char *piece) {
    return piece != nullptr && floor_ip4addr(piece);
  });
}

int ip4_list_examined(const char *value) {
  int examined = 0;
  for_each_piece(value, [&examined](const char *piece) {
    // Counts before testing, so the piece that ends the walk is included: with the second of three
    // addresses wrong the answer is 2.
    ++examined;
    return piece != nullptr && floor_ip4addr(piece);
  });
  return examined;
}

namespace {

bool regcomp_regexec(const char *pattern, const char *value) {
  const locale_t kept = uselocale(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr)));
  regex_t compiled;
  bool matched = false;
  if (regcomp(&compiled, pattern, REG_EXTENDED | REG_NOSUB) == 0) {
    matched = regexec(&compiled, value, 0, nullptr, 0) == 0;
    regfree(&compiled);
  }
  uselocale(kept);
  return matched;
}

}  // namespace

// regexec looks for a match anywhere, so the anchors are needed: without them 9ab would match
// through its ab.
bool floor_regex_setting_name(const char *value) { return regcomp_regexec("^[a-z][a-z0-9_]*$", value); }
bool floor_regex_version(const char *value) { return regcomp_regexec("^[0-9]+(\\.[0-9]+)*$", value); }
bool floor_regex_macaddr(const char *value) {
  return regcomp_regexec("^([0-9a-fA-F]{2}:){5}[0-9a-fA-F]{2}$", value);
}
