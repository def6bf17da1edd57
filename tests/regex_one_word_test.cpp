// The bit-parallel search against the general simulation, on every program
// both can run (those marked one_word): a table of patterns whose
// eligibility is known, and seeded random patterns and values. Unlike the
// comparisons with glibc, nothing is left out: patterns that copy an
// assertion, and anchors against values with newlines, are compared too.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include "tests/regex_oracle.h"
#include "tests/regex_searches.h"
#include "tests/splitmix.h"

namespace {

struct searched_counts {
  long one_word = 0;  // (pattern, value) pairs both searches answered
  long matched = 0;
  long general_only = 0;
  long different = 0;
  std::vector<std::string> differences;

  void compare(const std::string &raw, const std::string &value) {
    const regex_searches got = both_searches(raw, value);
    if (got.status != REGEX_OK) return;
    if (!got.one_word) {
      ++general_only;
      return;
    }
    ++one_word;
    matched += got.general ? 1 : 0;
    if (got.bits == got.general) return;
    ++different;
    if (differences.size() < 40) {
      differences.push_back("pattern [" + shown(raw) + "] value [" + shown(value) + "]: bit-parallel " +
                            (got.bits ? "match" : "no match") + ", general " + (got.general ? "match" : "no match"));
    }
  }
};

struct eligibility_row {
  const char *pattern;
  bool one_word;  // what the compiler marks the checker's "^" + pattern + "$"
  std::vector<std::string> values;
};

TEST(RegexOneWord, EligibilityAndAnswersOfKnownPatterns) {
  const std::string sixty(60, 'a');  // with the checker's anchors, the jump and the match: 64 states
  const std::string sixty_one = sixty + "a";
  const eligibility_row rows[] = {
      {"[a-z][a-z0-9_]*", true, {"lan", "9lan", "", "l\n"}},
      {"([0-9]{1,3}\\.){3}[0-9]{1,3}", true, {"10.0.0.1", "1.2.3", "1.2.3.4.5"}},
      {"(a|b)*c", true, {"abac", "c", "abc\n", "ca"}},
      {"(a*)*b?", true, {"", "aab", "ba", "aaa"}},
      {"a.b", true, {"a\nb", "axb", "ab"}},
      // anchors the pattern writes at its ends join the checker's
      {"^abc$", true, {"abc", "abc\n", "\nabc", "abcabc"}},
      {"^^a$$", true, {"a", "aa"}},
      {"\\`a.\\'", true, {"a\n", "ab", "a"}},
      {"^", true, {"", "a"}},
      {"$", true, {"", "\n"}},
      {"", true, {"", "x"}},
      {sixty.c_str(), true, {sixty, sixty + "a", sixty.substr(1)}},
      // anything else is the general simulation's alone
      {sixty_one.c_str(), false, {sixty_one}},
      {"a|b", false, {"a", "ax", "xb"}},
      {"a^", false, {"a"}},
      {"$a", false, {"a"}},
      {"(^a)", false, {"a"}},
      {"(a$)+", false, {"a", "aa"}},
      {"(^a){2}", false, {"aa"}},
      {"a\\b", false, {"a"}},
      {"\\<a\\>", false, {"a"}},
      {"a\\Bb", false, {"ab"}},
      {"a.^b", false, {"a\nb"}},
  };
  searched_counts counts;
  for (const eligibility_row &row : rows) {
    const regex_searches compiled = both_searches(row.pattern, "");
    ASSERT_EQ(compiled.status, REGEX_OK) << row.pattern;
    EXPECT_EQ(compiled.one_word, row.one_word) << "[" << shown(row.pattern) << "]";
    for (const std::string &value : row.values) counts.compare(row.pattern, value);
  }
  EXPECT_EQ(counts.different, 0) << listed(counts.differences);
  EXPECT_GT(counts.matched, 0);
  EXPECT_LT(counts.matched, counts.one_word);
}

// Random patterns of the syntax's pieces: bytes, sets, groups, branches,
// stacked repetitions and intervals, every assertion (at the ends, inside,
// in groups that "+" or an interval copies); values over the bytes the
// pieces name, newlines included.
struct pattern_maker {
  splitmix random;

