// Before editing anything here, read CONTRIBUTING.md at the project root.
// Hostile input: absent texts, huge values and expressions, every byte value,
// white space, separators, and configuration stores that are broken or try
// to reach outside their directory. Each has one defined answer, and none may
// crash, leak, hang or overflow the stack (the sanitizer and valgrind runs
// of .ci/run make those visible).
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/scratch.h"
#include "tests/support.h"

namespace {

constexpr const char *NO_MESSAGE = "";

// The size of the huge values; valgrind runs shrink it, as it would take
// minutes there (DTCHECK_HOSTILE_MIB).
size_t huge_value_bytes() {
  const char *set = getenv("DTCHECK_HOSTILE_MIB");
  const long mib = set != nullptr ? atol(set) : 0;
  return static_cast<size_t>(mib > 0 ? mib : 64) << 20;
}

constexpr size_t HUGE_EXPRESSION = size_t{1} << 20;

// A package of the fixture stores.
const char *const GOOD_PACKAGE =
    "config block 'main'\n"
    "\toption mode 'auto'\n"
    "\tlist item 'a1'\n"
    "\tlist item 'a2'\n";

std::string repeat(std::string_view piece, size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() + piece.size() <= bytes) out += piece;
  return out;
}

std::string shown(const char *text) {
  if (text == nullptr) return "(null)";
  const std::string_view all(text);
  std::string out;
  for (unsigned char c : all.substr(0, 60)) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  if (all.size() > 60) out += "... (" + std::to_string(all.size()) + " bytes)";
  return out;
}

// Checks one call: its code and what it wrote.
void expect_answer(const char *code, const char *value, dt_result expected, const char *message) {
  const parse_outcome got = parse_captured(code, value);
  EXPECT_EQ(got.code, expected) << "dt_parse(\"" << shown(code) << "\", \"" << shown(value) << "\")";
  EXPECT_EQ(got.output, message) << "dt_parse(\"" << shown(code) << "\", \"" << shown(value) << "\")";
}

void expect_answer(const std::string &code, const std::string &value, dt_result expected,
                   const char *message = NO_MESSAGE) {
  expect_answer(code.c_str(), value.c_str(), expected, message);
}

struct hostile_case {
  const char *code;
  const char *value;
  dt_result expected;
  const char *message;
};

template <size_t N>
void expect_table(const hostile_case (&table)[N]) {
  for (const hostile_case &c : table) expect_answer(c.code, c.value, c.expected, c.message);
}

// ---------------------------------------------------------------------------

TEST(Hostile, AbsentTexts) {
  const hostile_case cases[] = {
      {nullptr, nullptr, DTR_NONE, NO_MESSAGE},
      {nullptr, "1", DTR_NONE, NO_MESSAGE},
      {nullptr, "", DTR_NONE, NO_MESSAGE},
      // An absent value is refused before the expression is looked at.
      {"'abc", nullptr, DTR_NONE, NO_MESSAGE},
      {"list(integer)", nullptr, DTR_NONE, NO_MESSAGE},
      {"uci('cfg', 'main', 'mode')", nullptr, DTR_NONE, NO_MESSAGE},
      {"and()", nullptr, DTR_NONE, NO_MESSAGE},
  };
  expect_table(cases);
}

