// Every checker says why it rejects: its main reasons on a table of values,
// by code and figures and, for some, the phrase the tool writes; the
// explainer agrees with its checker on every row of every table; every
// rejected node of a trace, on the whole case table, carries a reason, in
// the trace and in its JSON.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "cli/explain.h"
#include "cli/reason_text.h"
#include "reason/decide.h"
#include "reason/phrases.h"
#include "tests/address_corpus.h"
#include "tests/checker_tables.h"
#include "tests/engine_cases.h"
#include "tests/fixture_tree.h"
#include "tests/support.h"

namespace {

// The smallest 64-bit integer can mark an open figure because 0 and negative numbers may be real
// ones: the literal 5 against "6" pins its first figure to 0.
constexpr int64_t ANY = INT64_MIN;  // a figure the row does not pin down

// A row states only what it wants checked: a figure left out stays ANY and a phrase left out stays
// null, and both are then skipped. DT_REASON_NONE as the reason marks a row where no rejection of
// the value is expected.
struct reason_case {
  const char *code;
  const char *value;
  int32_t reason;
  int64_t first = ANY;
  int64_t second = ANY;
  const char *phrase = nullptr;  // the whole phrase, when given
};

// What the figures mean depends on the code. Byte positions and argument numbers count from 1, so
// "12a" against integer gives 3, the place of the 'a'. Length rows give the actual length and then
// the bound it broke, as 2 and 3 for "ab" against minlength(3). An offending byte is given as its
// character value, and a value above a maximum gives only the limit, not the value.
const reason_case reason_cases[] = {
    // Numbers.
    {"min(10)", "5", DT_REASON_BELOW_MINIMUM, 10, ANY, "below the minimum 10"},
    {"min(10)", "ten", DT_REASON_NOT_WHOLE, 1},
    {"min()", "5", DT_REASON_ARGUMENT_MISSING, 1, ANY, "missing the minimum"},
    {"min('a')", "5", DT_REASON_ARGUMENT_NOT_NUMBER, 1, ANY, "the minimum is not a number"},
    {"max(10)", "11", DT_REASON_ABOVE_MAXIMUM, 10},
    {"range(1, 65535)", "70000", DT_REASON_ABOVE_MAXIMUM, 65535, ANY, "above the maximum 65535"},
    {"range(1, 65535)", "080", DT_REASON_NOT_WHOLE, 2, ANY, "not a whole number (stops at byte 2)"},
    {"range(1, 65535)", "1e3", DT_REASON_NOT_WHOLE, 2},
    {"range(1, 65535)", "0", DT_REASON_BELOW_MINIMUM, 1},
    {"range(1)", "5", DT_REASON_ARGUMENT_MISSING, 2, ANY, "missing the maximum"},
    {"range(9, 5)", "7", DT_REASON_EMPTY_RANGE, 9, 5},
    {"integer", "+5", DT_REASON_INTEGER_START, 1, '+', "begins with '+', not a digit or '-'"},
    {"integer", "12a", DT_REASON_NOT_WHOLE, 3},
    {"integer(40)", "5", DT_REASON_BAD_BASE, 40},
    {"integer(2)", "102", DT_REASON_NOT_WHOLE, 3},
    {"uinteger", "-5", DT_REASON_UINTEGER_START, 1, '-'},
    {"float", "1.5x", DT_REASON_NOT_NUMBER, 4},
    {"ufloat", "-1", DT_REASON_NEGATIVE},
    {"bool", "maybe", DT_REASON_NOT_BOOL},
    {"port", "70000", DT_REASON_ABOVE_MAXIMUM, 65535},
    {"port", "-1", DT_REASON_NEGATIVE},
    {"port", "8o", DT_REASON_NOT_WHOLE, 2},
    {"portrange", "90-80", DT_REASON_PORTS_REVERSED, 90, 80},
    {"portrange", "80", DT_REASON_NO_DASH, 3},
    {"portrange", "80 -90", DT_REASON_NO_DASH, 3},
    {"portrange", "27015-27014x", DT_REASON_NOT_WHOLE, 12},
    {"portrange", "x-1", DT_REASON_NOT_WHOLE, 1},
    {"portrange", "1-70000", DT_REASON_ABOVE_MAXIMUM, 65535},
    // Lengths, keys, bytes.
    {"minlength(3)", "ab", DT_REASON_TOO_SHORT, 2, 3, "2 bytes, at least 3"},
    {"maxlength(3)", "abcd", DT_REASON_TOO_LONG, 4, 3},
    {"maxlength()", "abcd", DT_REASON_ARGUMENT_MISSING, 1, ANY, "missing the maximum"},
    {"rangelength(2, 3)", "a", DT_REASON_TOO_SHORT, 1, 2},
    {"rangelength(2, 3)", "abcd", DT_REASON_TOO_LONG, 4, 3},
    {"rangelength(4, 3)", "abcd", DT_REASON_EMPTY_RANGE, 4, 3},
    {"string(3)", "ab", DT_REASON_TOO_SHORT, 2, 3},
    {"string(0, 2)", "abc", DT_REASON_TOO_LONG, 3, 2},
    {"hexstring", "abc", DT_REASON_ODD_LENGTH, 3},
    {"hexstring", "0z", DT_REASON_NOT_HEX_DIGIT, 2, 'z', "'z' at byte 2 is not a hexadecimal digit"},
    {"hexstring(4)", "ab", DT_REASON_TOO_SHORT, 2, 4},
    {"hexstring(0, 2)", "abcd", DT_REASON_TOO_LONG, 4, 2},
    {"wpakey", "short", DT_REASON_WPA_KEY_LENGTH, 5, ANY,
     "8 to 63 bytes or 64 hexadecimal digits; this is 5 bytes"},
    {"wpakey", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdeg", DT_REASON_NOT_HEX_DIGIT,
     64, 'g'},
    {"wepkey", "abc", DT_REASON_WEP_KEY_LENGTH, 3},
    {"wepkey", "s:abcdefghij", DT_REASON_NOT_HEX_DIGIT, 9, 'g'},
    {"phonedigit", "12a", DT_REASON_BYTE_NOT_ALLOWED, 3, 'a', "'a' at byte 3 is not allowed"},
    // IPv4.
    {"ip4addr", "10.0.0.300", DT_REASON_IP4_PART_ABOVE, 4, 300, "part 4 is 300, above 255"},
    {"ip4addr", "10.0.0.2555", DT_REASON_IP4_PART_ABOVE, 4, 2555},
    {"ip4addr", "10.0.0", DT_REASON_IP4_PARTS, 3, ANY, "3 parts, need 4"},
    {"ip4addr", "10.0.0.1.5", DT_REASON_IP4_PARTS, 5},
    {"ip4addr", "10..0.1", DT_REASON_IP4_PART_EMPTY, 2},
    {"ip4addr", "10.0.0.", DT_REASON_IP4_PART_EMPTY, 4},
    {"ip4addr", "10.01.0.1", DT_REASON_IP4_LEADING_ZERO, 2},
    {"ip4addr", "10.0.0.1x", DT_REASON_BYTE_NOT_ALLOWED, 9, 'x'},
    {"ip4addr", "10.0.0x.1", DT_REASON_BYTE_NOT_ALLOWED, 7, 'x'},
    // IPv6.
    {"ip6addr", "1::2::3", DT_REASON_IP6_SECOND_GAP, 5},
    {"ip6addr", "1:2:3:4:5:6:7", DT_REASON_IP6_GROUPS, 7, ANY, "7 groups, need 8"},
    {"ip6addr", "1:2:3:4:5:6:7:8:9", DT_REASON_IP6_GROUPS, 9},
    {"ip6addr", "1:2:3:4:5:6:7::8", DT_REASON_IP6_GROUPS_AROUND_GAP, 8},
    {"ip6addr", "12345::", DT_REASON_IP6_GROUP_DIGITS, 1},
    {"ip6addr", "1:12345::", DT_REASON_IP6_GROUP_DIGITS, 2},
    {"ip6addr", ":1::", DT_REASON_IP6_LONE_COLON, 1},
    {"ip6addr", "1::2:", DT_REASON_IP6_LONE_COLON, 5},
    {"ip6addr", "fe80::1%eth0", DT_REASON_BYTE_NOT_ALLOWED, 8, '%'},
    {"ip6addr", "1:2:3:4:5:6:7:1.2.3.4", DT_REASON_IP6_IP4_PLACE, 7},
    {"ip6addr", "::ffff:1.2.3.256", DT_REASON_IP4_PART_ABOVE, 4, 256},
    {"ipaddr", "10.0.0.300", DT_REASON_IP4_PART_ABOVE, 4, 300},
    {"ipaddr", "1::2::3", DT_REASON_IP6_SECOND_GAP, 5},
    // Prefixes and masks.
    {"cidr4", "10.0.0.0/33", DT_REASON_PREFIX_ABOVE, 33, 32, "prefix 33 above 32"},
    {"cidr4", "10.0.0.0/3x", DT_REASON_PREFIX_NOT_NUMBER, 11},
    {"cidr4", "10.0.0.0/-1", DT_REASON_PREFIX_NEGATIVE},
    {"cidr4", "10.0.0.0/8/8", DT_REASON_PREFIX_NOT_NUMBER, 11},
    {"cidr4", "10.0.0.0/00000000000000000008", DT_REASON_TOO_LONG, 29, 19},
    {"cidr4", "10.0.0.0.0/8", DT_REASON_IP4_PARTS, 5},
    {"cidr4", "10.0.0/8", DT_REASON_IP4_PARTS, 3},
    {"cidr6", "::/129", DT_REASON_PREFIX_ABOVE, 129, 128},
    {"cidr", "10.0.0.0/33", DT_REASON_PREFIX_ABOVE, 33, 32},
    {"cidr", "::/129", DT_REASON_PREFIX_ABOVE, 129, 128},
    {"netmask4", "255.0.255.0", DT_REASON_MASK_NOT_CONTIGUOUS, ANY, ANY, "ones are not contiguous"},
    {"netmask4", "255.255.255", DT_REASON_IP4_PARTS, 3},
    {"netmask6", "ffff::ff", DT_REASON_MASK_NOT_CONTIGUOUS},
    {"netmask6", "ffff::/8", DT_REASON_BYTE_NOT_ALLOWED, 7, '/'},
    {"ipmask4", "10.0.0.1/255.0.255.0", DT_REASON_MASK_NOT_CONTIGUOUS},
    {"ipmask4", "10.0.0.1/255.0.0.300", DT_REASON_IP4_PART_ABOVE, 4, 300},
    {"ipmask4", "10.0.0.1 /8", DT_REASON_BYTE_NOT_ALLOWED, 9, ' '},
    {"ipmask6", "::1/ffff::ff", DT_REASON_MASK_NOT_CONTIGUOUS},
    {"ipmask", "10.0.0.1/255.0.255.0", DT_REASON_MASK_NOT_CONTIGUOUS},
    {"ipmask", "::1/ffff::ff", DT_REASON_MASK_NOT_CONTIGUOUS},
    // Ethernet addresses.
    {"macaddr", "00:11:22:33:44", DT_REASON_MAC_BYTES, 5, ANY, "5 of 6 bytes"},
    {"macaddr", "00:11:22:33:4", DT_REASON_MAC_BYTES, 5},
    {"macaddr", "00:11:22:33:44:", DT_REASON_MAC_BYTES, 5},
    {"macaddr", "001122334455", DT_REASON_MAC_GROUP_DIGITS, 1},
    {"macaddr", "00:11:22:33:44:zz", DT_REASON_BYTE_NOT_ALLOWED, 16, 'z'},
    {"macaddr", "00-11-22-33-44-55", DT_REASON_BYTE_NOT_ALLOWED, 3, '-'},
    // Names.
    {"uciname", "a-b", DT_REASON_BYTE_NOT_ALLOWED, 2, '-'},
    {"hostname", "a.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.c", DT_REASON_LABEL_LONG, 2, 64,
     "label 2 is 64 bytes, at most 63"},
    {"hostname", "a..b", DT_REASON_LABEL_EMPTY, 2},
    {"hostname", "a.", DT_REASON_LABEL_EMPTY, 2},
    {"hostname", "a.b!", DT_REASON_BYTE_NOT_ALLOWED, 4, '!'},
    {"host", "a b", DT_REASON_BYTE_NOT_ALLOWED, 2, ' '},
    {"host", "10.0.0.300", DT_REASON_NONE},  // labels of digits make a host name
    {"host", "10.0.0.1/8", DT_REASON_BYTE_NOT_ALLOWED, 9, '/'},
    {"host", "1::2::3", DT_REASON_IP6_SECOND_GAP, 5},
    {"network", "a b", DT_REASON_BYTE_NOT_ALLOWED, 2, ' '},
    {"network", "1::2::3", DT_REASON_IP6_SECOND_GAP, 5},
    // Paths.
    {"file", "/", DT_REASON_WRONG_KIND, DT_FILE_DIRECTORY, ANY, "is a directory"},
    {"directory", "/dev/null", DT_REASON_WRONG_KIND, DT_FILE_CHARACTER_DEVICE},
    {"device", "/", DT_REASON_WRONG_KIND, DT_FILE_DIRECTORY},
    {"file", "/no/such/path/here", DT_REASON_NO_SUCH_FILE, ANY, ANY, "no such file or directory"},
    {"directory", "/dev/null/x", DT_REASON_PATH_NOT_DIRECTORY},
    // Regular expressions.
    {"regex('[a-z]+')", "1", DT_REASON_NO_MATCH, ANY, ANY, "no match"},
    {"regex('(a)\\1')", "aa", DT_REASON_PATTERN_BACK_REFERENCE, ANY, ANY, "pattern refused: back-reference"},
    {"regex('a{1000}a{1000}a{1000}a{1000}a{1000}')", "a", DT_REASON_PATTERN_TOO_BIG, 4096, ANY,
     "pattern refused: over 4096 states"},
    {"regex('[a')", "a", DT_REASON_PATTERN_SYNTAX},
    {"regex()", "a", DT_REASON_ARGUMENT_MISSING, 1, ANY, "missing the pattern"},
    {"regex(5)", "a", DT_REASON_ARGUMENT_NOT_TEXT, 1},
    // Literals.
    {"5", "x", DT_REASON_NOT_THE_NUMBER, 1},
    {"5", "6", DT_REASON_NOT_THE_NUMBER, 0, ANY, "not that number"},
    {"'on'", "of", DT_REASON_NOT_THE_TEXT, 2, ANY, "differs at byte 2"},
    {"'on'", "o", DT_REASON_NOT_THE_TEXT, 2},
    {"'o\\n'", "on", DT_REASON_NONE},
    // Combinators, from what they evaluated.
    {"or(port, 'x')", "y", DT_REASON_NONE_MATCHED, 2},
    {"and(port, max(5))", "9", DT_REASON_ARGUMENT_REJECTED, 2},
    {"not(port)", "80", DT_REASON_ARGUMENT_MATCHED},
    {"neg(port)", "!x", DT_REASON_ARGUMENT_REJECTED, 1},
    {"list(port)", "1 x", DT_REASON_PIECE_REJECTED, 2, 2, "piece 2 of 2 rejected"},
    {"list()", "x", DT_REASON_NONE},  // the root "or" of no element: no argument
    {"or()", "x", DT_REASON_NO_ARGUMENT},
    // "neg" hands down an empty text.
    {"neg(port)", "!", DT_REASON_ARGUMENT_REJECTED, 1},
};

// The trace of `code` against `value`, and the phrase of its root step.
struct traced_reason {
  // The steps of the trace refer to nodes by their index in this program, so the two are kept
  // together for as long as a phrase may be asked for.
  explained_program p;
  trace t;
  // A constructor cannot use the ASSERT macros, which return from the function, so a failed
  // preparation is only recorded here and the trace is still run. Tests that read step 0 first
  // assert that the trace holds a step.
  traced_reason(const char *code, const char *value) {
    EXPECT_TRUE(dt_prepare(&p.program, code, &p.notes)) << code;
    trace_run(&p.program, value, &t);
  }
  ~traced_reason() { trace_free(&t); }
  // The value must be the same text the trace was run on, because step_text works out the step's
  // own part from it.
  std::string phrase(size_t step, std::string_view value) const {
    char text[512];
    const trace_step &s = t.steps[step];
    // The code and figures alone do not settle the wording. DT_REASON_ARGUMENT_MISSING with figure
    // 1 reads "missing the minimum" for min(), "missing the maximum" for maxlength() and "missing
    // the pattern" for regex(), so the phrase also needs the context and the node.
    const reason_subject subject{&p.program.ctx, s.node, node_text(p, s.node), step_text(value, s)};
    reason_phrase(text, sizeof text, s.reason, subject);
    return text;
  }
};

// The index serves only the failure message and counts from 1, while the figures array it stands
// for counts from 0.
void expect_figure(int64_t want, int64_t got, const reason_case &c, int index) {
  if (want != ANY) {
    EXPECT_EQ(got, want) << c.code << " on " << c.value << ": figure " << index;
  }
}

// Only the root step is judged here. For a combinator that is its own summary, such as "piece 2 of
// 2 rejected", and not the reason of the argument that failed beneath it.
TEST(Reasons, EachCheckerTellsWhy) {
  for (const reason_case &c : reason_cases) {
    const traced_reason run(c.code, c.value);
    // This must be fatal for the test, since the next line reads step 0.
    ASSERT_GT(run.t.used, 0u) << c.code;
    const trace_step &root = run.t.steps[0];
    if (c.reason == DT_REASON_NONE) {
      // The second half of the condition is for list() on "x": its root is not accepted, but the
      // reason it gives is that it had no argument to try. Figures and phrase are not looked at
      // for such rows.
      EXPECT_TRUE(root.accepted || root.reason.code == DT_REASON_NO_ARGUMENT) << c.code << " on " << c.value;
      continue;
    }
    EXPECT_FALSE(root.accepted) << c.code << " on " << c.value;
    // Comparing names instead of codes makes a failure print readable words, and the std::string
    // on one side makes it a comparison of text, not of pointers.
    EXPECT_EQ(reason_name(root.reason.code), std::string(reason_name(c.reason))) << c.code << " on " << c.value;
    expect_figure(c.first, root.reason.figures[0], c, 1);
    expect_figure(c.second, root.reason.figures[1], c, 2);
    if (c.phrase != nullptr) {
      EXPECT_EQ(run.phrase(0, c.value), c.phrase) << c.code << " on " << c.value;
    }
  }
}

// The step that decided: "neg" hands down an empty text, which every
// checker calls empty; "or" tells the alternative that came closest, or
// itself when two came equally close (15 is above one range and below the
// other); "not" tells its own.
TEST(Reasons, TheDecidingStep) {
  const struct {
    const char *code, *value;
    int32_t reason;
  } cases[] = {
      {"neg(port)", "!", DT_REASON_EMPTY},
      {"neg(ip4addr)", "! ", DT_REASON_EMPTY},
      {"or(range(1, 14), range(32, 177), 'auto')", "15", DT_REASON_NONE_MATCHED},
      {"or(range(1, 14), range(32, 177), 'auto')", "200", DT_REASON_NONE_MATCHED},
      {"or(port, portrange)", "65536", DT_REASON_ABOVE_MAXIMUM},
      {"list(or(ip4addr, cidr4))", "10.0.0.1 10.0.0.1/33", DT_REASON_PREFIX_ABOVE},
      {"or('a', 'b')", "c", DT_REASON_NONE_MATCHED},
      {"not(port)", "80", DT_REASON_ARGUMENT_MATCHED},
      {"and(uinteger, max(5))", "9", DT_REASON_ABOVE_MAXIMUM},
  };
  for (const auto &c : cases) {
    const traced_reason run(c.code, c.value);
    const value_reason decided = decide_reason(run.t, run.p.program.ctx, c.value);
    // Each case above is a rejection, so some step must have been chosen; a missing one ends the
    // test before its reason is compared.
    ASSERT_NE(decided.step, NO_STEP) << c.code;
    EXPECT_EQ(reason_name(decided.reason.code), std::string(reason_name(c.reason))) << c.code << " on " << c.value;
  }
}

// Notes on a call's arguments; the answer stands.
TEST(Reasons, ArgumentNotes) {
  // Node 0 is the root, so a single call stands at node 1; the row for or(1, 2, 3) asks about the
  // root itself.
  const struct {
    const char *code;
    int32_t node;  // the call's node
    // Each inner list is a code, the number of the argument counted from 1, and a second figure.
    // That last one is compared only for clamped arguments, where it is the number actually used;
    // in the other rows its 0 is a filler. Clamping covers a dropped fraction as well as the
    // 32-bit bounds: 1.5 is read as 1, -0.5 as 0 and 5000000000 as INT32_MAX.
    std::vector<std::vector<int64_t>> notes;  // code, figures
  } cases[] = {
      {"range(1, 5, 9)", 1, {{DT_REASON_ARGUMENT_IGNORED, 3, 0}}},
      {"or(1, 2, 3)", 0, {}},
      {"bool(1)", 1, {{DT_REASON_ARGUMENT_IGNORED, 1, 0}}},
      {"uci('a', 'b', 'c')", 1, {}},
      {"range(0, 5000000000)", 1, {{DT_REASON_ARGUMENT_CLAMPED, 2, INT32_MAX}}},
      {"range(1.5, -3000000000.5)", 1, {{DT_REASON_ARGUMENT_CLAMPED, 1, 1}, {DT_REASON_ARGUMENT_CLAMPED, 2, INT32_MIN}}},
      {"min(-0.5)", 1, {{DT_REASON_ARGUMENT_CLAMPED, 1, 0}}},
      {"min(7)", 1, {}},
      {"string('x', 8)", 1, {{DT_REASON_ARGUMENT_SKIPPED, 1, 0}}},
      {"integer('x')", 1, {{DT_REASON_ARGUMENT_SKIPPED, 1, 0}}},
      {"range('x', 8)", 1, {}},  // a rejection of its own: the minimum is not a number
      {"hexstring(2, 4, 6, 8)", 1, {{DT_REASON_ARGUMENT_IGNORED, 3, 0}}},
  };
  for (const auto &c : cases) {
    explained_program p;
    ASSERT_TRUE(dt_prepare(&p.program, c.code, &p.notes)) << c.code;
    // call_notes is not told the size of this array, so it must have room for DT_MAX_NOTES
    // entries.
    dt_reason notes[DT_MAX_NOTES];
    const int32_t count = call_notes(p.program.ctx, c.node, notes);
    // The count has to be settled before the loop, which uses it to index the expected notes; a
    // larger count would read past the end of that vector.
    ASSERT_EQ(count, static_cast<int32_t>(c.notes.size())) << c.code;
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(notes[i].code, c.notes[i][0]) << c.code << " note " << i;
      EXPECT_EQ(notes[i].figures[0], c.notes[i][1]) << c.code << " note " << i;
      if (c.notes[i][0] == DT_REASON_ARGUMENT_CLAMPED) {
        EXPECT_EQ(notes[i].figures[1], c.notes[i][2]) << c.code << " note " << i;
      }
    }
  }
  // The third argument earns a note but changes nothing: 3 lies within 1 to 5 and is still
  // answered as a number.
  EXPECT_EQ(dt_parse("range(1, 5, 9)", "3"), DTR_NUMBER);
  const traced_reason run("range(0, 5000000000)", "3000000000");
  char text[256];
  const trace_step &s = run.t.steps[0];
  dt_reason notes[DT_MAX_NOTES];
  ASSERT_EQ(call_notes(run.p.program.ctx, s.node, notes), 1);
  // A note is worded by the same function as a rejection. Its figures are 2 and 2147483647; the
  // first picks out the second argument of range, which becomes "the maximum", and the second is
  // printed as the number. Neither the node's text nor the value's is needed, so both are left
  // empty.
  reason_phrase(text, sizeof text, notes[0], reason_subject{&run.p.program.ctx, s.node, {}, {}});
  EXPECT_STREQ(text, "the maximum is read as 2147483647");
}

