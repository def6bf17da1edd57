// The reason the schema library gives for one value (dts_check_value): an
// "or" tells the alternative the value came closest to, or every
// alternative's reason when none stands out; a list's piece is named and
// its bytes counted in the whole value; the record carries the name, the
// node, the alternative and the piece.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <dtcheck-schema.h>

#include "reason/decide.h"
#include "reason/words.h"
#include "tests/fixture_tree.h"
#include "tests/scratch.h"
#include "tests/support.h"

namespace {

struct checked_value {
  int status = -1;
  int result = -1;
  dts_reason reason{};
  char phrase[2048] = "";
  dts_message failure{};

  checked_value(const char *expression, const char *value) {
    status = dts_check_value(expression, value, nullptr, &result, &reason, phrase, sizeof phrase, &failure);
  }
  std::string text() const { return reason.phrase != nullptr ? std::string(reason.phrase, reason.phrase_length) : ""; }
  std::string alternative() const {
    return reason.alternative != nullptr ? std::string(reason.alternative, reason.alternative_length) : "";
  }
};

struct or_case {
  const char *expression, *value;
  const char *name;    // the reason code's name
  const char *phrase;  // the whole phrase
};

const or_case or_cases[] = {
    // Ports: a number above the maximum is a port; a dash makes a range.
    {"or(port, portrange)", "65536", "above-maximum", "above the maximum 65535 (as port)"},
    {"or(port, portrange)", "-1", "negative", "negative (as port)"},
    {"or(port, portrange)", "80-70", "ports-reversed", "the first port 80 is above the second 70 (as portrange)"},
    {"or(port, portrange)", "80-", "not-whole-number", "not a whole number (stops at byte 4) (as portrange)"},
    {"or(port, portrange)", "80-99999", "above-maximum", "above the maximum 65535 (as portrange)"},
    {"or(port, portrange)", "1-2-3", "not-whole-number", "not a whole number (stops at byte 4) (as portrange)"},
    {"or(port, portrange)", "abc", "none-matched",
     "none of the 2 alternatives matched: not a whole number (stops at byte 1) (as port); "
     "not a whole number (stops at byte 1) (as portrange)"},
    {"or(port, 'any')", "70000", "above-maximum", "above the maximum 65535 (as port)"},
    {"or(port, ip4addr, macaddr, ip6addr)", "70000", "above-maximum", "above the maximum 65535 (as port)"},
    // Alternatives that tie inside a list under an outer "or": the inner one
    // decides and names none, though the outer chose the list.
    {"or('auto', list(or(ip4addr, cidr4)))", "1.1..1 2.2.2.2", "none-matched",
     "piece 1, '1.1..1': none of the 2 alternatives matched: part 3 is empty (as ip4addr); "
     "part 3 is empty (as cidr4)"},
    // Channels: between two ranges, each range says how it misses.
    {"or(range(1, 14), range(36, 165), 'auto')", "20", "none-matched",
     "none of the 3 alternatives matched: above the maximum 14 (as range(1, 14)); "
     "below the minimum 36 (as range(36, 165)); not 'auto'"},
    {"or(range(1, 14), range(36, 165), 'auto')", "200", "none-matched",
     "none of the 3 alternatives matched: above the maximum 14 (as range(1, 14)); "
     "above the maximum 165 (as range(36, 165)); not 'auto'"},
    {"or(range(1, 14), range(36, 165), 'auto')", "aut", "not-the-text", "differs at byte 4 (as 'auto')"},
    {"or(range(1, 14), range(36, 165), 'auto')", "autox", "not-the-text", "differs at byte 5 (as 'auto')"},
    {"or(range(1, 14), range(36, 165), 'auto')", "1e3", "none-matched",
     "none of the 3 alternatives matched: not a whole number (stops at byte 2) (as range(1, 14)); "
     "not a whole number (stops at byte 2) (as range(36, 165)); not 'auto'"},
    {"or(uinteger, 'auto')", "-5", "uinteger-start", "begins with '-', not a digit (as uinteger)"},
    // Addresses and names: the family whose form the value has.
    {"or(ipaddr, hostname)", "a.b..c", "label-empty", "label 3 is empty (as hostname)"},
    {"or(ipaddr, hostname)", "2001:db8::12345", "ip6-group-digits", "group 3 has more than 4 digits (as ipaddr)"},
    {"or(ipaddr, hostname)", "fe80::1::2", "ip6-second-gap", "a second '::' at byte 8 (as ipaddr)"},
    {"or(ip4addr, 'dhcp')", "10.0.0.256", "ip4-part-above", "part 4 is 256, above 255 (as ip4addr)"},
    {"or(ip4addr, 'dhcp')", "dhcpx", "not-the-text", "differs at byte 5 (as 'dhcp')"},
    {"or(ip4addr, port)", "300.1.1.1", "ip4-part-above", "part 1 is 300, above 255 (as ip4addr)"},
    {"or(cidr4, ip4addr)", "10.0.0.0/33", "prefix-above", "prefix 33 above 32 (as cidr4)"},
    {"or(macaddr, 'auto')", "00:11:22:33:44", "mac-bytes", "5 of 6 bytes (as macaddr)"},
    // Enumerations: the word the value begins like, else none of them.
    {"or('static', 'dhcp', 'dhcpv6', 'none')", "pppoe", "none-matched",
     "none of the 4 alternatives matched: not 'static'; not 'dhcp'; not 'dhcpv6'; not 'none'"},
    {"or('psk2', 'sae', 'sae-mixed')", "psk-mixed", "not-the-text", "differs at byte 4 (as 'psk2')"},
    {"or('esp', 'icmp', 'tcp', 'udp')", "tcp udp", "not-the-text", "differs at byte 4 (as 'tcp')"},
    {"or('static', 'dhcp', 'dhcpv6', 'none')", "dhcp6", "none-matched",
     "none of the 4 alternatives matched: not 'static'; not 'dhcp'; not 'dhcpv6'; not 'none'"},
    {"or(bool, 'maybe')", "mayb", "not-the-text", "differs at byte 5 (as 'maybe')"},
    // A list of alternatives: the piece, then its alternative.
    {"list(or(ip4addr, cidr4))", "10.0.0.1 10.0.0.1/33", "prefix-above",
     "piece 2, '10.0.0.1/33': prefix 33 above 32 (as cidr4)"},
    // The expression's own elements are alternatives too.
    {"port, portrange", "65536", "above-maximum", "above the maximum 65535 (as port)"},
    // Not an "or": no alternative named.
    {"and(uinteger, max(5))", "9", "above-maximum", "above the maximum 5"},
    {"not(port)", "80", "argument-matched", "its argument matched"},
    {"neg(port)", "!x", "not-whole-number", "not a whole number (stops at byte 2)"},
    {"port", "", "empty", "empty"},
};

TEST(ValueReason, OrTellsTheAlternativeTheValueCameClosestTo) {
  for (const or_case &c : or_cases) {
    const checked_value run(c.expression, c.value);
    ASSERT_EQ(run.status, DTS_OK) << c.expression;
    EXPECT_EQ(run.result, 0) << c.expression << " on " << c.value;
    EXPECT_STREQ(run.reason.name, c.name) << c.expression << " on " << c.value;
    EXPECT_EQ(run.text(), c.phrase) << c.expression << " on " << c.value;
    EXPECT_EQ(strlen(run.phrase), run.reason.phrase_length) << c.expression;
    // The alternative is named in the record exactly when the phrase says "(as ...)".
    const std::string as = " (as " + run.alternative() + ")";
    const std::string phrase = c.phrase;
    const bool named = run.reason.alternative != nullptr;
    EXPECT_EQ(named, phrase.size() > as.size() && phrase.compare(phrase.size() - as.size(), as.size(), as) == 0)
        << c.expression << " on " << c.value;
    EXPECT_EQ(named, run.reason.alternative_place > 0) << c.expression;
    if (named) {
      EXPECT_GE(run.reason.alternatives, 2) << c.expression;
      EXPECT_LE(run.reason.alternative_place, run.reason.alternatives) << c.expression;
    }
  }
}

// Figures are written in full with their sign: zero, negative, many digits
// and the ends of a bound as it is read.
TEST(ValueReason, FiguresAreWrittenWholeWithTheirSign) {
  const struct {
    const char *expression, *value, *phrase;
  } cases[] = {
      {"max(0)", "5", "above the maximum 0"},
      {"range(-5,5)", "-9", "below the minimum -5"},
      {"min(-1234567)", "-2000000", "below the minimum -1234567"},
      {"range(10,20)", "1000000", "above the maximum 20"},
      {"range(0,9223372036854775807)", "-1", "below the minimum 0"},
      {"max(-9223372036854775807)", "0", "above the maximum -2147483648"},
      {"max(2147483647)", "2147483648", "above the maximum 2147483647"},
      {"or(port, portrange)", "1-2-3", "not a whole number (stops at byte 4) (as portrange)"},
  };
  for (const auto &c : cases) {
    const checked_value run(c.expression, c.value);
    ASSERT_EQ(run.status, DTS_OK) << c.expression;
    EXPECT_EQ(run.text(), c.phrase) << c.expression << " on " << c.value;
  }
}

// A list's reason names its piece, counts bytes in the whole value, and
// the record places the piece in the value.
TEST(ValueReason, ListPiecesCountBytesOfTheWholeValue) {
  const struct {
    const char *expression, *value, *phrase;
    int piece, pieces;
    size_t offset, length;
  } cases[] = {
      {"list(ip4addr)", "1.1.1.1 2.2.2.2 3.3.3.3x", "piece 3, '3.3.3.3x': 'x' at byte 24 is not allowed", 3, 3, 16, 8},
      {"list(port)", "1 2 x", "piece 3, 'x': not a whole number (stops at byte 5)", 3, 3, 4, 1},
      {"list(port)", "x 1", "piece 1, 'x': not a whole number (stops at byte 1)", 1, 2, 0, 1},
      {"list(hostname)", "a  b..c", "piece 2, 'b..c': label 2 is empty", 2, 2, 3, 4},
      {"list(macaddr)", "00:11:22:33:44:55 00:11:22:33:44:5g",
       "piece 2, '00:11:22:33:44:5g': 'g' at byte 35 is not allowed", 2, 2, 18, 17},
  };
  for (const auto &c : cases) {
    const checked_value run(c.expression, c.value);
    ASSERT_EQ(run.status, DTS_OK) << c.expression;
    EXPECT_EQ(run.text(), c.phrase) << c.expression << " on " << c.value;
    EXPECT_EQ(run.reason.piece, c.piece) << c.value;
    EXPECT_EQ(run.reason.pieces, c.pieces) << c.value;
    EXPECT_EQ(run.reason.piece_offset, c.offset) << c.value;
    EXPECT_EQ(run.reason.piece_length, c.length) << c.value;
  }
  // A piece is quoted whole up to 48 bytes, and cut there with "..." past
  // them; the record still places the whole piece.
  for (const size_t length : {47u, 48u, 49u, 200u}) {
    const std::string piece(length, 'x');
    const std::string value = "1 " + piece;
    const checked_value run("list(port)", value.c_str());
    ASSERT_EQ(run.status, DTS_OK);
    const std::string shown = length <= 48 ? piece : std::string(48, 'x') + "...";
    EXPECT_EQ(run.text(), "piece 2, '" + shown + "': not a whole number (stops at byte 3)") << length;
    EXPECT_EQ(run.reason.piece_length, length);
  }
}

// How far each reason reads into the value, which picks an "or"'s closest
// alternative: a byte where reading stopped, the value read whole as the
// form, up to the end of an address or name part, the whole form with parts
// too many, or no reach. Every code is listed, so a row moved to another
// code shows.
TEST(ValueReason, EachReasonReachesAsItReadsTheValue) {
  const std::vector<std::string> at_byte = {
      "not-the-number", "not-the-text", "not-whole-number", "not-number", "integer-start", "uinteger-start",
      "no-dash", "not-hex-digit", "byte-not-allowed", "ip6-second-gap", "ip6-lone-colon", "prefix-not-number"};
  const std::vector<std::string> form = {
      "below-minimum", "above-maximum", "empty-range", "negative", "ports-reversed", "too-short", "too-long",
      "odd-length", "wpa-key-length", "wep-key-length", "prefix-above", "prefix-negative", "mask-not-contiguous",
      "no-such-file", "permission-denied", "path-not-directory", "path-loop", "path-too-long", "stat-failed",
      "wrong-kind", "no-section", "no-section-of-type", "no-option", "option-differs", "no-option-holds"};
  const std::vector<std::string> dotted_part = {"ip4-part-empty", "ip4-leading-zero", "ip4-part-above",
                                                "label-empty", "label-long", "last-label-long"};
  const std::vector<std::string> colon_part = {"ip6-group-digits", "mac-group-digits"};
  const std::vector<std::string> whole = {"ip4-parts", "ip6-groups", "ip6-groups-around-gap", "ip6-ip4-place",
                                          "mac-bytes"};
  // The node saw "a.b:c.d:e.f:g" at byte 10 of the value; figure 1 is 3.
  const std::string_view seen = "a.b:c.d:e.f:g";
  const size_t offset = 10;
  const int64_t end = 10 + 13;
  auto member = [](const std::vector<std::string> &names, const std::string &name) {
    for (const std::string &n : names)
      if (n == name) return true;
    return false;
  };
  int listed = 0;
  for (int32_t code = 0; code < DT_REASON_CODE_COUNT; ++code) {
    const std::string name = reason_name(code);
    dt_reason reason{};
    reason.code = code;
    reason.figures[0] = 3;
    reason.figures[1] = 'x';
    int64_t want = 3 * static_cast<int64_t>(offset);  // no reach: where the node began
    if (member(at_byte, name)) want = 3 * (3 - 1);
    if (member(form, name)) want = 3 * end + 2;
    if (member(dotted_part, name)) want = 3 * (10 + 9) + 1;  // part 3 ends at the third '.'
    if (member(colon_part, name)) want = 3 * (10 + 11) + 1;  // and at the third ':'
    if (member(whole, name)) want = 3 * end + 1;
    listed += want != 3 * static_cast<int64_t>(offset);
    EXPECT_EQ(reason_reach(reason, seen, offset), want) << name;
  }
  EXPECT_EQ(listed, static_cast<int>(at_byte.size() + form.size() + dotted_part.size() + colon_part.size() +
                                     whole.size()));
  // A whole number read as one with a "-" is below what the row allows: it
  // reached the whole value.
  dt_reason minus{};
  minus.code = DT_REASON_UINTEGER_START;
  minus.figures[0] = 1;
  minus.figures[1] = '-';
  EXPECT_EQ(reason_reach(minus, seen, offset), 3 * end + 2);
  // A MAC address's groups may be parted by "-" as well.
  dt_reason group{};
  group.code = DT_REASON_MAC_GROUP_DIGITS;
  group.figures[0] = 3;
  EXPECT_EQ(reason_reach(group, "aa-bb-cc-dd", 0), 3 * 8 + 1);
  group.code = DT_REASON_LABEL_EMPTY;
  EXPECT_EQ(reason_reach(group, "aa-bb-cc-dd", 0), 3 * 11 + 1);  // a name's labels are parted by "." only
  // Figure 0 at a byte: a number that is another one was read whole.
  dt_reason other{};
  other.code = DT_REASON_NOT_THE_NUMBER;
  EXPECT_EQ(reason_reach(other, seen, offset), 3 * end + 2);
}

// A package that is not there is named with the directory looked in only
// when the caller gave one: without, the store chose it, and the phrase
// guesses no directory.
TEST(ValueReason, AMissingPackageNamesTheDirectoryGiven) {
  const scratch_dir empty;
  for (const bool given : {false, true}) {
    int result = -1;
    dts_reason reason{};
    char phrase[256] = "";
    const char *confdir = given ? empty.path().c_str() : nullptr;
    ASSERT_EQ(dts_check_value("uci('nosuch', '@s')", "x", confdir, &result, &reason, phrase, sizeof phrase, nullptr),
              DTS_OK);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(reason.name, "no-package");
    EXPECT_EQ(std::string(phrase), given ? "no package 'nosuch' in " + empty.path() : "no package 'nosuch'");
  }
  // A long name is cut as every quoted text of a phrase is.
  const std::string name(60, 'p');
  const std::string expression = "uci('" + name + "', '@s')";
  int result = -1;
  dts_reason reason{};
  char phrase[256] = "";
  ASSERT_EQ(dts_check_value(expression.c_str(), "x", nullptr, &result, &reason, phrase, sizeof phrase, nullptr),
            DTS_OK);
  EXPECT_EQ(std::string(phrase), "no package '" + std::string(48, 'p') + "...'");
  // Without a directory the words are the steps' own, a carriage return's
  // note included.
  ASSERT_EQ(dts_check_value("uci('nosuch', '@s')", "x\r", nullptr, &result, &reason, phrase, sizeof phrase, nullptr),
            DTS_OK);
  EXPECT_EQ(std::string(phrase),
            "no package 'nosuch'; the value ends in a carriage return (\\r), as a CRLF line end leaves it");
}

TEST(ValueReason, TheCallAnswersAsDtParseAndTellsFaults) {
  const struct {
    const char *expression, *value;
    int result;
  } answers[] = {
      {"port", "80", 2}, {"bool", "yes", 1}, {"hostname", "a.b", 3}, {"port", "x", 0}, {"or(port, 'auto')", "auto", 3},
  };
  for (const auto &c : answers) {
    const checked_value run(c.expression, c.value);
    EXPECT_EQ(run.status, DTS_OK);
    EXPECT_EQ(run.result, dt_parse(c.expression, c.value)) << c.expression << " on " << c.value;
    EXPECT_EQ(run.result, c.result) << c.expression << " on " << c.value;
    // Accepted: no words, the name "none".
    if (c.result != 0) {
      EXPECT_EQ(run.reason.phrase, nullptr);
      EXPECT_STREQ(run.reason.name, "none");
    }
  }
  const checked_value bad("port)", "5");
  EXPECT_EQ(bad.status, DTS_ERR_RULES);
  ASSERT_NE(bad.failure.text, nullptr);
  EXPECT_EQ(std::string(bad.failure.text).rfind("Syntax error", 0), 0u) << bad.failure.text;
  EXPECT_EQ(bad.failure.column, 4);
  int result = 0;
  dts_reason reason{};
  EXPECT_EQ(dts_check_value(nullptr, "x", nullptr, &result, &reason, nullptr, 0, nullptr), DTS_ERR_ARGUMENT);
  EXPECT_EQ(dts_check_value("port", "x", nullptr, nullptr, &reason, nullptr, 0, nullptr), DTS_ERR_ARGUMENT);
  // No buffer: the record but no phrase.
  EXPECT_EQ(dts_check_value("port", "x", nullptr, &result, &reason, nullptr, 0, nullptr), DTS_OK);
  EXPECT_STREQ(reason.name, "not-whole-number");
  EXPECT_EQ(reason.phrase, nullptr);
  // A short buffer cuts the phrase, terminated.
  char small[8];
  EXPECT_EQ(dts_check_value("or(port, portrange)", "65536", nullptr, &result, &reason, small, sizeof small, nullptr),
            DTS_OK);
  EXPECT_STREQ(small, "above t");
  EXPECT_EQ(reason.phrase_length, 7u);
}

// The phrase shown safe: escapes as the tool writes them, cut as snprintf.
TEST(ValueReason, TextIsShownSafe) {
  const checked_value run("'a'", "\x1b[\\\t\xc3\xa9");
  char shown[64];
  const size_t length = dts_reason_text(&run.reason, shown, sizeof shown);
  EXPECT_STREQ(shown, "differs at byte 1");
  EXPECT_EQ(length, strlen(shown));
  const checked_value piece("list(port)", "1 \x1b\\");
  dts_reason_text(&piece.reason, shown, sizeof shown);
  EXPECT_STREQ(shown, "piece 2, '\\x1b\\\\': not a whole number (stops at byte 3)");
  char cut[6];
  EXPECT_EQ(dts_reason_text(&piece.reason, cut, sizeof cut), strlen(shown));
  EXPECT_STREQ(cut, "piece");
  EXPECT_EQ(dts_reason_text(nullptr, cut, sizeof cut), 0u);
}

// Every code has its name, and none past the last.
TEST(ValueReason, ReasonNames) {
  const int count = dts_reason_code_count();
  ASSERT_GT(count, 70);
  EXPECT_STREQ(dts_reason_name(0), "none");
  EXPECT_STREQ(dts_reason_name(16), "above-maximum");
  EXPECT_EQ(dts_reason_name(count), nullptr);
  EXPECT_EQ(dts_reason_name(-1), nullptr);
  for (int code = 0; code < count; ++code) EXPECT_NE(dts_reason_name(code), nullptr) << code;
}

// The exported names are the manual page's REASONS table, entry for
// entry and in order.
TEST(ValueReason, ExportedNamesAreTheManualPagesTable) {
  FILE *page = fopen(DTCHECK_MANUAL_PAGE, "r");
  ASSERT_NE(page, nullptr) << DTCHECK_MANUAL_PAGE;
  std::string text;
  char block[4096];
  for (size_t got; (got = fread(block, 1, sizeof block, page)) > 0;) text.append(block, got);
  fclose(page);
  const size_t start = text.find("\n.SH REASONS\n");
  ASSERT_NE(start, std::string::npos);
  const std::string section = text.substr(start, text.find("\n.SH ", start + 1) - start);
  std::string listed;  // the table's names (each entry's tag), one a line
  const std::string tag = "\n.TP 22\n.B ";
  for (size_t at = section.find(tag); at != std::string::npos; at = section.find(tag, at + 1)) {
    const size_t end = section.find('\n', at + tag.size());
    std::string name = section.substr(at + tag.size(), end - at - tag.size());
    for (size_t dash; (dash = name.find("\\-")) != std::string::npos;) name.replace(dash, 2, "-");
    listed += name + "\n";
  }
  std::string exported;
  for (int code = 1; code < dts_reason_code_count(); ++code) exported += std::string(dts_reason_name(code)) + "\n";
  EXPECT_EQ(listed, exported);
}

struct traced_violation {
  int kind;
  std::string phrase;
  bool has_trace;
  int32_t decided;  // the code the handed steps decide, or -1
};

int keep_traced(void *data, const dts_violation *v) {
  std::string value = v->value != nullptr ? std::string(v->value, v->value_length) : "";
  int32_t decided = -1;
  if (v->trace != nullptr) decided = decide_reason(v->trace->steps, v->trace->ctx, value).reason.code;
  static_cast<std::vector<traced_violation> *>(data)->push_back(
      {v->kind, v->reason.phrase != nullptr ? std::string(v->reason.phrase, v->reason.phrase_length) : "",
       v->trace != nullptr, decided});
  return 0;
}

// dts_check words every value's reason; with DTS_TRACE a value's violation
// also carries the steps it was decided from, which decide the same.
TEST(ValueReason, ChecksWordReasonsAndHandOverTheirSteps) {
  fixture_tree tree;
  tree.dir("c");
  tree.write("c/fw", "config zone 'z'\n\toption port '65536'\n\tlist ip '1.1.1.1 2.2.2.2x'\n");
  dts_schema *schema = nullptr;
  const char rules[] = "fw.z.port or(port, portrange)\nfw.z.ip list(ip4addr)\nfw.z.name required string\n";
  ASSERT_EQ(dts_load_buffer("s", rules, sizeof rules - 1, &schema, nullptr, nullptr), DTS_OK);
  for (const unsigned flags : {0u, DTS_TRACE}) {
    std::vector<traced_violation> found;
    ASSERT_EQ(dts_check(schema, tree.path("c").c_str(), nullptr, 0, flags, keep_traced, &found, nullptr, nullptr),
              DTS_OK);
    ASSERT_EQ(found.size(), 3u);
    // The section's missing option stands at its first line, before its values.
    EXPECT_EQ(found[0].kind, DTS_MISSING_OPTION);
    EXPECT_EQ(found[0].phrase, "");
    EXPECT_EQ(found[1].phrase, "above the maximum 65535 (as port)");
    EXPECT_EQ(found[2].phrase, "piece 2, '2.2.2.2x': 'x' at byte 16 is not allowed");
    const bool traced = flags == DTS_TRACE;
    EXPECT_FALSE(found[0].has_trace);
    EXPECT_EQ(found[1].has_trace, traced);
    EXPECT_EQ(found[2].has_trace, traced);
    if (traced) {
      EXPECT_EQ(found[1].decided, DT_REASON_ABOVE_MAXIMUM);
      EXPECT_EQ(found[2].decided, DT_REASON_BYTE_NOT_ALLOWED);
    }
  }
  std::vector<traced_violation> none;
  EXPECT_EQ(dts_check(schema, tree.path("c").c_str(), nullptr, 0, 8u, keep_traced, &none, nullptr, nullptr),
            DTS_ERR_ARGUMENT);
  dts_free(schema);
}

}  // namespace