// A value of 64 MiB through the checkers that scan, copy or split it.
TEST(Hostile, HugeValues) {
  const size_t bytes = huge_value_bytes();
  std::string value = repeat("a ", bytes);
  expect_answer("list('a')", value, DTR_STRING);
  value += "b";
  expect_answer("list('a')", value, DTR_NONE);
  expect_answer("list(integer)", repeat("1\t", bytes), DTR_NUMBER);
  expect_answer("list(ipaddr)", repeat("10.0.0.1 ::1 ", bytes), DTR_STRING);
  expect_answer("list(or(ipaddr, hostname))", repeat("::1 host.lan ", bytes) + "a..b", DTR_NONE);

  // A value of separators only: the list accepts with no piece tested.
  const std::string separators = repeat(" \t", bytes);
  expect_answer("list(integer)", separators, DTR_NONE);
  expect_answer("and(list(integer), string)", separators, DTR_STRING);
  expect_answer("or(list(integer), string)", separators, DTR_NONE);

  // Only the last label may be long, and only up to 255 bytes.
  const std::string letters(bytes, 'a');
  expect_answer("hostname", letters, DTR_NONE);
  expect_answer("hostname", repeat("a.", bytes) + "a", DTR_STRING);
  expect_answer("hostname", repeat("a.", bytes), DTR_NONE);
  expect_answer("host", letters, DTR_NONE);
  expect_answer("uciname", letters, DTR_STRING);
  expect_answer("network", letters, DTR_STRING);

  expect_answer("regex('[a-z]+')", letters, DTR_STRING);
  expect_answer("regex('a*b')", letters, DTR_NONE);
  expect_answer("regex('.*')", repeat("\x01\x7f\x80\xff", bytes), DTR_STRING);

  // Every address checker rejects, the fixed working copies untouched; the
  // prefix and mask forms would be addresses but for their length.
  const char *const addresses[] = {"ip4addr", "ip6addr", "ipaddr",  "cidr4",   "cidr6",  "cidr",
                                   "netmask4", "netmask6", "ipmask4", "ipmask6", "ipmask", "macaddr"};
  const std::string digits(bytes, '1');
  const std::string dotted = repeat("255.", bytes) + "0";
  const std::string coloned = repeat("ffff:", bytes) + ":";
  const std::string prefix = "10.0.0.1/" + std::string(bytes, '0') + "8";
  const std::string mask = "::1/" + repeat("ffff:", bytes) + ":";
  for (const char *checker : addresses) {
    for (const std::string *v : {&digits, &dotted, &coloned, &prefix, &mask}) {
      expect_answer(checker, *v, DTR_NONE);
    }
  }
  // Nothing after the sixth group of a MAC address is examined.
  expect_answer("macaddr", "00:11:22:33:44:55 " + letters, DTR_STRING);
  expect_answer("list(macaddr)", repeat("0:1:2:3:4:5 ", bytes), DTR_STRING);
}