// Gives each test its own configuration directory with one well-formed package and one malformed
// package, so that each step of a uci lookup, from package to section to option, can be made to
// fail separately.
class StoreReasons : public testing::Test {
 protected:
  void SetUp() override {
    // The directory has to exist before the two files are written into it.
    tree.dir("conf");
    tree.write("conf/network",
               "config interface 'lan'\n\toption proto 'static'\n\tlist ifname 'eth0'\n\tlist ifname 'eth1'\n"
               "config interface 'wan'\n\toption proto 'dhcp'\n");
    // The quote opened on the second line is never closed, which is where the row for 'broken'
    // gets its figure 2.
    tree.write("conf/broken", "config interface 'lan'\n\toption proto 'static\n");
    env = std::make_unique<scoped_confdir>(tree.path("conf"));
  }
  fixture_tree tree;
  // Held by pointer because the path is known only once SetUp has built the tree. Members are
  // destroyed in reverse order, so this one goes before the tree whose directory it names.
  std::unique_ptr<scoped_confdir> env;
};

TEST_F(StoreReasons, EachPartOfThePathTellsWhy) {
  // With an '@' type the option may be left out, and the value is then matched against section
  // names. With a plain section name the option is required, so uci('network', 'lan') reports
  // argument 3 as missing. The last row is the accepted one: eth1 is the second entry of the
  // ifname list, so a lookup that stopped at the first would fail it.
  const reason_case cases[] = {
      {"uci('network', '@interface')", "guest", DT_REASON_NO_SECTION_OF_TYPE, ANY, ANY,
       "no section of type 'interface' named 'guest'"},
      {"uci('network', '@interface', 'ifname')", "eth9", DT_REASON_NO_OPTION_HOLDS, ANY, ANY,
       "no option 'ifname' of a section of type 'interface' holds 'eth9'"},
      {"uci('network', '@route')", "lan", DT_REASON_NO_SECTION_OF_TYPE},
      {"uci('nowhere', '@interface')", "lan", DT_REASON_NO_PACKAGE, ANY, ANY, "no package 'nowhere'"},
      {"uci('../network', '@interface')", "lan", DT_REASON_NO_PACKAGE},
      {"uci('broken', '@interface')", "lan", DT_REASON_PACKAGE_MALFORMED, 2, ANY,
       "package 'broken' is malformed: unterminated quote, line 2"},
      {"uci('network', 'lan', 'proto')", "dhcp", DT_REASON_OPTION_DIFFERS, ANY, ANY,
       "option 'proto' does not hold 'dhcp'"},
      {"uci('network', 'lan', 'ifname')", "eth2", DT_REASON_OPTION_DIFFERS},
      {"uci('network', 'guest', 'proto')", "dhcp", DT_REASON_NO_SECTION, ANY, ANY,
       "no section 'guest' in package 'network'"},
      {"uci('network', 'lan', 'mtu')", "1500", DT_REASON_NO_OPTION, ANY, ANY,
       "section 'lan' has no option 'mtu'"},
      {"uci('network', 'lan')", "lan", DT_REASON_ARGUMENT_MISSING, 3, ANY, "missing the option"},
      {"uci('network')", "lan", DT_REASON_ARGUMENT_MISSING, 2},
      {"uci(1, '@interface')", "lan", DT_REASON_ARGUMENT_NOT_TEXT, 1},
      {"uci('network', '@interface', 'ifname')", "eth1", DT_REASON_NONE},
  };
  for (const reason_case &c : cases) {
    const traced_reason run(c.code, c.value);
    ASSERT_GT(run.t.used, 0u);
    const trace_step &root = run.t.steps[0];
    // Acceptance must match exactly here, with no allowance for a root that had no argument, since
    // each row is a uci call with at least one.
    EXPECT_EQ(root.accepted, c.reason == DT_REASON_NONE) << c.code << " on " << c.value;
    if (c.reason == DT_REASON_NONE) continue;
    EXPECT_EQ(reason_name(root.reason.code), std::string(reason_name(c.reason))) << c.code << " on " << c.value;
    // Only the first figure is compared, as no row above gives a second.
    expect_figure(c.first, root.reason.figures[0], c, 1);
    if (c.phrase != nullptr) {
      EXPECT_EQ(run.phrase(0, c.value), c.phrase) << c.code << " on " << c.value;
    }
  }
}

