// glibc's regcomp/regexec in the C locale as the oracle for our matcher, and
// a comparison of the two on one pattern against many values.
#pragma once

#include <locale.h>
#include <regex.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/joined.h"
#include "checkers/regex_match.h"

// glibc's reading of "^" + raw + "$" (REG_EXTENDED | REG_NOSUB), compiled
// once, in the C locale whatever the process has set.
class glibc_pattern {
 public:
  explicit glibc_pattern(std::string_view raw) {
    const locale_t kept = uselocale(c_locale());
    const std::string text = joined("^", raw, "$");
    compiled_ = regcomp(&regex_, text.c_str(), REG_EXTENDED | REG_NOSUB) == 0;
    uselocale(kept);
  }
  ~glibc_pattern() {
    if (compiled_) regfree(&regex_);
  }
  glibc_pattern(const glibc_pattern &) = delete;
  glibc_pattern &operator=(const glibc_pattern &) = delete;

  bool compiled() const { return compiled_; }
  bool matches(const std::string &value) {
    const locale_t kept = uselocale(c_locale());
    const bool found = regexec(&regex_, value.c_str(), 0, nullptr, 0) == 0;
    uselocale(kept);
    return found;
  }

 private:
  static locale_t c_locale() { return newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr)); }
  regex_t regex_{};
  bool compiled_ = false;
};

// A pattern shown with its bytes escaped, so that a failure message stays
// readable.
inline std::string shown(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// glibc (no REG_NEWLINE) also lets "^" match just after, and "$" just
// before, a newline inside a match (".^" matches "\n" there); ours match only
// at the ends of the value. So a value with a newline is not compared
// against a pattern that writes either.
inline bool anchor_meets_newline(std::string_view raw, std::string_view value) {
  return value.find('\n') != std::string_view::npos && raw.find_first_of("^$") != std::string_view::npos;
}

struct regex_comparison {
  long pairs = 0;          // (pattern, value) pairs whose answers were compared
  long beyond_limit = 0;   // pairs not compared: a back-reference, or over the state bound
  long copied_assertions = 0;  // pairs not compared: glibc skips assertions in copies
  long newline_anchors = 0;    // pairs not compared: anchor_meets_newline
  long different = 0;
  std::vector<std::string> differences;  // the first few, described

  // Compares our answer with glibc's for `raw` on every value.
  void compare(std::string_view raw, const std::vector<std::string> &values) {
    glibc_pattern glibc(raw);
    for (const std::string &value : values) {
      bool matched = false;
      bool copies_assertion = false;
      const regex_status status = regex_anchored_match(raw, value, &matched, &copies_assertion);
      if (status == REGEX_BACK_REFERENCE || status == REGEX_TOO_BIG) {
        ++beyond_limit;
        continue;
      }
      if (status == REGEX_OK && copies_assertion) {
        ++copied_assertions;
        continue;
      }
      if (anchor_meets_newline(raw, value)) {
        ++newline_anchors;
        continue;
      }
      ++pairs;
      const bool glibc_matched = glibc.compiled() && glibc.matches(value);
      const bool ours_compiled = status == REGEX_OK;
      if (ours_compiled != glibc.compiled() || matched != glibc_matched) {
        ++different;
        if (differences.size() < 40) {
          differences.push_back("pattern [" + shown(raw) + "] value [" + shown(value) + "]: glibc " +
                                (glibc.compiled() ? (glibc_matched ? "match" : "no match") : "refuses") +
                                ", ours " + (ours_compiled ? (matched ? "match" : "no match") : "refuses"));
        }
      }
    }
  }
};

inline std::string listed(const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &line : lines) out += line + "\n";
  return out;
}