// Expressions of 1 MiB: nesting, commas, literals and labels.
TEST(Hostile, HugeExpressions) {
  const size_t half = HUGE_EXPRESSION / 2;
  // Unclosed parentheses drop the element with everything after it.
  expect_answer(std::string(HUGE_EXPRESSION, '('), "x", DTR_NONE);
  expect_answer(repeat("or(", HUGE_EXPRESSION) + "1", "1", DTR_NONE);
  expect_answer("1, " + repeat("list(", HUGE_EXPRESSION), "1", DTR_NUMBER);
  // Balanced nesting: the node limit ends it, not the stack.
  expect_answer(std::string(half, '(') + std::string(half, ')'), "x", DTR_NONE, UNRECOGNIZED);
  {
    const size_t depth = HUGE_EXPRESSION / 4;
    expect_answer(repeat("or(", depth * 3) + "1" + std::string(depth, ')'), "1", DTR_NONE, TOO_LONG);
    expect_answer(repeat("not(", depth * 4) + "'x'" + std::string(depth, ')'), "y", DTR_NONE,
                  TOO_LONG);
  }
  // 29 nested calls around a literal are the most that fit.
  expect_answer(repeat("or(", 29 * 3) + "1" + std::string(29, ')'), "1", DTR_NUMBER);
  expect_answer(repeat("or(", 30 * 3) + "1" + std::string(30, ')'), "1", DTR_NONE, TOO_LONG);

  // A million commas are a million empty elements.
  expect_answer(std::string(HUGE_EXPRESSION, ','), "x", DTR_NONE);
  expect_answer("1" + std::string(HUGE_EXPRESSION, ',') + "2", "2", DTR_NUMBER);
  expect_answer(repeat("1,", HUGE_EXPRESSION), "1", DTR_NONE, TOO_LONG);
  expect_answer("or(" + std::string(HUGE_EXPRESSION, ',') + "'x')", "x", DTR_STRING);

  // Huge literals.
  const std::string letters(HUGE_EXPRESSION, 'a');
  expect_answer("'" + letters + "'", letters, DTR_STRING);
  expect_answer("'" + letters + "'", letters + "a", DTR_NONE);
  expect_answer("'" + letters + "'", "a", DTR_NONE);
  expect_answer("'" + repeat("\\,", HUGE_EXPRESSION) + "'", std::string(half, ','), DTR_STRING);
  expect_answer("'" + letters, "a", DTR_NONE, UNTERMINATED);
  // A number of a million digits is too large for a double: infinity.
  expect_answer("1" + std::string(HUGE_EXPRESSION, '0'), "inf", DTR_NUMBER);
  expect_answer("0." + std::string(HUGE_EXPRESSION, '0') + "1", "0", DTR_NUMBER);
  expect_answer("1" + std::string(HUGE_EXPRESSION, '0') + "x", "inf", DTR_NONE, AFTER_LITERAL);

  // Huge labels and white space.
  expect_answer(letters, "a", DTR_NONE, UNRECOGNIZED);
  expect_answer(std::string(HUGE_EXPRESSION, ' '), "a", DTR_NONE, EOF_MSG);
  expect_answer("integer" + std::string(HUGE_EXPRESSION, ' '), "5", DTR_NUMBER);
  expect_answer("string" + std::string(HUGE_EXPRESSION, '\t') + "(1)", "a", DTR_STRING);
  // Backslashes: an even run escapes itself, an odd one the end marker.
  expect_answer(std::string(HUGE_EXPRESSION, '\\'), "a", DTR_NONE, UNRECOGNIZED);
  expect_answer(std::string(HUGE_EXPRESSION + 1, '\\'), "a", DTR_NONE);

  // Literal arguments of a megabyte reach the checkers that copy them.
  const scratch_dir store;
  store.write("cfg", GOOD_PACKAGE);
  const scoped_env confdir("UCI_CONFDIR", store.path());
  expect_answer("uci('cfg', 'main', 'mode')", "auto", DTR_STRING);
  expect_answer("uci('" + letters + "', 'main', 'mode')", "auto", DTR_NONE);
  expect_answer("uci('cfg', '@" + letters + "')", "main", DTR_NONE);
  expect_answer("uci('cfg', '" + letters + "', 'mode')", "auto", DTR_NONE);
  expect_answer("uci('cfg', '@block', '" + letters + "')", "auto", DTR_NONE);
  // Beyond the matcher's 4096 states: refused like a pattern that does not compile.
  expect_answer("regex('" + std::string(4096, 'a') + "')", std::string(4096, 'a'), DTR_NONE);
}

// Patterns that glibc's regcomp expands without bound (repetitions of
// repetitions, loops over what can match the empty text copied or nested,
// deep nesting) are answered, quickly, within memory and a small thread
// stack: the matcher's states are the one limit (REGEX_MAX_STATES, 4096
// after intervals are expanded), beyond which a pattern is refused like one
// that does not compile. Back-references stay refused.
struct regex_case {
  std::string code;
  std::string value;
  dt_result expected;
};