// The explainer runs the checker's own judge: on every row of every table
// it finds a fault exactly when the checker rejects, and never falls back
// on "rejected".
TEST(Reasons, ExplainerAgreesWithItsChecker) {
  // The engine's own tables are added to the checkers' tables, so calls nested inside larger
  // expressions are compared too.
  std::vector<std::span<const case_table>> all(std::begin(checker_tables), std::end(checker_tables));
  all.push_back(engine_tables);
  int compared = 0;
  for (const std::span<const case_table> tables : all) {
    for (const case_table &table : tables) {
      for (const check_case &c : table.cases) {
        // Checkers and explainers are called directly below, without the engine around them, so
        // null and empty values are left out and each call sees at least one byte.
        if (c.value == nullptr || *c.value == '\0') continue;
        explained_program p;
        // An expression that does not compile offers no nodes to compare. The count at the end
        // makes sure such skips do not leave the test with too little to do.
        if (!dt_prepare(&p.program, c.code, &p.notes)) continue;
        dt_context &ctx = p.program.ctx;
        // The walk covers the calls at any depth and gives each one the whole value, even where a
        // list or "neg" would have handed it only a part. That is enough here, because the
        // question is whether the two functions agree, not what the expression answers.
        for (int32_t node = 1; node < ctx.used; ++node) {
          if (ctx.nodes[node].kind != NODE_CALL) continue;
          // The checker's place in dt_checkers is also its index in dt_explainers, so the two
          // tables must keep the same order of rows.
          const int32_t row = static_cast<int32_t>(ctx.nodes[node].checker - dt_checkers);
          // Rows without an explainer have nothing to compare, and uci is left out because its
          // answer depends on the configuration store.
          if (dt_explainers[row] == nullptr || row == DT_UCI_ROW) continue;
          ctx.value = c.value;
          ctx.config = nullptr;
          // The arguments of a call start at the node right after it, and the cursor tells the
          // checker where to begin reading them.
          ctx.cursor = node + 1;
          const bool accepted = ctx.nodes[node].checker->check(&ctx, ctx.nodes[node].count);
          // The checker may have moved the cursor while reading its arguments. Without this reset
          // the explainer could start past them and judge the value by other arguments.
          ctx.cursor = node + 1;
          const dt_reason reason = dt_explainers[row](&ctx, ctx.nodes[node].count);
          EXPECT_EQ(reason.code == DT_REASON_NONE, accepted) << table.name << ": " << describe(c) << " node " << node;
          EXPECT_NE(reason.code, DT_REASON_REJECTED) << table.name << ": " << describe(c) << " node " << node;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 500);
}

// The same on generated texts near every form: addresses and their
// mutations, and random texts over the bytes the checkers care about, for
// each row that reads neither the store nor the file system, with its usual
// arguments.
TEST(Reasons, ExplainerAgreesOnGeneratedTexts) {
  using namespace address_corpus;
  // Each entry is one call alone, so after preparation it stands at node 1 and its first argument,
  // if there is one, at node 2.
  const char *const calls[] = {
      "min(10)", "max(10)", "range(1, 65535)", "minlength(3)", "maxlength(3)", "rangelength(2, 5)",
      "integer", "integer(16)", "uinteger", "uinteger(2)", "float", "ufloat", "bool", "string(1, 4)",
      "hexstring(2, 6)", "ip4addr", "ip6addr", "ipaddr", "cidr4", "cidr6", "cidr", "netmask4",
      "netmask6", "ipmask4", "ipmask6", "ipmask", "port", "portrange", "macaddr", "uciname", "wpakey",
      "wepkey", "hostname", "host", "network", "phonedigit", "regex('[0-9a-f]+(:[0-9a-f]+)*')"};
  // The seed is fixed so that a disagreement found in one run can be found again in the next.
  rng r{2024};
  std::vector<std::string> texts;
  // Each round adds seven texts, so 21000 texts are tried against each of the 37 calls. Mutated
  // texts stand beside well-formed ones because the rejections closest to a valid form are where a
  // checker and its explainer are likeliest to part.
  for (int i = 0; i < 3000; ++i) {
    texts.push_back(dotted(r));
    texts.push_back(mutated(r, dotted(r), ALPHABET));
    texts.push_back(ip6_text(r));
    texts.push_back(mutated(r, ip6_text(r), ALPHABET));
    texts.push_back(ether_text(r));
    texts.push_back(random_text(r, "0123456789abcdefx.:/-+ !_\t", 12));
    // Prefix numbers below 40 fall on both sides of the IPv4 limit of 32, so cidr4 meets prefixes
    // it takes and prefixes it must refuse.
    texts.push_back(dotted(r) + "/" + std::to_string(r.below(40)));
  }
  int wrong = 0;
  for (const char *call : calls) {
    explained_program p;
    ASSERT_TRUE(dt_prepare(&p.program, call, &p.notes)) << call;
    dt_context &ctx = p.program.ctx;
    const dt_node &node = ctx.nodes[1];
    const dt_explainer explain = dt_explainers[node.checker - dt_checkers];
    for (const std::string &text : texts) {
      if (text.empty()) continue;
      ctx.value = text.c_str();
      ctx.cursor = 2;
      const bool accepted = node.checker->check(&ctx, node.count);
      // The explainer has to begin at the same argument as the checker did, wherever the checker
      // left the cursor.
      ctx.cursor = 2;
      const dt_reason reason = explain(&ctx, node.count);
      // The pair agrees when "no reason" and "accepted" are both true or both false. A checker
      // that rejects while its explainer returns DT_REASON_NONE gives true against false and is
      // counted as wrong, and so is any fallback to DT_REASON_REJECTED.
      if ((reason.code == DT_REASON_NONE) == accepted && reason.code != DT_REASON_REJECTED) continue;
      // Only the first ten disagreements are printed, so that one broken row does not flood the
      // output, but all of them are counted for the final check.
      if (++wrong <= 10) ADD_FAILURE() << call << " on " << shown(text) << ": " << reason_name(reason.code);
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Turns a text into the form it has in the manual page's source, so it can be searched for there
// unchanged. It works on one input character at a time, so the backslashes it adds are not escaped
// again: '-' in quotes becomes \(aq\-\(aq.
std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '-') out += "\\-";
    else if (c == '\'') out += "\\(aq";
    else if (c == '\\') out += "\\e";
    else out += c;
  }
  return out;
}

// The manual page's REASONS section names every code with its phrase, in
// the table's order.
TEST(Reasons, TheManualPageListsEveryReason) {
  FILE *page = fopen(DTCHECK_MANUAL_PAGE, "r");
  ASSERT_NE(page, nullptr) << DTCHECK_MANUAL_PAGE;
  std::string text;
  char block[4096];
  for (size_t got; (got = fread(block, 1, sizeof block, page)) > 0;) text.append(block, got);
  fclose(page);
  // The newline in front ties the match to a heading at the start of a line.
  const size_t start = text.find("\n.SH REASONS\n");
  ASSERT_NE(start, std::string::npos);
  // Searching from one past the start keeps the REASONS heading from being found as its own end.
  const size_t end = text.find("\n.SH ", start + 1);
  // The extra one keeps the newline that comes before the next heading. Each entry searched for
  // ends in a newline, so without it the last entry of the section could not match.
  const std::string section = text.substr(start, end - start + 1);
  size_t at = 0;
  for (const dt_reason_phrase &row : dt_reason_phrases) {
    if (row.code == DT_REASON_NONE) continue;
    const std::string entry = ".B " + roff(row.name) + "\n" + roff(row.phrase) + "\n";
    // The search resumes where the previous entry was found, which is what enforces the order: an
    // entry placed too early in the page counts as missing.
    const size_t found = section.find(entry, at);
    EXPECT_NE(found, std::string::npos) << row.name;
    // After a miss the position stays where it was, so one absent entry is reported alone and the
    // ones after it can still be found.
    if (found != std::string::npos) at = found;
  }
}

size_t count_of(const std::string &text, const char *needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// Every rejected node has its reason, a leaf one of its own: in the steps,
// and as a "reason" object beside every "rejected" verdict of the JSON.
TEST(Reasons, EveryRejectedNodeOfTheCaseTableHasOne) {
  std::vector<std::span<const case_table>> all(std::begin(checker_tables), std::end(checker_tables));
  all.push_back(engine_tables);
  size_t rejected_leaves = 0;
  for (const std::span<const case_table> tables : all) {
    for (const case_table &table : tables) {
      for (const check_case &c : table.cases) {
        explained_program p;
        if (!dt_prepare(&p.program, c.code, &p.notes)) continue;
        trace t;
        trace_run(&p.program, c.value, &t);
        // The trace is run on the null pointer itself, but a string_view must not be built from
        // one, so the JSON writer is given an empty text instead.
        const std::string_view value = c.value == nullptr ? "" : c.value;
        for (size_t i = 0; i < t.used; ++i) {
          const trace_step &step = t.steps[i];
          if (step.accepted) {
            // The rule holds in both directions: an accepted step must not carry a reason left
            // over from something tried before it was accepted.
            EXPECT_EQ(step.reason.code, DT_REASON_NONE) << describe(c) << " step " << i;
            continue;
          }
          EXPECT_NE(step.reason.code, DT_REASON_NONE) << table.name << ": " << describe(c) << " step " << i;
          const dt_node &node = p.program.ctx.nodes[step.node];
          // A rejected combinator only has to carry some reason. The stricter demand below, that
          // the reason be more than plain "rejected", is for literals and for calls that check the
          // value themselves.
          if (node.kind == NODE_CALL && dt_combinator_of(node.checker) != DT_CHECKS_VALUE) continue;
          EXPECT_NE(step.reason.code, DT_REASON_REJECTED) << table.name << ": " << describe(c) << " step " << i;
          ++rejected_leaves;
        }
        char *text = nullptr;
        size_t size = 0;
        FILE *out = open_memstream(&text, &size);
        explain_json_trace(out, p, t, value);
        // The buffer and its size are dependable only once the stream is flushed or closed, so the
        // close comes before the text is read. The buffer then belongs to the caller, who frees it
        // after copying.
        fclose(out);
        const std::string json(text, size);
        free(text);
        // Equal counts stand in for a full parse of the JSON: one reason object for each rejected
        // verdict. The whole JSON is printed on failure, since the counts do not tell which node
        // lacks its reason.
        EXPECT_EQ(count_of(json, "\"verdict\":\"rejected\""), count_of(json, "\"reason\":{\"code\":"))
            << describe(c) << "\n" << json;
        // The checks since trace_run are all EXPECT, which never leave the function, so this
        // release is reached for each trace that was made.
        trace_free(&t);
      }
    }
  }
  // Keeps the test from passing on tables that hardly reject anything, or when most expressions
  // were skipped as malformed.
  EXPECT_GT(rejected_leaves, 300u);
}

}  // namespace
