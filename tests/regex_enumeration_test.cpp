// Every short pattern over the characters that make regular-expression
// syntax, against glibc in the C locale: our matcher must refuse what glibc
// refuses and match what it matches. DTCHECK_REGEX_ENUM_LENGTH sets the
// longest pattern (runs under emulators and valgrind shrink it).
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/regex_oracle.h"

namespace {

constexpr const char ALPHABET[] = "ab()|*+?{},12[]^$.-\\";

int enumeration_length() {
  const char *set = getenv("DTCHECK_REGEX_ENUM_LENGTH");
  if (set == nullptr || *set == '\0') return 4;
  return atoi(set);
}

const std::vector<std::string> &short_values() {
  static const std::vector<std::string> values = {
      "",   "a",   "b",   "aa",  "ab",   "ba",  "bb",  "aaa", "abab", "1",  "12",  "a1",
      "a,", ",",   "{",   "}",   "(",    ")",   "|",   "*",   "+",    "?",  "[",   "]",
      "^",  "$",   ".",   "-",   "\\",   "a{",  "a}",  "{1}", "a-",   "\n", "a\n", "\na", "a\nb", "\n\n", "]a",  "a\\",
      "-a", "ab-", "a.b", "a|b", "(a)",  "a*",  "\x80", "\xff",
  };
  return values;
}

TEST(RegexEnumeration, EveryShortPatternAnswersAsGlibc) {
  const int longest = enumeration_length();
  const size_t symbols = sizeof ALPHABET - 1;
  regex_comparison comparison;
  std::string pattern;
  for (int length = 0; length <= longest; ++length) {
    std::vector<size_t> digits(static_cast<size_t>(length), 0);
    for (;;) {
      pattern.assign(static_cast<size_t>(length), ' ');
      for (int i = 0; i < length; ++i) pattern[static_cast<size_t>(i)] = ALPHABET[digits[static_cast<size_t>(i)]];
      comparison.compare(pattern, short_values());
      int at = length - 1;
      while (at >= 0 && ++digits[static_cast<size_t>(at)] == symbols) digits[static_cast<size_t>(at--)] = 0;
      if (at < 0) break;
    }
  }
  EXPECT_EQ(comparison.different, 0) << listed(comparison.differences);
  printf("compared %ld (pattern, value) pairs; not compared: %ld with back-references, %ld with an "
         "assertion in a copied group, %ld with an anchor and a newline in the value\n",
         comparison.pairs, comparison.beyond_limit, comparison.copied_assertions, comparison.newline_anchors);
}

}  // namespace