std::vector<regex_case> regex_limit_cases() {
  const auto nested = [](size_t depth) {
    return "regex('" + std::string(depth, '(') + "a" + std::string(depth, ')') + "')";
  };
  return {
      {"regex('a" + std::string(40, '+') + "')", "a", DTR_STRING},
      {"regex('a" + std::string(13, '+') + "')", "a", DTR_STRING},
      {"regex('a" + std::string(40, '+') + "')", "b", DTR_NONE},
      {"regex('a{4098}')", std::string(4098, 'a'), DTR_NONE},
      {"regex('[0-9]+\\.[0-9]" + std::string(150, '+') + "')", "1.5", DTR_STRING},
      {"regex('[0-9]+\\.[0-9]" + std::string(150, '+') + "')", "1x5", DTR_NONE},
      {"regex('" + repeat("(", 20) + "a" + repeat(")+", 40) + "')", "a", DTR_STRING},
      {"regex('" + repeat("(", 20) + "a" + repeat(")+", 40) + "')", "ab", DTR_NONE},
      {"regex('(a{1000}){1000}')", "a", DTR_NONE},
      {"regex('((a{100}){100}){100}')", "a", DTR_NONE},
      {nested(HUGE_EXPRESSION / 2 - 8), "a", DTR_NONE},
      {nested(33), "a", DTR_STRING},
      {nested(2000), "a", DTR_STRING},
      {nested(2100), "a", DTR_NONE},
      // Loops over what can match the empty text, copied or nested.
      {"regex('((a*)*){40}')", "a", DTR_STRING},
      {"regex('((a*)*){40}')", "ab", DTR_NONE},
      {"regex('(((((a)*)*)*)*){10}')", "a", DTR_STRING},
      {"regex('a**')", "a", DTR_STRING},
      {"regex('(a|)+')", "a", DTR_STRING},
      {"regex('(a|)+')", "aab", DTR_NONE},
      {"regex('[0-9]+++*++++++++++++')", "1", DTR_STRING},
      // Back-references: no part of extended syntax, and slow to match.
      {"regex('(a*)*\\1')", std::string(1000, 'a') + "b", DTR_NONE},
      {"regex('(a)\\1')", "aa", DTR_NONE},
      // Within the limits: 4096 states, nesting, a long plain text.
      {nested(32), "a", DTR_STRING},
      {"regex('a" + std::string(12, '+') + "')", "a", DTR_STRING},
      {"regex('a{4097}')", std::string(4097, 'a'), DTR_NONE},
      {"regex('a{4091}')", std::string(4091, 'a'), DTR_STRING},
      {"regex('a{4091}')", std::string(4090, 'a'), DTR_NONE},
      {"regex('a{4092}')", std::string(4092, 'a'), DTR_NONE},
      {"regex('(a{10}){300}')", std::string(3000, 'a'), DTR_STRING},
      {"regex('(((a+)+)+)+')", "aaa", DTR_STRING},
      {"regex('(a*b)*')", "aabab", DTR_STRING},
      {"regex('(a*){100}')", "aaa", DTR_STRING},
      {"regex('(x?y)+(z|w?)')", "yxyw", DTR_STRING},
      {"regex('[[:alpha:]]{3}(-[[:digit:]]{2}){3}')", "abc-12-34-56", DTR_STRING},
      {"regex('a\\.b\\[\\(')", "a.b[(", DTR_STRING},
      {"regex('" + std::string(4000, 'a') + "')", std::string(4000, 'a'), DTR_STRING},
      {"regex('" + std::string(60000, 'a') + "')", std::string(60000, 'a'), DTR_NONE},
  };
}

TEST(Hostile, RegexPatternsBeyondRegcompsReach) {
  for (const regex_case &c : regex_limit_cases()) expect_answer(c.code, c.value, c.expected);
}

// Daemons check values on threads with small stacks.
TEST(Hostile, RegexNestingOnASmallThreadStack) {
  const std::vector<regex_case> cases = regex_limit_cases();
  std::vector<dt_result> got(cases.size(), -1);
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 << 10), 0);
  struct job {
    const std::vector<regex_case> *cases;
    std::vector<dt_result> *got;
  } work{&cases, &got};
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void *arg) -> void * {
                  const job *w = static_cast<const job *>(arg);
                  for (size_t i = 0; i < w->cases->size(); ++i) {
                    (*w->got)[i] = dt_parse((*w->cases)[i].code.c_str(), (*w->cases)[i].value.c_str());
                  }
                  return nullptr;
                },
                &work),
            0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(got[i], cases[i].expected) << shown(cases[i].code.c_str());
  }
}

// ---------------------------------------------------------------------------
// Every byte value, from the rules: bytes are bytes, in the POSIX locale.

constexpr bool ascii_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool ascii_alnum(unsigned char c) { return ascii_alpha(c) || (c >= '0' && c <= '9'); }
constexpr bool ascii_xdigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr bool posix_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

dt_result code_if(bool accepted, dt_result code) { return accepted ? code : DTR_NONE; }

// What a one-byte expression compiles to, checked with the value "1".
struct one_byte_answer {
  dt_result code;
  const char *message;
};

one_byte_answer one_byte_expression(unsigned char c) {
  if (c >= '0' && c <= '9') return {code_if(c == '1', DTR_NUMBER), NO_MESSAGE};
  if (posix_space(c)) return {DTR_NONE, EOF_MSG};
  switch (c) {
    case ',':   // an empty element
    case '(':   // an unclosed element, dropped
    case '\\':  // the end marker escaped
      return {DTR_NONE, NO_MESSAGE};
    case '\'':
    case '"':
      return {DTR_NONE, UNTERMINATED};
    default:  // no datatype has a one-byte name
      return {DTR_NONE, UNRECOGNIZED};
  }
}