  void piece(std::string *out, int depth) {
    static const char *const atoms[] = {"a", "b", "a", "b", ".", "\n", "_", " ", "[ab]", "[^a]", "[a\n]",
                                        "\\w", "\\W", "\\s", "\\S", "[[:digit:]]", "\\.", "1"};
    static const char *const assertions[] = {"^", "$", "\\`", "\\'", "\\b", "\\B", "\\<", "\\>"};
    static const char *const repeats[] = {"*", "+", "?", "{2}", "{0,2}", "{1,}", "{2,3}", "{0}", "{,1}"};
    const uint32_t roll = random.below(100);
    if (roll < 10) {
      out->append(assertions[random.below(8)]);
      return;
    }
    if (roll < 25 && depth < 3) {
      *out += '(';
      branches(out, depth + 1);
      *out += ')';
    } else {
      out->append(atoms[random.below(sizeof atoms / sizeof *atoms)]);
    }
    while (random.chance(30)) out->append(repeats[random.below(sizeof repeats / sizeof *repeats)]);
  }

  void branches(std::string *out, int depth) {
    do {
      for (uint32_t n = random.below(5); n > 0; --n) piece(out, depth);
    } while (random.chance(depth == 0 ? 15 : 35) && (*out += '|', true));
  }

  std::string pattern() {
    std::string out;
    if (random.chance(25)) out += random.chance(50) ? "^" : "\\`";
    branches(&out, 0);
    if (random.chance(25)) out += random.chance(50) ? "$" : "\\'";
    return out;
  }

  std::string value() {
    std::string out;
    for (uint32_t n = random.below(9); n > 0; --n) out += random.pick("aaabb\n _.1x");
    return out;
  }

  // The pattern's own bytes without its syntax, with one of them doubled
  // or dropped: a value that often matches.
  std::string value_like(const std::string &pattern) {
    std::string out;
    for (const char c : pattern) {
      if (strchr("()|*+?{},0239^$[]:\\`'<>", c) == nullptr) out += c;
    }
    if (!out.empty() && random.chance(50)) {
      const size_t at = random.below(static_cast<uint32_t>(out.size()));
      if (random.chance(50)) {
        out.insert(at, 1, out[at]);
      } else {
        out.erase(at, 1);
      }
    }
    return out;
  }
};

long random_rounds() {
  const char *set = getenv("DTCHECK_SLOWDOWN");
  const double slowdown = set != nullptr && *set != '\0' ? atof(set) : 1;
  return slowdown > 1 ? static_cast<long>(40000 / slowdown) + 200 : 40000;
}

TEST(RegexOneWord, RandomPatternsAnswerAsTheGeneralSearch) {
  pattern_maker maker{{0x5eed0b17}};
  searched_counts counts;
  const long rounds = random_rounds();
  for (long i = 0; i < rounds; ++i) {
    const std::string pattern = maker.pattern();
    for (int v = 0; v < 8; ++v) counts.compare(pattern, maker.value());
    for (int v = 0; v < 4; ++v) counts.compare(pattern, maker.value_like(pattern));
  }
  EXPECT_EQ(counts.different, 0) << listed(counts.differences);
  // Both kinds of program, and both answers, turn up in numbers.
  EXPECT_GT(counts.one_word, rounds * 3);
  EXPECT_GT(counts.general_only, rounds * 3);
  EXPECT_GT(counts.matched, counts.one_word / 10);
  printf("bit-parallel against general: %ld (pattern, value) pairs compared, %ld matched; %ld pairs of programs "
         "only the general search runs\n",
         counts.one_word, counts.matched, counts.general_only);
}

}  // namespace
