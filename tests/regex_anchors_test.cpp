// "^" and "$" match only at the ends of the value, newlines in it or not.
// glibc (no REG_NEWLINE) also lets them match just after or before a newline
// inside a match; the differential tests skip those pairs, so this table
// holds their answers. Rows without an anchor inside the pattern answer as
// glibc does, and are checked against it too.
#include <gtest/gtest.h>

#include "tests/regex_oracle.h"
#include "tests/support.h"

namespace {

struct anchored_row {
  const char *pattern;
  const char *value;
  bool matches;
};

TEST(RegexAnchors, MatchOnlyAtTheEndsOfTheValue) {
  const anchored_row rows[] = {
      // glibc matches each of these around the inner newline
      {"a.^b", "a\nb", false},
      {"a$.", "a\n", false},
      {"a$.b", "a\nb", false},
      {".*^b", "a\nb", false},
      {"x.(a|^b)c", "x\nbc", false},
      {"a(.$)*", "a\n\n", false},
      {"(^[a-z]+$.)*[a-z]+", "abc\ndef", false},
      // the ends themselves still match, newlines or not
      {"(a|^b)c", "bc", true},
      {"x.(a|^b)c", "x\nac", true},
      {".*^b", "b", true},
      {"a(.$)*", "a\n", true},
      {"(^[a-z]+$.)*[a-z]+", "abc", true},
      {"a$", "a\n", false},
      {"^\n", "\n", true},
      {"[^a]", "\n", true},
      {".[$^]", "\n$", true},
  };
  for (const anchored_row &row : rows) {
    const std::string code = joined("regex('", row.pattern, "')");
    const check_case c{code.c_str(), row.value, row.matches ? DTR_STRING : DTR_NONE};
    expect_cases(&c, &c + 1);
  }
}

TEST(RegexAnchors, NewlineWithoutInnerAnchorAnswersAsGlibc) {
  const anchored_row rows[] = {
      {"a.b", "a\nb", true},
      {"a.*", "a\n\n", true},
      {"[^x]+", "a\nb", true},
      {"a\\'.", "a\n", false},
      {"a.\\`b", "a\nb", false},
      {"a|b", "a\nb", true},
      {"a[[:space:]]b", "a\nb", true},
      {"a[[:alpha:]]b", "a\nb", false},
  };
  for (const anchored_row &row : rows) {
    glibc_pattern glibc(row.pattern);
    ASSERT_TRUE(glibc.compiled()) << row.pattern;
    EXPECT_EQ(glibc.matches(row.value), row.matches) << row.pattern << " on [" << shown(row.value) << "]";
    bool matched = false;
    EXPECT_EQ(regex_anchored_match(row.pattern, row.value, &matched), REGEX_OK) << row.pattern;
    EXPECT_EQ(matched, row.matches) << row.pattern << " on [" << shown(row.value) << "]";
  }
}

}  // namespace

// The comparisons with glibc leave out a pattern whose program copies a
// group holding an assertion ("+" and intervals copy; "*", "?", "{0,1}" and
// "{0,}" loop or skip the one copy), so the flag must be set there and only
// there, or differences elsewhere would go unseen.
TEST(RegexAnchors, CopiedAssertionsAreFlaggedWhereCopied) {
  const struct {
    const char *pattern;
    bool copies;
  } rows[] = {
      {"(^a)+", true},   {"(^a){2}", true},  {"(a\\b){1,}", true}, {"(\\<a){1,3}", true}, {"((a$)b)+", true},
      {"(^a)*", false},  {"(^a)?", false},   {"(^a){0,1}", false}, {"(^a){0,}", false},   {"(^a){1}", false},
      {"(^a){0}", false}, {"(a)+", false},   {"(a){2}", false},    {"^a+$", false},       {"(a)+\\b", false},
  };
  for (const auto &row : rows) {
    bool matched = false;
    bool copies = !row.copies;
    ASSERT_EQ(regex_anchored_match(row.pattern, "a", &matched, &copies), REGEX_OK) << row.pattern;
    EXPECT_EQ(copies, row.copies) << row.pattern;
  }
}