TEST(Hostile, EveryByteAsAnExpression) {
  for (int b = 1; b <= 0xff; ++b) {
    const std::string code(1, static_cast<char>(b));
    const one_byte_answer want = one_byte_expression(static_cast<unsigned char>(b));
    expect_answer(code, "1", want.code, want.message);
  }
}

TEST(Hostile, EveryByteInLiterals) {
  for (int b = 1; b <= 0xff; ++b) {
    const char c = static_cast<char>(b);
    const std::string byte(1, c);
    // Escaped, every byte stands for itself.
    expect_answer("'\\" + byte + "'", byte, DTR_STRING);
    expect_answer("\"\\" + byte + "\"", byte, DTR_STRING);
    expect_answer("or('\\" + byte + "', 'x')", byte, DTR_STRING);
    // Unescaped, the splitter and the literal scan see it first.
    dt_result code = DTR_STRING;
    const char *message = NO_MESSAGE;
    if (c == '\'') {
      code = DTR_NONE, message = AFTER_LITERAL;  // '' then a stray quote
    } else if (c == '\\' || c == ',') {
      code = DTR_NONE, message = UNTERMINATED;  // escapes the quote, or splits
    } else if (c == '(') {
      code = DTR_NONE;  // never closed: dropped
    }
    expect_answer("'" + byte + "'", byte, code, message);
  }
}

TEST(Hostile, EveryByteInValues) {
  for (int b = 1; b <= 0xff; ++b) {
    const unsigned char c = static_cast<unsigned char>(b);
    const std::string byte(1, static_cast<char>(b));
    const bool label_byte = ascii_alnum(c) || c == '-' || c == '_';
    expect_answer("string", byte, DTR_STRING);
    expect_answer("regex('.')", byte, DTR_STRING);
    expect_answer("regex('[[:alpha:]]')", byte, code_if(ascii_alpha(c), DTR_STRING));
    expect_answer("hostname", "a" + byte + "a", code_if(label_byte || c == '.', DTR_STRING));
    expect_answer("uciname", "a" + byte + "a", code_if(ascii_alnum(c) || c == '_', DTR_STRING));
    expect_answer("network", "a" + byte + "a", code_if(label_byte || c == '.', DTR_STRING));
    expect_answer("phonedigit", byte,
                  code_if((c >= '0' && c <= '9') || c == '*' || c == '#' || c == '!' || c == '.',
                          DTR_STRING));
    expect_answer("hexstring", "a" + byte, code_if(ascii_xdigit(c), DTR_STRING));
    expect_answer("wepkey", "abcd" + byte, DTR_STRING);
    expect_answer("list('a')", "a" + byte + "a", code_if(c == ' ' || c == '\t', DTR_STRING));
    expect_answer("neg('x')", "!" + byte + "x", code_if(posix_space(c), DTR_STRING));
    expect_answer("ip4addr", "1.2.3." + byte, code_if(c >= '0' && c <= '9', DTR_STRING));
    expect_answer("ip6addr", "::" + byte, code_if(ascii_xdigit(c), DTR_STRING));
    expect_answer("macaddr", "0:1:2:3:4:5" + byte, code_if(ascii_xdigit(c) || posix_space(c), DTR_STRING));
    expect_answer("integer", "1" + byte, code_if(c >= '0' && c <= '9', DTR_NUMBER));
    expect_answer("float", "1" + byte, code_if((c >= '0' && c <= '9') || c == '.', DTR_NUMBER));
    expect_answer("port", byte + "1", code_if((c >= '0' && c <= '9') || c == '+' || posix_space(c), DTR_NUMBER));
    expect_answer("bool", byte, code_if(c == '0' || c == '1', DTR_BOOL));
  }
}

