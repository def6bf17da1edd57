// Our matcher against glibc's regcomp/regexec in the C locale on patterns
// as settings use them, on the examples the checker is known by, and on the
// corners of the syntax where glibc's reading is its own. Each pattern runs
// against its own values (some must match, some must not) and every shared
// one; any difference fails with the pattern and the value.
#include <gtest/gtest.h>

#include "tests/regex_oracle.h"
#include "tests/support.h"

namespace {

// A row needs at least two values: the test wants a count of matches above zero and below the
// number of values, which a single value can't give.
struct realistic_pattern {
  // The C++ source doubles each backslash, so "\\." here is the two characters \. that regcomp
  // reads as a literal dot. Being a plain C string, a pattern can't hold a NUL byte.
  const char *pattern;
  // These are std::string so that a row can build a value at a length limit, such as 63 and 64
  // bytes around "{8,63}", instead of spelling it out.
  std::vector<std::string> values;
};

// The table is built on the first call and lives until the program ends, so the reference stays
// valid for the loop and for the size check after it.
const std::vector<realistic_pattern> &realistic_patterns() {
  // Without a top-level "|" a pattern must cover the whole value. With one, the implied anchors
  // split as in "^auto|manual$": "automatic" matches by its start and "xmanual" by its end, so
  // only "au" fails in that row. To have whole words compared, put the alternation in a group, as
  // "(dhcp|static|pppoe|none)" does, which refuses "dhcpv6". A new row needs a failing value
  // chosen with this in mind.
  static const std::vector<realistic_pattern> table = {
      // names and keys
      {"[a-z][a-z0-9_]*", {"lan", "wan_6", "_x", "9lan", "", "Lan"}},
      {"[A-Za-z_][A-Za-z0-9_]{0,31}", {"eth0", "_", "a234567890123456789012345678901b", "a2345678901234567890123456789012c", "0a"}},
      {"[a-z0-9_]+", {"hello_world", "Hello", "a-b", ""}},
      {"[[:alnum:]_-]+", {"br-lan", "wlan0_1", "a b", "x.y"}},
      {"[[:upper:]][[:lower:]]+", {"Monday", "monday", "MONDAY", "M"}},
      {"[a-z]+(-?[a-z0-9]*)*", {"ab-c9", "ab--c", "ab-", "-ab", "Ab"}},
      {"[[:xdigit:]]{64}", {std::string(64, 'f'), std::string(63, 'f'), std::string(64, 'g')}},
      {"(0x)?[0-9a-fA-F]+", {"0x1F", "1f", "0x", "x1", "0X1"}},
      {"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}",
       {"12345678-9ABC-DEF0-1234-56789ABCDEF0", "12345678-9abc-DEF0-1234-56789ABCDEF0", "12345678-9ABC-DEF0-1234-56789ABCDEF"}},
      {"ssh-(rsa|ed25519) [A-Za-z0-9+/]+=*( .*)?", {"ssh-rsa AAAAB3Nza== me@host", "ssh-ed25519 AAAA", "ssh-dss AAAA", "ssh-rsa "}},
      {"[[:print:]]{8,63}", {"password", "pass", std::string(63, 'x'), std::string(64, 'x'), "pass\tword"}},
      {"[^[:space:]]+", {"abc", "a b", "", "\xe9t\xe9"}},
      {"[^:]+:[^:]+", {"user:pass", "user:", ":pass", "a:b:c"}},
      // lists
      {"([a-z]*,?)*", {"abc,def", "abc,,def", "abc,DEF", ","}},
      {"[0-9]+(,[0-9]+)*", {"1,2,3", "1,,2", "1,", "12"}},
      {"([a-z]+ )*[a-z]+", {"a b c", "a  b", "a ", "abc"}},
      {"[a-z]+(\\|[a-z]+)*", {"a|b|c", "a||b", "|a", "abc"}},
      {"(on|off)(,(on|off))*", {"on,off,on", "on,of", "off", ""}},
      {"([0-9]*\\.?)*", {"1.2.3", "1..2", "a.1", ""}},
      // versions
      {"[0-9]+(\\.[0-9]+)*", {"1.2.3.4", "1.2.", ".1", "10"}},
      {"v?[0-9]+\\.[0-9]+\\.[0-9]+(-[a-z0-9.]+)?", {"v1.2.3", "1.2.3-rc.1", "1.2", "v1.2.3-", "1.2.3-RC"}},
      {"[0-9]{1,2}\\.[0-9]{2}(\\.[0-9]+)?", {"19.07", "22.03.5", "1.0", "100.07"}},
      // addresses
      {"([0-9]{1,3}\\.){3}[0-9]{1,3}", {"192.168.1.1", "1.2.3", "1.2.3.4.5", "1234.1.1.1", "10.0.0.x"}},
      {"((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])",
       {"255.255.255.0", "256.1.1.1", "01.1.1.1", "0.0.0.0", "1.1.1"}},
      {"([0-9]{1,3}\\.){3}[0-9]{1,3}/[0-9]{1,2}", {"10.0.0.0/8", "10.0.0.0/", "10.0.0.0/123"}},
      {"([0-9a-fA-F]{2}:){5}[0-9a-fA-F]{2}", {"00:11:22:aa:BB:cc", "00:11:22:aa:BB", "00-11-22-aa-BB-cc", "0:11:22:aa:BB:cc"}},
      {"([0-9a-f]{2}[:-]){5}[0-9a-f]{2}", {"00-11-22-33-44-55", "00:11-22:33-44:55", "00:11:22:33:44:5g"}},
      {"[0-9a-fA-F:]+(/[0-9]{1,3})?", {"fe80::1/64", "::", "2001:db8::/32", "fe80::1/", "g::1"}},
      {"([a-z0-9]([a-z0-9-]*[a-z0-9])?\\.)+[a-z]{2,}", {"www.example.com", "a.b", "-a.com", "a-.com", "example.c0m"}},
      {"[a-z0-9._%+-]+@[a-z0-9.-]+\\.[a-z]{2,}", {"me@example.org", "me@example", "@example.org", "m e@x.org"}},
      {"(https?|ftp)://[^ /]+(/[^ ]*)?", {"https://example.com/a?b", "http://x", "ftp:/x", "https://"}},
      {"[0-9]+(-[0-9]+)?", {"8000-8080", "80", "80-", "-80"}},
      {"([0-9]+|[0-9]+-[0-9]+)(,([0-9]+|[0-9]+-[0-9]+))*", {"1,3-5,7", "1,,3", "3-", "1-2-3"}},
      // dates, times and durations
      {"[0-9]{4}-[0-9]{2}-[0-9]{2}", {"2024-01-31", "2024-1-31", "2024-01-31x", "24-01-31"}},
      {"[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])", {"2024-12-31", "2024-13-01", "2024-00-10", "2024-02-32"}},
      {"([01][0-9]|2[0-3]):[0-5][0-9](:[0-5][0-9])?", {"23:59", "24:00", "12:60", "00:00:59", "1:00"}},
      {"[0-9]+[smhd]?", {"30s", "5", "10m", "1w", "s"}},
      {"(Mon|Tue|Wed|Thu|Fri|Sat|Sun)(,(Mon|Tue|Wed|Thu|Fri|Sat|Sun))*", {"Mon,Wed,Fri", "Mon,", "mon", "Mon,Tuesday"}},
      {"\\*|([0-9]+(,[0-9]+)*)", {"*", "1,2", "*1", "1*"}},
      // paths and files
      {"/[^/]+(/[^/]+)*", {"/etc/config/network", "/", "/etc//x", "etc/x", "/etc/"}},
      {"(/[a-zA-Z0-9._-]+)+/?", {"/tmp/", "/tmp/a.b", "/t mp", "//"}},
      {"[^/]+\\.(pem|crt|key)", {"server.pem", "a.key", "a.txt", "dir/a.pem", ".pem"}},
      {"/dev/(tty(S|USB|ACM)[0-9]+|null)", {"/dev/ttyS0", "/dev/ttyUSB12", "/dev/tty", "/dev/null0"}},
      {"[a-z]:\\\\[^:]*", {"c:\\windows", "c:/x", "cc:\\x"}},
      // word alternations and optional groups under repetition
      {"(dhcp|static|pppoe|none)", {"dhcp", "static", "dhcpv6", "DHCP", ""}},
      {"auto|manual", {"auto", "manual", "automatic", "xmanual", "au"}},
      {"(enabled|disabled)?", {"", "enabled", "enable"}},
      {"(yes|no|on|off|true|false|1|0)", {"yes", "off", "2", "Yes"}},
      {"(psk|psk2|sae|sae-mixed)(\\+(ccmp|tkip))*", {"psk2+ccmp", "sae", "psk+ccmp+tkip", "psk+", "wpa"}},
      {"(x?y)+(z|w?)", {"yxyw", "yyz", "xxy", "yzw"}},
      {"(a*b*)*c", {"aabbc", "c", "abac", "ab"}},
      {"(ab|a)(bc|c)?", {"abc", "ab", "a", "abcc"}},
      {"((a|b)c?)+d", {"acbd", "abcd", "d", "accd"}},
      {"(-?[0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][-+]?[0-9]+)?", {"-1.5e10", ".5", "1.", "1e", "--1", "1.5E+3"}},
      {"[-+]?[0-9]+", {"-12", "+3", "+-3", "", "3+"}},
      {"[0-9]{1,5}", {"65535", "123456", ""}},
      {"(0|[1-9][0-9]*)", {"0", "10", "01", ""}},
      {"[a-z]{2}(_[A-Z]{2})?(\\.UTF-8)?", {"de_DE.UTF-8", "en", "en_us", "de_DE.utf8"}},
      {"(\\+|00)[0-9]{6,15}", {"+491234567", "0049123456", "+12345", "++123456"}},
      {"#[0-9a-fA-F]{3}([0-9a-fA-F]{3})?", {"#fff", "#ffffff", "#ffff", "fff"}},
      {"[[:digit:]]+[[:space:]]*(KB|MB|GB)", {"10 MB", "10MB", "10 mb", "MB"}},
      {"[[:alpha:]]{3}(-[[:digit:]]{2}){3}", {"abc-12-34-56", "abc-12-34", "ab-12-34-56"}},
      {".+", {"", "anything at all", "\x01\x7f\x80\xff"}},
      {".+@.+", {"a@b", "@b", "a@"}},
      {"[^\"'\\\\]*", {"plain", "it's", "a\"b", "back\\slash"}},
      {"\\[[0-9]+\\]", {"[12]", "12", "[]"}},
      {"[]a-z[]+", {"[a]", "]]", "A"}},
      {"[a-]+|[%--]", {"a-a", "-", "%", "b"}},
  };
  return table;
}

// Values every pattern also meets.
const std::vector<std::string> shared_values = {"", "a", "0", " ", "\n", "a\nb", "\xff", "-", "a.b"};

TEST(RegexDifferential, RealisticPatternsAnswerAsGlibc) {
  // One object serves the whole loop, so the counts and differences read after it cover all rows.
  regex_comparison comparison;
  for (const realistic_pattern &row : realistic_patterns()) {
    // The table's own values show both answers, so the row tests something.
    glibc_pattern glibc(row.pattern);
    // A pattern in this table must be one glibc accepts. ASSERT leaves the test at once, so a row
    // that doesn't compile also keeps the later rows from running.
    ASSERT_TRUE(glibc.compiled()) << row.pattern;
    // The count starts afresh for each row, or matches in one row would hide another that has
    // none.
    int matching = 0;
    // glibc does the counting, so a mistake in our matcher can't make a one-sided row look
    // balanced. For "[0-9]+(-[0-9]+)?" it counts "8000-8080" and "80" but not "80-" or "-80": 2 of
    // 4.
    for (const std::string &value : row.values) matching += glibc.matches(value) ? 1 : 0;
    EXPECT_GT(matching, 0) << row.pattern << ": no value of the row matches";
    // size() is unsigned, hence the cast for comparing with an int. This check and the one before
    // it are EXPECTs, so a one-sided row is reported and still compared.
    EXPECT_LT(matching, static_cast<int>(row.values.size())) << row.pattern << ": every value matches";
    comparison.compare(row.pattern, row.values);
    // The shared values stay out of the count above: a row must show both answers with its own
    // values, not borrow a failing one from here.
    comparison.compare(row.pattern, shared_values);
  }
  // This is a floor, not an exact count: rows can be added freely, but a table cut below 60 fails.
  EXPECT_GE(realistic_patterns().size(), 60u);
  // Differences are gathered over all rows and reported here together, so one run shows more than
  // the first pattern that went wrong.
  EXPECT_EQ(comparison.different, 0) << listed(comparison.differences);
  // No differences would also be the result if nothing had been compared, so the number of pairs
  // and of those left out is printed for a reader to judge.
  printf("realistic patterns: compared %ld (pattern, value) pairs; not compared: %ld with an anchor and a newline "
         "in the value\n",
         comparison.pairs, comparison.newline_anchors);
}

// The examples the checker is documented by, and the readings where POSIX
// leaves room and glibc chose: bracket expressions, intervals, stacked
// repetitions, anchors anywhere, empty groups and branches, escapes, bytes
// above 0x7f, GNU's word operators.
TEST(RegexDifferential, CornersOfTheSyntaxAnswerAsGlibc) {
  // Patterns glibc refuses, such as "(" or "[a", belong here, so this test has no check that they
  // compile. Inside brackets a backslash is an ordinary byte: "[\\]" is a complete set holding one
  // backslash, and "[\\]]" is that set followed by a literal "]". Take care with new hex escapes,
  // since C++ reads every hex digit that follows: "\xe9+" is two bytes, but "\xe9a" would not be.
  const std::vector<std::string> patterns = {
      // documented examples
      "[0-9]+", "abc", "[0-9]+\\.[0-9]+", "a|b", "(", "^abc$", "",
      // stacked and nullable repetitions
      "[a-z]+(-?[a-z0-9]*)*", "([a-z]*,?)*", "([0-9]*\\.?)*", "(a*b*)*c", "a**", "a+?", "a?+", "a??", "a*{2}",
      "a{2}*", "a{1}{2}", "a+{2}", "a{1,2}{3}", "(a*)*", "(a*)+", "(a|b?)*", "((a*)*)+", ".*+", "(a|)+",
      // intervals
      "a{0}", "a{0,0}", "a{,2}", "a{,}", "a{2,}", "a{2\\,3}", "a{2\\,}", "a{\\,3}", "a{2\\}", "a{\\2}",
      "a{1,2,3}", "a{3,2}", "a{}", "a{x}", "a{ 1}", "a{1", "a{", "a{01}", "{1}a", "a{32767}", "a{32768}",
      "a{\\02}", "a{2\\0}", "a{\\0}", "a{\\0,2}", "a{1,\\0}", "a{\\0\\,\\01}", "a{2,\\1}", "a{\\00,}",
      "a{0,32768}", "a\\{2}", "a}", "a{1}}", "(a){0}b", "(ab){2,3}", "(a|bc){0,2}d",
      // brackets
      "[]a]", "[^]a]", "[a-]", "[-a]", "[]-a]", "[--/]", "[%--]", "[a-a]", "[z-a]", "[a-c-e]", "[a-c-]",
      "[[:alpha:]]", "[[:ALPHA:]]", "[[:foo:]]", "[[:alpha:]-z]", "[a-[:alpha:]]", "[[:alpha:][:digit:]]",
      "[[:alpha:]", "[[:]]", "[[:a]", "[[=a=]]", "[[=ab=]]", "[[==]]", "[[=a=]-z]", "[a-[=z=]]", "[[.a.]]",
      "[[.-.]]", "[[.].]]", "[[..]]", "[[.hyphen.]]", "[[.a.]-c]", "[a-[.z.]]", "[[.a]", "[a[]", "[\\]]",
      "[\\]", "[^]", "[]", "[a", "[[:space:][:punct:]]+", "[[:cntrl:]]", "[[:graph:]]+", "[[:blank:]]",
      "[[:lower:][:upper:]]+", "[[:print:]]*", "[[:xdigit:]]+",
      // anchors, empty groups and branches
      "a^b", "(^a|b$)", "^^a$$", "^*", "a^*", "$*", "(^)*", "a|*b", "(*a)", "(+a)", "()", "()*", "(|a)",
      "a||b", "a|", "|a", "(a|b|)", "a)", "(a", "(a))", "((a)", "x|^a", "a$|x", "(a$)b", "a(^b)",
      // escapes
      "\\a", "\\.", "\\n", "\\0", "\\(\\)\\|", "\\{", "\\}", "a\\", "\\", "\\1", "(a)\\1", "\\w+", "\\W",
      "\\s\\S", "a\\b", "\\ba", "\\Ba", "a\\B", "\\<a\\>", "\\`a", "a\\'", "it\\'s", "\\b*", "(\\b)*",
      "\\w*", "\\<*",
      // bytes above 0x7f
      "\xe9+", "[\x80-\xff]+", "[\xff-\x80]", "[a-\xe9]", "[^a]", ".", "[[.\xe9.]]", "[[=\xe9=]]", "\\\xe9",
  };
  // Every pattern meets every value, so many values are there for one corner: "a{2}" for a brace
  // taken literally by "a\\{2}", "ax", "xb" and "xa" for the split anchors of "a|b", and "it's"
  // for "it\\'s", where GNU reads \' as the end of the value and not as a quote.
  const std::vector<std::string> values = {
      "",   "a",  "aa",  "aaa", "b",   "ab",  "ba",  "abc", "ABC", "c",   "ac",  "d",    "abd", "bcd", "1",
      "12", "123", "12a", "x123", "1.5", "1x5", "ax", "xb",  "xa",  "(",   ")",   "a)",  "{",   "}",   "a{",
      "a{2}", "a}", "]",  "-",   ".",   "/",   "%",   "\\",  "[",   "^",   "$",   "|",   "*",   "+",   "n",
      "0",  " ",  "\t",  "\n",  "a\n", "\na", "a\nb", "it's", "a b", "a_b", "ab-c9", "abc,def", "1.2.3",
      "aabbc", "\xe9", "\xe9\xe9", "\x80", "\xff", "\x7f", "\x01", "\x90", "ababab", "bcbc", "abcd", "z",
  };
  regex_comparison comparison;
  // Each call adds to the same totals, and a difference in one pattern doesn't stop the next from
  // being compared.
  for (const std::string &pattern : patterns) comparison.compare(pattern, values);
  EXPECT_EQ(comparison.different, 0) << listed(comparison.differences);
  printf("corners: compared %ld (pattern, value) pairs; not compared: %ld with an anchor and a newline in the value\n",
         comparison.pairs, comparison.newline_anchors);
}

// GNU's word assertions at every kind of neighbour: a letter, a digit and
// "_" (word bytes), a blank, punctuation and a byte above 0x7f (none), and
// the ends of the value, on every value of up to three such bytes.
TEST(RegexDifferential, WordAssertionsAnswerAsGlibc) {
  // A "." on both sides puts the assertion between two bytes: ".\\<." matches " a", where a word
  // starts at the second byte, but not "a1", which is inside a word. A ".*" lets it fall at an end
  // of the value as well. "\\<\\>" asks for a word start and a word end at the same spot. Groups
  // holding an assertion are repeated with "*" or "?" only, because a "+" would copy the assertion
  // and such patterns are left out of the comparison.
  const std::vector<std::string> patterns = {
      ".\\<.", ".\\>.", ".\\b.", ".\\B.", "\\<.*", ".*\\>", "\\b.*", ".*\\b", "\\B.*", ".*\\B",
      ".*\\<.*", ".*\\>.*", ".*\\b.\\b.*", ".*\\B.\\B.*", "(.\\<)*.*", "(.\\>)?.*", "_\\<a", "a\\>_",
      "1\\b_", "\\<_1\\>", "\\<\\>", "\\b\\B", "[^a]\\<a", "a\\>[^a]",
  };
  // Each further byte is costly: six give 1 + 6 + 36 + 216 = 259 values, seven would give 400.
  const char neighbours[] = {'a', '1', '_', ' ', '-', '\xe9'};
  // The empty value is the seed the loop grows from, and is itself a case where both ends of the
  // value meet.
  std::vector<std::string> values = {""};
  // The vector serves as its own queue. Values are appended in order of length, so the first one
  // of three bytes, at index 43 (1 + 6 + 36), ends the loop when all shorter ones have been
  // extended. The loop goes by index because push_back may move the elements and would invalidate
  // an iterator.
  for (size_t from = 0; values[from].size() < 3; ++from) {
    // The sum is a new string, finished before push_back can move the storage that values[from]
    // lives in.
    for (const char c : neighbours) values.push_back(values[from] + c);
  }
  regex_comparison comparison;
  for (const std::string &pattern : patterns) comparison.compare(pattern, values);
  EXPECT_EQ(comparison.different, 0) << listed(comparison.differences);
  // All 24 * 259 = 6216 pairs must have been compared. A newline among the neighbours, or a
  // pattern that the comparison leaves out, would make the count fall short and fail here instead
  // of passing unnoticed.
  EXPECT_EQ(comparison.pairs, static_cast<long>(patterns.size() * values.size()));
}

// The answers the checker is documented by, through dt_parse.
TEST(RegexDifferential, DocumentedExamples) {
  // The expected answers are written out, not taken from glibc. "ax" and "xb" pass and "xa" fails
  // because 'a|b' is read as "^a|b$". The refusal of "1x5" shows that the backslash survives
  // dt_parse, as a bare "." would accept the x. A broken pattern, a missing argument or a number
  // as argument gives DTR_NONE even where the value equals the text, as with "(" and "5", while a
  // second argument changes nothing.
  const check_case cases[] = {
      {"regex('[0-9]+')", "123", DTR_STRING},
      {"regex('[0-9]+')", "12a", DTR_NONE},
      {"regex('[0-9]+')", "x123", DTR_NONE},
      {"regex('abc')", "ABC", DTR_NONE},
      {"regex('[0-9]+\\.[0-9]+')", "1.5", DTR_STRING},
      {"regex('[0-9]+\\.[0-9]+')", "1x5", DTR_NONE},
      {"regex('a|b')", "ax", DTR_STRING},
      {"regex('a|b')", "xb", DTR_STRING},
      {"regex('a|b')", "xa", DTR_NONE},
      {"regex('(')", "(", DTR_NONE},
      {"regex('^abc$')", "abc", DTR_STRING},
      {"regex('')", "", DTR_NONE},  // an empty value is refused before any checker
      {"neg(regex(''))", "!", DTR_STRING},
      {"regex('')", "a", DTR_NONE},
      {"regex", "a", DTR_NONE},
      {"regex(5)", "5", DTR_NONE},
      {"regex('a', 'b')", "a", DTR_STRING},
      // realistic patterns the old limits refused
      {"regex('[a-z]+(-?[a-z0-9]*)*')", "ab-c9", DTR_STRING},
      {"regex('([0-9]*\\.?)*')", "1.2.3", DTR_STRING},
      {"regex('(a*b*)*c')", "aabbc", DTR_STRING},
      {"regex('([a-z]*,?)*')", "abc,def", DTR_STRING},
      {"regex('a**')", "aaa", DTR_STRING},
  };
  expect_cases(cases);
}

}  // namespace
