// Numbers, boolean words and ports: the tables, then the scanners and the
// checkers against glibc's own conversions on generated tricky texts.
#include <ctype.h>
#include <locale.h>
#include <math.h>
#include <stdlib.h>
#include <strings.h>

#include <string>
#include <vector>

#include "checkers/checkers.h"
#include "checkers/number_scan.h"
#include "tests/numeric_cases.h"

// glibc's 64-bit conversions on every target (long has 32 bits on some),
// bound to their classic symbols: a C23 build would redirect the names to
// variants that also read a "0b" prefix, which is no part of the integers
// read here.
extern "C" long long classic_strtoll_l(const char *, char **, int, locale_t)
    __asm__("strtoll_l");
extern "C" unsigned long long classic_strtoull_l(const char *, char **, int, locale_t)
    __asm__("strtoull_l");

namespace {

// strtoul's result from a scan: 2^64 - 1 on overflow, else the value
// negated modulo 2^64 after a "-".
constexpr uint64_t as_unsigned_long(const dt_integer_text &number) {
  // Overflow is tested before the sign, because strtoull gives 2^64 - 1 for a magnitude past 64
  // bits even after a "-".
  if (number.overflow) return UINT64_MAX;
  // The subtraction is on uint64_t, so it wraps by definition: "-1" has magnitude 1 and gives
  // 18446744073709551615, as strtoull does.
  return number.negative ? 0 - number.magnitude : number.magnitude;
}

// The words "bool" accepts, in lower case.
const char *const bool_words[] = {"0", "off", "false", "no", "disabled", "1", "on", "true", "yes", "enabled"};

TEST(Numeric, Integer) { expect_cases(integer_cases); }
TEST(Numeric, Uinteger) { expect_cases(uinteger_cases); }
TEST(Numeric, Float) { expect_cases(float_cases); }
TEST(Numeric, Ufloat) { expect_cases(ufloat_cases); }
TEST(Numeric, Bool) { expect_cases(bool_cases); }
TEST(Numeric, MinAndMax) { expect_cases(bound_cases); }
TEST(Numeric, Range) { expect_cases(range_cases); }
TEST(Numeric, Port) { expect_cases(port_cases); }
TEST(Numeric, Portrange) { expect_cases(portrange_cases); }
TEST(Numeric, ThroughTheEngine) { expect_cases(numeric_engine_cases); }

// The one "C" locale handed to the *_l calls below, so that those expected answers don't move with
// the process locale. It is made on first use and kept until the process ends; callers must not
// free it.
locale_t c_locale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Every concatenation of one piece from each list, in order.
std::vector<std::string> combine(const std::vector<std::vector<std::string>> &lists) {
  // The single empty string is the seed each list is appended to; starting from an empty vector
  // would yield nothing. The last list varies fastest: {"", "+"} and {"1", "2"} give "1", "2",
  // "+1", "+2". An empty list would empty the whole result.
  std::vector<std::string> out{""};
  for (const std::vector<std::string> &pieces : lists) {
    std::vector<std::string> longer;
    longer.reserve(out.size() * pieces.size());
    for (const std::string &head : out) {
      for (const std::string &piece : pieces) longer.push_back(head + piece);
    }
    out.swap(longer);
  }
  return out;
}

// White space, signs, base prefixes, digits at the edges of the bases and of
// 64 bits, and what may follow them.
const std::vector<std::string> &integer_corpus() {
  // Built once and returned by reference, as several tests walk it. Different pieces can join to
  // the same text ("0" then "" and "" then "0"), and the empty text is among them, so users that
  // can't take it must skip it.
  static const std::vector<std::string> corpus = combine({
      {"", " ", "\t\n\v\f\r", "\xa0"},
      {"", "+", "-", "+-", "--"},
      {"", "0", "0x", "0X", "00", "0b", "0B", "x", "00x"},
      {"", "0", "1", "7", "8", "9", "10", "17", "777", "a", "f", "F", "g", "z", "Z", "1z", "ff",
       "7fffffffffffffff", "8000000000000000", "ffffffffffffffff", "10000000000000000",
       "9223372036854775807", "9223372036854775808", "9223372036854775809",
       "18446744073709551615", "18446744073709551616", "99999999999999999999999",
       "1777777777777777777777", "2000000000000000000000", "0000000000000000000000001",
       "3w5e11264sgsf", "3w5e11264sgsg", "zzzzzzzzzzzzzzzz"},
      {"", " ", "x", ".", "-1", "\xff", "5", "e5"},
  });
  return corpus;
}

const std::vector<std::string> &float_corpus() {
  // Next to grammar edges such as an exponent without digits or an unclosed "nan(", the list holds
  // values beyond a double's range both ways, and two texts of over 400 bytes, so that length
  // alone is tried too.
  static const std::vector<std::string> corpus = combine({
      {"", " ", "\n\t\v\f\r"},
      {"", "+", "-", "--", "+-"},
      {"", "0", "00", "1", "1.", ".5", ".", "..", "1.5", "1..2", "1.2.3", "0x", "0X", "0x.",
       "0x.8", "0x1.", "0x1.8p3", "0x1p", "0xp1", "0x0", "0x0.", "0x00g", "0x1P-2", "0x1p+",
       "0xAbC.dEfP+10", "0x1.p1", "0x1e5", "0xg", "00x1", "1e", "1e+", "1e-5", "1E5", "1e+x",
       "e5", "0.e5", ".e1", "inf", "INF", "iNf", "infinity", "Infinity", "INFINITY", "infinit",
       "in", "nan", "NaN", "NAN", "na", "nan(", "nan()", "nan(abc_123)", "nan(a-b)", "nan(abc",
       "nan(())", "1e999", "4.9e-324", "2.4e-324", "1e-400", "0x1p99999",
       "1e99999999999999999999", "1_000", "\xd9\xa1",
       "1" + std::string(400, '0'), "0." + std::string(400, '0') + "1"},
      {"", " ", "x", "e", "e5", "p1", ".", "(", ")", "9", "\xff"},
  });
  return corpus;
}

// Stops a differential test after a few reported mismatches.
struct mismatch_budget {
  int left = 20;
  // Called after a failure has been reported. The first 20 calls take left from 20 down to 0 and
  // return false; the 21st makes it -1 and returns true, so a test stops with its 21st mismatch.
  bool spent() { return --left < 0; }
};

// Quotes a text for a failure message, with bytes outside printable ASCII as hex: byte 0xa0
// becomes \xa0. The backslash is escaped as well, so that a real one can't be mistaken for the
// start of an escape.
std::string shown(const std::string &text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      // Room for the backslash, "x", two digits and the final NUL. Two digits are enough because c
      // is unsigned; a negative char would be promoted to int and print as eight.
      char hex[5];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return "\"" + out + "\"";
}

TEST(IntegerScan, StopsAndReadsAsStrtolAndStrtoul) {
  mismatch_budget budget;
  for (const std::string &text : integer_corpus()) {
    const char *s = text.c_str();
    // Goes through 0, 2, 3 and on to 36. Base 1 is left out because strtol defines no such base.
    for (int base = 0; base <= 36; base = (base == 0) ? 2 : base + 1) {
      const dt_integer_text scan = dt_scan_integer(s, base);
      char *end = nullptr;
      const long long as_long = classic_strtoll_l(s, &end, base, c_locale());
      // The strtoull call below writes to the same end, so strtoll's stopping point must be saved
      // first.
      const char *long_end = end;
      const unsigned long long as_unsigned = classic_strtoull_l(s, &end, base, c_locale());
      const char *unsigned_end = end;
      // One scan has to serve both readings: the same stopping point, then the value clamped as
      // signed and the value wrapped as unsigned.
      const bool same = scan.end == long_end && scan.end == unsigned_end &&
                        dt_as_long(scan) == as_long && as_unsigned_long(scan) == as_unsigned;
      if (!same) {
        ADD_FAILURE() << shown(text) << " base " << base << ": scanner stops at "
                      << (scan.end - s) << " reading " << dt_as_long(scan) << "/"
                      << as_unsigned_long(scan) << ", strtol at " << (long_end - s)
                      << " reading " << as_long << ", strtoul at " << (unsigned_end - s)
                      << " reading " << as_unsigned;
        if (budget.spent()) return;
      }
    }
  }
}

// Runs of decimal digits around the lengths where the quick readings give
// way to the full scan, alone and with what may follow them.
std::vector<std::string> digit_runs() {
  std::vector<std::string> runs;
  for (size_t length = 1; length <= 22; ++length) {
    for (const char *digits : {"9", "1", "0", "18446744073709551615"}) {
      std::string run;
      while (run.size() < length) run += digits;
      // The loop above adds whole copies of digits and so may overshoot; this cuts back to the
      // exact length. With the 20-digit entry, length 20 gives 2^64 - 1 itself and length 22 gives
      // "1844674407370955161518".
      run.resize(length);
      for (const char *after : {"", "-", " ", "x", "-80", "0"}) runs.push_back(run + after);
      // A leading zero makes the text octal in base 0 but leaves it decimal in base 10, so a quick
      // reading that ignored the zero would show up.
      runs.push_back("0" + run);
    }
  }
  return runs;
}

// The quick decimal readings of the whole-number checkers against the full
// scan (itself held to glibc above) on the same texts: where they answer,
// they answer as it does, and they answer the common texts.
TEST(IntegerScan, QuickDecimalReadingsAgreeWithTheFullScan) {
  mismatch_budget budget;
  std::vector<std::string> texts = integer_corpus();
  const std::vector<std::string> runs = digit_runs();
  texts.insert(texts.end(), runs.begin(), runs.end());
  for (const std::string &text : texts) {
    const char *s = text.c_str();
    const dt_integer_text full = dt_scan_integer(s, 10);
    const dt_integer_text quick = dt_scan_decimal(s);
    // dt_scan_decimal has to match in every field for every text, the magnitude after an overflow
    // included.
    const bool same = quick.end == full.end && quick.magnitude == full.magnitude &&
                      quick.negative == full.negative && quick.overflow == full.overflow;
    const dt_integer_text base0 = dt_scan_integer(s, 0);
    int64_t plain = -1;
    const bool taken = dt_read_plain_decimal(s, &plain);
    // dt_read_plain_decimal may decline a text, but one it takes must be a whole base 0 integer of
    // the same value. Base 0 is the stricter measure: "010" is 8 there and 10 in decimal, so
    // taking it as 10 fails.
    const bool plain_same = !taken || (dt_is_whole(s, base0.end) && plain == dt_as_long(base0));
    if (!same || !plain_same) {
      ADD_FAILURE() << shown(text) << ": quick decimal stops at " << (quick.end - s) << " reading "
                    << quick.magnitude << ", full at " << (full.end - s) << " reading "
                    << full.magnitude << "; plain " << (taken ? "took " : "left ") << plain
                    << ", base 0 reads " << dt_as_long(base0);
      if (budget.spent()) return;
    }
  }
  // The comparison above would also pass if the plain reading declined everything, so these texts
  // must be taken. The longest has 18 digits.
  for (const char *common : {"1", "8080", "65535", "123456789012345678"}) {
    int64_t value = 0;
    EXPECT_TRUE(dt_read_plain_decimal(common, &value)) << common;
    EXPECT_EQ(value, strtoll(common, nullptr, 10)) << common;
  }
  // These must be declined, even where the full scan could read them: the 19-digit number still
  // fits in int64_t. "/" and ":" are the ASCII neighbours of "0" and "9", where a digit test that
  // is off by one would slip.
  for (const char *other : {"0", "010", "0x10", " 1", "+1", "-1", "1 ", "1x", "", ":", ":5", "/",
                            "1234567890123456789"}) {
    int64_t value = 0;
    EXPECT_FALSE(dt_read_plain_decimal(other, &value)) << "[" << other << "]";
  }
}

TEST(FloatScan, StopsAsStrtod) {
  mismatch_budget budget;
  for (const std::string &text : float_corpus()) {
    const char *s = text.c_str();
    const dt_float_text scan = dt_scan_float(s);
    char *end = nullptr;
    const double number = strtod_l(s, &end, c_locale());
    bool same = scan.end == end;
    if (same && end != s) {
      // NaN must match in both directions, infinity in one only: strtod also returns infinity when
      // a plain number such as "1e999" overflows, and the scan may give that another form.
      // signbit, unlike a comparison with 0, also sees the sign of "-0" and of a NaN.
      same = (scan.form == DT_FLOAT_NAN) == static_cast<bool>(isnan(number)) &&
             (scan.form != DT_FLOAT_INFINITE || isinf(number)) &&
             scan.negative == static_cast<bool>(signbit(number));
    }
    // strtod leaves end at the start when it finds no number, and the scan must then say so in its
    // form too.
    if (same && end == s) same = scan.form == DT_FLOAT_NONE;
    if (!same) {
      ADD_FAILURE() << shown(text) << ": scanner stops at " << (scan.end - s) << " form "
                    << scan.form << (scan.negative ? " negative" : "") << ", strtod at "
                    << (end - s) << " reading " << number;
      if (budget.spent()) return;
    }
  }
}

// The strto* functions set end to text when they convert nothing, so the first test refuses "" and
// "x", and the second refuses trailing bytes as in "1x".
bool whole(const char *text, const char *end) { return end != text && *end == '\0'; }

// What libc says of a text, computed with libc alone.
struct libc_reading {
  // The whole_* flags speak of syntax, not range. A number too large for 64 bits is still whole,
  // with as_long clamped to the nearest limit and as_unsigned at 2^64 - 1.
  bool whole_long, whole_unsigned, whole_double;
  long long as_long;
  unsigned long long as_unsigned;
  double as_double;
  bool minus;  // the first byte after the white space is "-"
};

libc_reading read_with_libc(const char *s, int base) {
  libc_reading r{};
  char *end = nullptr;
  r.as_long = classic_strtoll_l(s, &end, base, c_locale());
  r.whole_long = whole(s, end);
  r.as_unsigned = classic_strtoull_l(s, &end, base, c_locale());
  r.whole_unsigned = whole(s, end);
  r.as_double = strtod_l(s, &end, c_locale());
  r.whole_double = whole(s, end);
  // strtoll and strtoull skip white space themselves but don't report the sign, so the skip is
  // repeated here to find it.
  const char *at = s;
  while (isspace_l(static_cast<unsigned char>(*at), c_locale())) ++at;
  r.minus = *at == '-';
  return r;
}

// A port number by strtoul in base 10: at most 65535, and 0 after a "-"
// (strtoul negates, so only "-0" reads as 0).
bool libc_port(const libc_reading &r) {
  // The sign must be looked at apart from the value: "-18446744073709551615" wraps to 1, which
  // would otherwise pass as a port.
  return r.minus ? r.as_unsigned == 0 : r.as_unsigned <= 65535;
}

// An expression, the code its checker records, and libc's verdict on a value.
struct expression_oracle {
  // accepts is a plain function pointer that gets the value alone. Bases and bounds are therefore
  // template arguments of the functions below, and the lambdas in the tables can't capture.
  const char *code;
  dt_result recorded;
  bool (*accepts)(const char *value);
};

bool first_is_xdigit(const char *s) {
  return isxdigit_l(static_cast<unsigned char>(*s), c_locale());
}

// The first-byte test refuses what strtoll would skip, so " 1" and "+1" fail. It asks for a
// hexadecimal digit whatever BASE is: in base 36 "zz" is a whole number, yet it is refused for its
// first letter, while "az" passes.
template <int BASE>
bool libc_integer(const char *s) {
  return (first_is_xdigit(s) || *s == '-') && read_with_libc(s, BASE).whole_long;
}
// "-" is not let through here, since strtoull would take "-1" and wrap it to a huge value.
template <int BASE>
bool libc_uinteger(const char *s) {
  return first_is_xdigit(s) && read_with_libc(s, BASE).whole_unsigned;
}
// There is no first-byte test, so " 5" and "+5" count. Clamping matters too:
// "99999999999999999999999" reads as INT64_MAX, which min(0) accepts and max(2147483647) refuses.
// For min and max the open side is the 64-bit limit.
template <long long LOWER, long long UPPER>
bool libc_range(const char *s) {
  const libc_reading r = read_with_libc(s, 0);
  return r.whole_long && LOWER <= r.as_long && r.as_long <= UPPER;
}

const expression_oracle integer_oracles[] = {
    {"integer", DTR_NUMBER, libc_integer<0>},
    {"integer(0)", DTR_NUMBER, libc_integer<0>},
    {"integer(2)", DTR_NUMBER, libc_integer<2>},
    {"integer(8)", DTR_NUMBER, libc_integer<8>},
    {"integer(10)", DTR_NUMBER, libc_integer<10>},
    {"integer(16)", DTR_NUMBER, libc_integer<16>},
    {"integer(36)", DTR_NUMBER, libc_integer<36>},
    {"uinteger", DTR_NUMBER, libc_uinteger<0>},
    {"uinteger(10)", DTR_NUMBER, libc_uinteger<10>},
    {"uinteger(16)", DTR_NUMBER, libc_uinteger<16>},
    {"uinteger(36)", DTR_NUMBER, libc_uinteger<36>},
    {"min(0)", DTR_NUMBER, libc_range<0, INT64_MAX>},
    {"min(-2147483648)", DTR_NUMBER, libc_range<-2147483648LL, INT64_MAX>},
    {"max(2147483647)", DTR_NUMBER, libc_range<INT64_MIN, 2147483647LL>},
    {"max(-1)", DTR_NUMBER, libc_range<INT64_MIN, -1>},
    {"range(-7, 65535)", DTR_NUMBER, libc_range<-7, 65535>},
    {"port", DTR_NUMBER, [](const char *s) {
       const libc_reading r = read_with_libc(s, 10);
       return r.whole_unsigned && libc_port(r);
     }},
};

const expression_oracle float_oracles[] = {
    {"float", DTR_NUMBER, [](const char *s) { return read_with_libc(s, 0).whole_double; }},
    {"ufloat", DTR_NUMBER, [](const char *s) {
       const libc_reading r = read_with_libc(s, 0);
       // NaN compares false with everything and so needs its own test. The bound is -1, not 0:
       // "-0.5" is accepted, "-1" is not.
       return r.whole_double && (isnan(r.as_double) || r.as_double > -1.0);
     }},
};

void expect_oracles(const std::vector<std::string> &corpus, const expression_oracle *begin,
                    const expression_oracle *end) {
  // One budget covers all the expressions, so a fault common to many of them ends the run early.
  mismatch_budget budget;
  for (const expression_oracle *oracle = begin; oracle != end; ++oracle) {
    for (const std::string &text : corpus) {
      if (text.empty()) continue;  // refused before any checker runs
      const dt_result expected = oracle->accepts(text.c_str()) ? oracle->recorded : DTR_NONE;
      const dt_result got = dt_parse(oracle->code, text.c_str());
      if (got != expected) {
        ADD_FAILURE() << oracle->code << " on " << shown(text) << ": " << got << ", libc says "
                      << expected;
        if (budget.spent()) return;
      }
    }
  }
}

TEST(IntegerCheckers, AgreeWithLibc) {
  expect_oracles(integer_corpus(), std::begin(integer_oracles), std::end(integer_oracles));
}

TEST(FloatCheckers, AgreeWithLibc) {
  expect_oracles(float_corpus(), std::begin(float_oracles), std::end(float_oracles));
}

TEST(Portrange, AgreesWithLibc) {
  const std::vector<std::string> sides = {
      "0", "-0", "+0", " 1", "80", "010", "65535", "65536", "-1", "4294967296",
      "18446744073709551615", "-18446744073709551615", "99999999999999999999", "0x1", "", " ",
      "1 ", "+", "-"};
  mismatch_budget budget;
  for (const std::string &first : sides) {
    for (const std::string &second : sides) {
      // Joints without a bare "-" right after the first number try refusals: "80 -80" and "80+80"
      // stop strtoull before any "-". With "-\t" the tab belongs to the second number, where
      // strtoull skips it, so "1-\t80" is a range.
      for (const char *joint : {"-", " -", "--", "+", "-\t"}) {
        const std::string text = first + joint + second;
        const char *s = text.c_str();
        char *stop = nullptr;
        const unsigned long long low = classic_strtoull_l(s, &stop, 10, c_locale());
        // A sign is read as part of the number, so in "-0-80" the separator is the second "-".
        bool expected = stop != s && *stop == '-';
        if (expected) {
          const char *rest = stop + 1;
          const unsigned long long high = classic_strtoull_l(rest, &stop, 10, c_locale());
          // Only the second number must reach the end of the text; the first is followed by the
          // separator, so just its value and sign are used. Equal ends pass, as in "80-80", while
          // "80-" fails because nothing is converted after the separator.
          expected = whole(rest, stop) && libc_port(read_with_libc(s, 10)) &&
                     libc_port(read_with_libc(rest, 10)) && low <= high;
        }
        const dt_result got = dt_parse("portrange", s);
        if (got != (expected ? DTR_STRING : DTR_NONE)) {
          ADD_FAILURE() << "portrange on " << shown(text) << ": " << got;
          if (budget.spent()) return;
        }
      }
    }
  }
}

// Every letter-case spelling of each word, and near misses: a byte with bit 7
// or bit 5 flipped, a byte beside a letter, a byte too many or too few.
std::vector<std::string> bool_corpus() {
  std::vector<std::string> corpus;
  for (const char *word : bool_words) {
    const std::string base(word);
    // Bit i of mask puts byte i in upper case: "no" gives "no", "No", "nO" and "NO". Digits have
    // no case, so "0" and "1" simply come twice.
    for (unsigned mask = 0; mask < (1u << base.size()); ++mask) {
      std::string spelled = base;
      for (size_t i = 0; i < spelled.size(); ++i) {
        if ((mask >> i & 1u) != 0) spelled[i] = static_cast<char>(toupper(spelled[i]));
      }
      corpus.push_back(spelled);
    }
    for (size_t i = 0; i < base.size(); ++i) {
      // Not every change makes a wrong word: 0x20 turns a lower-case letter into its capital, and
      // 0x1 turns "0" into "1". The corpus therefore carries no verdicts, and the test below works
      // out each one.
      for (int change : {0x80, 0x20, 0x1, -0x1, 0xa0}) {
        std::string near = base;
        near[i] = static_cast<char>(near[i] ^ change);
        // The negative entry stands for the byte just below, not for a flip, so the XOR result is
        // replaced: "on" gives "nn" and "om".
        if (change < 0) near[i] = static_cast<char>(base[i] - 1);
        corpus.push_back(near);
      }
    }
    corpus.push_back(base + "s");
    // For the one-byte words this is the empty text, which the test skips.
    corpus.push_back(base.substr(0, base.size() - 1));
    corpus.push_back(" " + base);
    corpus.push_back(base + '\xff');
  }
  return corpus;
}

TEST(Bool, AgreesWithStrcasecmpOverTheWords) {
  mismatch_budget budget;
  for (const std::string &text : bool_corpus()) {
    if (text.empty()) continue;
    bool expected = false;
    for (const char *word : bool_words) {
      // In the "C" locale strcasecmp_l folds ASCII letters only, so a byte with bit 7 set never
      // equals a letter.
      expected = expected || strcasecmp_l(text.c_str(), word, c_locale()) == 0;
    }
    const dt_result got = dt_parse("bool", text.c_str());
    if (got != (expected ? DTR_BOOL : DTR_NONE)) {
      ADD_FAILURE() << "bool on " << shown(text) << ": " << got;
      if (budget.spent()) return;
    }
  }
}

}  // namespace