// All 255 byte values in one value: what each datatype makes of it.
TEST(Hostile, AllBytesInOneValue) {
  std::string all;
  for (int b = 1; b <= 0xff; ++b) all += static_cast<char>(b);
  const scratch_dir store;
  const scoped_env confdir("UCI_CONFDIR", store.path());
  struct row {
    const char *code;
    dt_result expected;
  };
  const row rows[] = {
      {"integer", DTR_NONE},      {"uinteger", DTR_NONE},        {"float", DTR_NONE},
      {"ufloat", DTR_NONE},       {"bool", DTR_NONE},            {"min(0)", DTR_NONE},
      {"max(0)", DTR_NONE},       {"range(0, 1)", DTR_NONE},     {"port", DTR_NONE},
      {"portrange", DTR_NONE},    {"string", DTR_STRING},        {"string(255, 255)", DTR_STRING},
      {"minlength(255)", DTR_STRING}, {"minlength(256)", DTR_NONE}, {"maxlength(254)", DTR_NONE},
      {"rangelength(255, 255)", DTR_STRING}, {"hexstring", DTR_NONE}, {"wpakey", DTR_NONE},
      {"wepkey", DTR_NONE},       {"phonedigit", DTR_NONE},      {"regex('.*')", DTR_STRING},
      {"regex('[^a]*')", DTR_NONE}, {"ip4addr", DTR_NONE},       {"ip6addr", DTR_NONE},
      {"ipaddr", DTR_NONE},       {"cidr4", DTR_NONE},           {"cidr6", DTR_NONE},
      {"cidr", DTR_NONE},         {"netmask4", DTR_NONE},        {"netmask6", DTR_NONE},
      {"ipmask4", DTR_NONE},      {"ipmask6", DTR_NONE},         {"ipmask", DTR_NONE},
      {"macaddr", DTR_NONE},      {"uciname", DTR_NONE},         {"hostname", DTR_NONE},
      {"host", DTR_NONE},         {"network", DTR_NONE},         {"directory", DTR_NONE},
      {"device", DTR_NONE},       {"file", DTR_NONE},            {"uci('cfg', '@block')", DTR_NONE},
      {"list(string)", DTR_STRING}, {"neg(string)", DTR_STRING}, {"not(string)", DTR_NONE},
      {"and(string, not(integer))", DTR_STRING},
  };
  for (const row &r : rows) expect_answer(r.code, all.c_str(), r.expected, NO_MESSAGE);
}

TEST(Hostile, WhiteSpaceOnly) {
  const char *const space = " \t\n\v\f\r";
  const hostile_case cases[] = {
      {"integer", space, DTR_NONE, NO_MESSAGE},      {"uinteger", space, DTR_NONE, NO_MESSAGE},
      {"float", space, DTR_NONE, NO_MESSAGE},        {"ufloat", space, DTR_NONE, NO_MESSAGE},
      {"min(0)", space, DTR_NONE, NO_MESSAGE},       {"range(0, 9)", space, DTR_NONE, NO_MESSAGE},
      {"port", space, DTR_NONE, NO_MESSAGE},         {"portrange", " - ", DTR_NONE, NO_MESSAGE},
      {"bool", space, DTR_NONE, NO_MESSAGE},         {"0", space, DTR_NONE, NO_MESSAGE},
      {"string", space, DTR_STRING, NO_MESSAGE},     {"rangelength(6, 6)", space, DTR_STRING, NO_MESSAGE},
      {"hexstring", space, DTR_NONE, NO_MESSAGE},    {"phonedigit", space, DTR_NONE, NO_MESSAGE},
      {"wpakey", space, DTR_NONE, NO_MESSAGE},       {"wpakey", "        ", DTR_STRING, NO_MESSAGE},
      {"wepkey", "     ", DTR_STRING, NO_MESSAGE},   {"wepkey", "s:     ", DTR_STRING, NO_MESSAGE},
      {"regex('[[:space:]]+')", space, DTR_STRING, NO_MESSAGE},
      {"regex('')", space, DTR_NONE, NO_MESSAGE},
      {"ipaddr", space, DTR_NONE, NO_MESSAGE},       {"cidr", space, DTR_NONE, NO_MESSAGE},
      {"ipmask", space, DTR_NONE, NO_MESSAGE},       {"macaddr", space, DTR_NONE, NO_MESSAGE},
      {"netmask4", space, DTR_NONE, NO_MESSAGE},     {"uciname", space, DTR_NONE, NO_MESSAGE},
      {"hostname", space, DTR_NONE, NO_MESSAGE},     {"host", space, DTR_NONE, NO_MESSAGE},
      {"network", space, DTR_NONE, NO_MESSAGE},      {"file", space, DTR_NONE, NO_MESSAGE},
      {"directory", space, DTR_NONE, NO_MESSAGE},    {"device", space, DTR_NONE, NO_MESSAGE},
      {"' '", " ", DTR_STRING, NO_MESSAGE},          {"'\t'", space, DTR_NONE, NO_MESSAGE},
      // "neg" strips the "!" and all white space after it: the empty text.
      {"neg(string)", "! \t\n\v\f\r", DTR_STRING, NO_MESSAGE},
      {"neg(uciname)", "!  ", DTR_STRING, NO_MESSAGE},
      {"neg(hostname)", "!  ", DTR_NONE, NO_MESSAGE},
      {"neg(integer)", "! ", DTR_NONE, NO_MESSAGE},
      // "list" splits at spaces and tabs only.
      {"list(integer)", " \t \t", DTR_NONE, NO_MESSAGE},
      {"and(list(integer), string)", "\t", DTR_STRING, NO_MESSAGE},
      {"list(string)", space, DTR_STRING, NO_MESSAGE},
      {"list('\n\v\f\r')", space, DTR_STRING, NO_MESSAGE},
      // White space as the whole expression, or as one element of it.
      {" \t\n\v\f\r", "x", DTR_NONE, EOF_MSG},
      {" , ", "x", DTR_NONE, UNRECOGNIZED},
      {"string, \t", "x", DTR_NONE, EOF_MSG},
  };
  expect_table(cases);
}