struct told_value {
  std::string value, phrase;
};

static int keep_told(void *data, const dts_violation *v) {
  if (v->kind != DTS_VALUE) return 0;
  static_cast<std::vector<told_value> *>(data)->push_back(
      {std::string(v->value, v->value_length),
       v->reason.phrase != nullptr ? std::string(v->reason.phrase, v->reason.phrase_length) : ""});
  return 0;
}

// Packages of many rejected values, of phrases short and long (more than
// fill one block of kept phrases): each phrase, when told, is the one the
// single-value call gives, so no phrase is overwritten or forgotten early.
TEST(ValueReason, ManyRejectedValuesKeepTheirOwnPhrases) {
  fixture_tree tree;
  tree.dir("c");
  const char *const packages[] = {"a", "b", "c"};
  const int sections[] = {700, 1, 1500};
  std::string rules;
  for (int p = 0; p < 3; ++p) {
    std::string text;
    for (int i = 0; i < sections[p]; ++i) {
      text += "config t 's" + std::to_string(i) + "'\n";
      // Lengths vary with i, so phrases of every length follow one another.
      text += "\toption v '" + std::string(static_cast<size_t>(i % 90), 'x') + std::to_string(70000 + i) + "'\n";
      // A section's list is told at the section's end, all its phrases kept till then.
      for (int item = 0; item < i % 40; ++item) text += "\tlist w '" + std::to_string(item) + ".1.1.1" + "x'\n";
    }
    // Reopened at the end, out of line order: the package's violations are
    // all kept, to be sorted when it ends.
    if (p == 2) text += "config t 's0'\n\toption u '99999'\n";
    tree.write(std::string("c/") + packages[p], text);
    for (const char *option : {"v", "w", "u"})
      rules += std::string(packages[p]) + ".@t." + option + " or(port, ip4addr, list(cidr4))\n";
  }
  dts_schema *schema = nullptr;
  ASSERT_EQ(dts_load_buffer("s", rules.data(), rules.size(), &schema, nullptr, nullptr), DTS_OK);
  std::vector<told_value> told;
  ASSERT_EQ(dts_check(schema, tree.path("c").c_str(), nullptr, 0, 0, keep_told, &told, nullptr, nullptr), DTS_OK);
  size_t values = 1;  // the reopened section's
  for (const int count : sections)
    for (int i = 0; i < count; ++i) values += 1 + static_cast<size_t>(i % 40);
  ASSERT_EQ(told.size(), values);
  size_t differ = 0;
  for (const told_value &t : told) {
    const checked_value alone("or(port, ip4addr, list(cidr4))", t.value.c_str());
    ASSERT_EQ(alone.status, DTS_OK);
    if (t.phrase != alone.text() || t.phrase.empty()) ++differ;
  }
  EXPECT_EQ(differ, 0u);
  dts_free(schema);
}