// ---------------------------------------------------------------------------
// Configuration stores that are broken or reach outside their directory.

// Deterministic bytes of every value, NUL included.
std::string garbage(size_t bytes) {
  std::string out(bytes, '\0');
  uint32_t state = 2463534242u;
  for (char &c : out) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state >> 24);
  }
  return out;
}

TEST(HostileStore, BrokenPackages) {
  const scratch_dir store;
  store.write("good", GOOD_PACKAGE);
  store.write("garbage", garbage(64 << 10));
  store.write("garbage_text", "config block 'main'\n" + garbage(4096) + "\n\toption mode 'auto'\n");
  const std::string long_value(1 << 20, 'v');
  store.write("long_line", "config block 'main'\n\toption mode '" + long_value + "'\n");
  store.write("long_garbage", "config block 'main' " + std::string(1 << 20, 'x'));
  store.write("unterminated", "config block 'main'\n\toption mode 'auto\n");
  store.write("unterminated_dq", "config block 'main'\n\toption mode \"auto\n");
  store.write("unterminated_section", "config block 'main\n\toption mode 'auto'\n");
  store.write("empty", "");
  store.mkdir("directory");
  // Opening either could block or act: neither is a package file.
  ASSERT_EQ(mkfifo(store.at("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/null", store.at("device").c_str()), 0);
  const scoped_env confdir("UCI_CONFDIR", store.path());

  const hostile_case cases[] = {
      // The fixture itself is readable, and stays so beside broken packages.
      {"uci('good', 'main', 'mode')", "auto", DTR_STRING, NO_MESSAGE},
      {"uci('garbage', 'main', 'mode'), uci('good', 'main', 'item')", "a2", DTR_STRING, NO_MESSAGE},
      {"uci('garbage', 'main', 'mode')", "auto", DTR_NONE, NO_MESSAGE},
      {"uci('garbage', '@block')", "main", DTR_NONE, NO_MESSAGE},
      {"uci('garbage_text', 'main', 'mode')", "auto", DTR_NONE, NO_MESSAGE},
      {"uci('long_garbage', '@block')", "main", DTR_NONE, NO_MESSAGE},
      {"uci('unterminated', 'main', 'mode')", "auto", DTR_NONE, NO_MESSAGE},
      {"uci('unterminated', '@block')", "main", DTR_NONE, NO_MESSAGE},
      {"uci('unterminated_dq', 'main', 'mode')", "auto", DTR_NONE, NO_MESSAGE},
      {"uci('unterminated_section', '@block', 'mode')", "auto", DTR_NONE, NO_MESSAGE},
      {"uci('empty', '@block')", "main", DTR_NONE, NO_MESSAGE},
      {"uci('directory', '@block')", "main", DTR_NONE, NO_MESSAGE},
      {"uci('directory', 'main', 'mode')", "auto", DTR_NONE, NO_MESSAGE},
      {"uci('fifo', '@block')", "main", DTR_NONE, NO_MESSAGE},
      {"uci('device', '@block')", "main", DTR_NONE, NO_MESSAGE},
  };
  expect_table(cases);
  // A megabyte line is read whole.
  expect_answer("uci('long_line', 'main', 'mode')", long_value, DTR_STRING);
  expect_answer("uci('long_line', 'main', 'mode')", long_value.substr(1), DTR_NONE);
}

// Package names are names, never paths: a package file reachable through
// "..", a "/" or the empty name is not found.
TEST(HostileStore, PackageNamesAreNotPaths) {
  const scratch_dir root;
  root.write("outside", GOOD_PACKAGE);
  const std::string confdir_path = root.mkdir("conf");
  root.mkdir("conf/sub");
  root.write("conf/sub/pkg", GOOD_PACKAGE);
  root.write("conf/good", GOOD_PACKAGE);
  const scoped_env confdir("UCI_CONFDIR", confdir_path);

  const std::string absolute = "uci('" + root.at("outside") + "', 'main', 'mode')";
  const hostile_case cases[] = {
      {"uci('good', 'main', 'mode')", "auto", DTR_STRING, NO_MESSAGE},
      {"uci('../outside', 'main', 'mode')", "auto", DTR_NONE, NO_MESSAGE},
      {"uci('../outside', '@block')", "main", DTR_NONE, NO_MESSAGE},
      {"uci('sub/pkg', 'main', 'mode')", "auto", DTR_NONE, NO_MESSAGE},
      {"uci('./good', 'main', 'mode')", "auto", DTR_NONE, NO_MESSAGE},
      {"uci('sub', '@block')", "main", DTR_NONE, NO_MESSAGE},
      {"uci('', 'main', 'mode')", "auto", DTR_NONE, NO_MESSAGE},
      {"uci('', '@block')", "main", DTR_NONE, NO_MESSAGE},
      {"uci('.', '@block')", "main", DTR_NONE, NO_MESSAGE},
      {"uci('..', '@block')", "main", DTR_NONE, NO_MESSAGE},
      {absolute.c_str(), "auto", DTR_NONE, NO_MESSAGE},
  };
  expect_table(cases);
}

// A package file that cannot be read is not there. As root every file is
// readable, so the check then runs in a child that gave up root.
TEST(HostileStore, UnreadablePackage) {
  const scratch_dir store;
  chmod(store.path().c_str(), 0755);
  store.write("good", GOOD_PACKAGE);
  const std::string locked = store.write("locked", GOOD_PACKAGE);
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  const scoped_env confdir("UCI_CONFDIR", store.path());

  // 0 when both answer as they should, 1 when the locked package answered,
  // 2 when even the good one did not (the store is out of reach).
  const auto answers = [] {
    if (dt_parse("uci('good', 'main', 'mode')", "auto") != DTR_STRING) return 2;
    const bool locked_out = dt_parse("uci('locked', 'main', 'mode')", "auto") == DTR_NONE &&
                            dt_parse("uci('locked', '@block')", "main") == DTR_NONE;
    return locked_out ? 0 : 1;
  };
  int outcome = 0;
  if (geteuid() != 0) {
    outcome = answers();
  } else {
    fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // 65534 is "nobody" on Debian; without it the case cannot be made.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
      _exit(answers());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died: status " << status;
    outcome = WEXITSTATUS(status);
    if (outcome == 77) GTEST_SKIP() << "running as root, and root reads every file: cannot drop to nobody";
  }
  EXPECT_EQ(outcome, 0) << (outcome == 1   ? "a package that cannot be read answered"
                            : outcome == 2 ? "the readable package beside it did not answer"
                                           : "the check did not run to its end");
}

}  // namespace
