// The schema language past one rule a line: flags, conditions, messages,
// comments, fragments, and what a run tells of its rules (unused, given
// twice), each against small stores made for its case.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <thread>
#include <string_view>
#include <utility>
#include <vector>

#include <dtcheck-schema.h>

#include "cli/schema_report.h"
#include "tests/fixture_tree.h"

using namespace std::literals;

namespace {

// Collects what a report writes to a FILE so that a test can compare it as a string. The object
// owns both the stream and the buffer that open_memstream allocates for it.
class memory_stream {
 public:
  memory_stream() : file_(open_memstream(&data_, &size_)) {}
  ~memory_stream() {
    // The stream is closed before the buffer is freed, since fclose still writes buffered output
    // into it and sets data_ and size_ a last time.
    if (file_ != nullptr) fclose(file_);
    free(data_);
  }
  FILE *file() { return file_; }
  std::string text() {
    // open_memstream brings data_ and size_ up to date at a flush or a close, so without this
    // flush the string could lack the latest output. The stream stays open and may be written on
    // and read again.
    fflush(file_);
    // Built from pointer and length, so a zero byte in the output does not cut the string short.
    return std::string(data_, size_);
  }

 private:
  // data_ and size_ must stay declared before file_: members are initialized in this order, and
  // open_memstream in file_'s initializer is handed their addresses. Declared after it, their own
  // initializers would run later and wipe what the stream had stored.
  char *data_ = nullptr;
  size_t size_ = 0;
  FILE *file_;
};

// Every place `from` stands in `text` written as `to`.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
  // The search goes on behind the text just put in, so a `to` that contains `from` ends too: "a"
  // to "aa" turns "aba" into "aabaa". An empty `from` is found at every place and would loop for
  // ever, hence the test for it.
  for (size_t at = text.find(from); !from.empty() && at != text.npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A dts_message copied into strings, so that a test can look at it after the load has returned. An
// absent subject, suggestion or rule becomes an empty string, and the tables write "" for it.
struct told_message {
  int status, line, column;
  std::string text, subject, suggestion, rule, token;
};

// Callback for the loaders; `data` must point to a vector of told_message, to which each message
// is appended in the order told.
void keep_message(void *data, const dts_message *m) {
  told_message t{m->status, m->line, m->column, m->text, "", "", "", ""};
  // The subject and the rule come as pointer and length and are copied by that length, while the
  // suggestion is read as a C string.
  if (m->subject != nullptr) t.subject.assign(m->subject, m->subject_length);
  if (m->suggestion != nullptr) t.suggestion = m->suggestion;
  if (m->rule != nullptr) t.rule.assign(m->rule, m->rule_length);
  // The token is cut out of the rule at the column, which counts from 0: in "n.l.ipaddr ip4adr"
  // column 11 and length 6 give "ip4adr". Without a rule, with a negative column or with length 0
  // it stays empty.
  if (m->rule != nullptr && m->column >= 0 && m->token_length > 0) t.token.assign(m->rule + m->column, m->token_length);
  static_cast<std::vector<told_message> *>(data)->push_back(t);
}

// Loads `text` as a schema file named "s", the name that later stands in reports as "s:1:". With
// `told` given, the messages go there and faults are the caller's to judge; without it any message
// fails the test. The result is null when the load fails, else the caller releases it with
// dts_free.
dts_schema *load(std::string_view text, std::vector<told_message> *told = nullptr) {
  std::vector<told_message> own;
  dts_schema *s = nullptr;
  dts_load_buffer("s", text.data(), text.size(), &s, keep_message, told != nullptr ? told : &own);
  if (told == nullptr) {
    // own[0] is read when the expectation fails, and then the vector has at least one entry.
    EXPECT_TRUE(own.empty()) << own[0].line << ": " << own[0].text;
  }
  return s;
}

// The report of a run over the trees tree/c0, tree/c1, ... (written "cN"),
// its rules' violations after the directories', as the text printer has it.
struct run_outcome {
  // Compared byte for byte with the expected text, so the order of its lines is part of each test.
  std::string report;
  size_t errors = 0, warnings = 0;
};

// Checks c0 up to c(trees-1) in one run, then finishes it, so that rules are told unused by what
// all the trees together hold. A null schema gives an empty outcome, as the caller has its own
// expectation on the load.
run_outcome run_over(const fixture_tree &tree, const dts_schema *s, size_t trees, unsigned flags = 0) {
  run_outcome out;
  if (s == nullptr) return out;
  memory_stream text;
  // One style serves the checks and the finish, so its error and warning counts cover both the
  // violations of the trees and those of the rules.
  report_style style{text.file(), output_format::text};
  dts_run *run = nullptr;
  EXPECT_EQ(dts_run_start(s, &run), DTS_OK);
  for (size_t i = 0; i < trees; ++i) {
    const std::string dir = tree.path("c" + std::to_string(i));
    dts_message failure{};
    EXPECT_EQ(dts_run_check(run, dir.c_str(), nullptr, 0, flags, report_violation, &style, nullptr, &failure),
              DTS_OK);
  }
  size_t told = 0;
  // Finish is passed the strict flag alone, whatever else the checks were given, because it
  // refuses flags it does not know, as UnusedAndDuplicateRules shows with 4.
  EXPECT_EQ(dts_run_finish(run, flags & DTS_STRICT, report_violation, &style, &told), DTS_OK);
  dts_run_free(run);
  out.report = text.text();
  for (size_t i = 0; i < trees; ++i)
    out.report = replaced(out.report, tree.path("c" + std::to_string(i)), "c" + std::to_string(i));
  // Read after the finish, because unused and repeated rules are counted there too.
  out.errors = style.errors;
  out.warnings = style.warnings;
  return out;
}

// One row of the tables below: small stores, the rules to check them by, and the whole report
// expected. An empty report means that nothing at all may be told.
struct store_case {
  const char *name;
  // The outer index is the tree's number and each pair is a file's name and its text, so two inner
  // lists make c0 and c1 of the same run.
  std::vector<std::vector<std::pair<const char *, const char *>>> trees;  // the files of c0, c1, ...
  const char *rules;
  unsigned flags;
  // Lines about stores begin with "cN/", those about rules with "s:", and the latter come last
  // because the finish tells them.
  const char *report;
};

// Runs each row from its files to its report. The failed assertion on a schema that does not load
// leaves this function, so the rows after it are not run; a report that differs lets the next row
// go on.
void run_cases(const store_case *cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const store_case &c = cases[i];
    SCOPED_TRACE(c.name);
    // A new tree for each row, so that files of an earlier row cannot make a rule look used or a
    // package present.
    fixture_tree tree;
    for (size_t t = 0; t < c.trees.size(); ++t) {
      const std::string dir = "c" + std::to_string(t);
      // Made even for a tree with no files, so that the run has a directory to check.
      tree.dir(dir);
      for (const auto &[name, text] : c.trees[t]) tree.write(dir + "/" + name, text);
    }
    dts_schema *s = load(c.rules);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(run_over(tree, s, c.trees.size(), c.flags).report, c.report);
    dts_free(s);
  }
}

constexpr const char *NETWORK =
    "config interface 'lan'\n\toption proto 'static'\n\toption ipaddr '10.0.0.1'\n"
    "config interface 'wan'\n\toption proto 'dhcp'\n"
    "config interface 'lan6'\n\toption proto 'static'\n";

// A rule's fault is told with the words, the column, the token and the
// suggestion the tool gives an expression on its command line, and every
// bad rule of the schema in one read.
TEST(SchemaLanguage, RuleFaultsTellTokenColumnAndSuggestion) {
  struct fault_case {
    const char *rule;
    const char *text;
    // Counted in bytes from 0 at the start of the rule: in "n.l.proto string x" the path takes 0
    // to 8, 'string' starts at 10 and 'x' stands at 17.
    int column;
    const char *token, *subject, *suggestion;
  };
  // Where a word lacks what should follow it, the subject names that word and the token may be
  // empty: "message a" puts the column on the 'a' at 21 but has 'message' as its subject. A
  // parenthesis never closed takes the rest of the rule as its token, from the name before it.
  const fault_case cases[] = {
      {"n.l.ipaddr ip4adr", "unrecognized function 'ip4adr'; did you mean 'ip4addr'?", 11, "ip4adr", "", "ip4addr"},
      {"n.l.dns requried list(ipaddr)", "'requried' is no flag; did you mean 'required'?", 8, "requried", "",
       "required"},
      {"n.l.proto REQUIRED string", "'REQUIRED' is no flag; did you mean 'required'?", 10, "REQUIRED", "",
       "required"},
      {"n.l.proto Warning string", "'Warning' is no flag; did you mean 'warning'?", 10, "Warning", "", "warning"},
      {"n.l.proto or('static', 'dhcp'", "this element's '(' is never closed:", 10, "or('static', 'dhcp'",
       "or('static', 'dhcp'", ""},
      {"n.l.proto string, or('a'", "this element's '(' is never closed:", 18, "or('a'", "or('a'", ""},
      {"n.l.proto string x", "after the name 'string', expected '(' or the element's end, found 'x'", 17, "x", "",
       ""},
      {"n.l.k required when", "expected an option after", 15, "when", "when", ""},
      {"n.l.k required when !x 'y'", "an option that is not there has no value to check:", 23, "'y'", "'y'", ""},
      {"n.l.k string when p-q", "bad option name", 18, "p-q", "p-q", ""},
      {"n.l.k string when x ip4adr", "unrecognized function 'ip4adr'; did you mean 'ip4addr'?", 20, "ip4adr", "",
       "ip4addr"},
      {"n.l.k string message", "expected a quoted text after", 13, "message", "message", ""},
      {"n.l.k string message 'a' 'b'", "expected the line's end after the message, found", 25, "'b'", "'b'", ""},
      {"n.l.k string message a", "expected a quoted text after", 21, "", "message", ""},  // the subject stands elsewhere
      {"n.l.k when x", "expected an expression after", 6, "", "n.l.k", ""},
      {"n.l warning", "expected PACKAGE.SECTION.OPTION, not", 0, "n.l", "n.l", ""},
      {"n.l required when x", "expected PACKAGE.SECTION.OPTION, not", 0, "n.l", "n.l", ""},
      {"n.l.proto required required string", "the flag 'required' is given twice", 19, "required", "", ""},
      {"n.l.proto warning warning", "the flag 'warning' is given twice", 18, "warning", "", ""},
      {"n.l.proto string#x", "after the name 'string', expected '(' or the element's end, found '#x'", 16, "#x", "",
       ""},
  };
  std::string text;
  // A valid rule follows every faulty one, so the reader has to pick up again after each fault.
  // The repeated valid rule gives no message here, since repeats are told by a run and not by a
  // load.
  for (const fault_case &c : cases) text += std::string(c.rule) + "\nn.ok.x string\n";
  std::vector<told_message> told;
  // A single bad rule is enough to refuse the schema, however many valid ones stand beside it.
  EXPECT_EQ(load(text, &told), nullptr);
  // Stops here when the counts differ, because the loop pairs message i with case i and would read
  // past the table or compare the wrong rows.
  ASSERT_EQ(told.size(), std::size(cases));
  for (size_t i = 0; i < told.size(); ++i) {
    const fault_case &c = cases[i];
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(told[i].status, DTS_ERR_RULES);
    EXPECT_EQ(told[i].line, static_cast<int>(2 * i + 1));
    EXPECT_EQ(told[i].text, c.text);
    EXPECT_EQ(told[i].column, c.column);
    EXPECT_EQ(told[i].token, c.token);
    EXPECT_EQ(told[i].subject, c.subject);
    EXPECT_EQ(told[i].suggestion, c.suggestion);
    EXPECT_EQ(told[i].rule, c.rule);
  }
}

// The tool shows a rule's fault with its column and a caret under the
// rule's line, and with --json as one object.
TEST(SchemaLanguage, RuleFaultShownWithACaret) {
  memory_stream text, json;
  dts_schema *s = nullptr;
  // The hex escape ends at the quote, which is no hex digit, so the literal holds the single
  // control byte 0x1b between its quotes.
  const std::string rules = "n.l.v or('\x1b', ip4adr)\n";
  // Captures nothing, so that it converts to the plain function pointer the loader takes; both
  // streams travel through the data pointer instead. One load thus yields both forms of the same
  // message.
  const auto show = [](void *data, const dts_message *message) {
    auto *streams = static_cast<std::pair<memory_stream *, memory_stream *> *>(data);
    report_rule_fault(streams->first->file(), *message);
    report_message_json(streams->second->file(), *message);
  };
  std::pair<memory_stream *, memory_stream *> streams{&text, &json};
  // The bad name starts at byte 14 of the rule counted from 0, and both forms show 15, counted
  // from 1. In the text form the caret has 19 spaces before it: 2 of indent, 14 bytes of rule, and
  // 3 more because the one byte is shown as the four characters of its escape.
  EXPECT_EQ(dts_load_buffer("s", rules.data(), rules.size(), &s, show, &streams), DTS_ERR_RULES);
  // The caret under the shown form, whose escape is wider than its byte.
  EXPECT_EQ(text.text(),
            "s:1:15: unrecognized function 'ip4adr'; did you mean 'ip4addr'?\n"
            "  n.l.v or('\\x1b', ip4adr)\n"
            "                   ^\n");
  // JSON has its own escape for the control byte, and the column still counts the rule's bytes,
  // not the characters shown.
  EXPECT_EQ(json.text(),
            "{\"kind\":\"bad-rule\",\"severity\":\"error\",\"file\":\"s\",\"line\":1,\"column\":15,"
            "\"error\":\"unrecognized function 'ip4adr'; did you mean 'ip4addr'?\",\"token\":\"ip4adr\","
            "\"suggestion\":\"ip4addr\",\"rule\":\"n.l.v or('\\u001b', ip4adr)\"}\n");
}

// A "#" that starts a word outside quotes and parentheses starts a
// comment: no valid expression holds one there. In quotes, in a regular
// expression or inside a word it is the expression's own.
TEST(SchemaLanguage, CommentsAfterWhiteSpaceOnly) {
  struct comment_case {
    // With `rejects` null the row tests the reading alone; otherwise `accepts` must satisfy the
    // expression and `rejects` must fail it.
    const char *rule, *expression, *accepts, *rejects;
  };
  // The rows at index 5 and 6 are looked up by number below for their condition and message, so
  // new rows belong at the end.
  const comment_case cases[] = {
      {"n.l.a string  # any text", "string", "x", nullptr},
      {"n.l.b 'a#b'", "'a#b'", "a#b", "a"},
      {"n.l.c 'a #b'  #  the whole literal", "'a #b'", "a #b", "a"},
      {"n.l.d or('#', 'x') # one of two", "or('#', 'x')", "#", "y"},
      {"n.l.e regex('^#[0-9]+$')\t# a number after #", "regex('^#[0-9]+$')", "#12", "12"},
      {"n.l.f required string when proto 'a#b' # a condition", "string", "x", nullptr},
      {"n.l.g string message 'see #4' # after the message", "string", "x", nullptr},
  };
  std::string text;
  for (const comment_case &c : cases) text += std::string(c.rule) + "\n";
  dts_schema *s = load(text);
  ASSERT_NE(s, nullptr);
  // A comment taken for a rule, or a rule lost to a comment, would change the count and shift each
  // index after it.
  ASSERT_EQ(dts_rule_count(s), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].rule);
    dts_rule rule{};
    ASSERT_EQ(dts_rule_at(s, i, &rule), DTS_OK);
    EXPECT_STREQ(rule.expression, cases[i].expression);
  }
  dts_rule f{}, g{};
  dts_rule_at(s, 5, &f);
  dts_rule_at(s, 6, &g);
  // The "#" inside the quoted condition stays, while the one after white space behind it is cut
  // off together with its text.
  EXPECT_STREQ(f.when_expression, "'a#b'");
  EXPECT_STREQ(g.message, "see #4");
  dts_free(s);
  // The values each expression takes and refuses, through a check.
  fixture_tree tree;
  tree.dir("c0");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const comment_case &c = cases[i];
    if (c.rejects == nullptr) continue;
    SCOPED_TRACE(c.rule);
    tree.write("c0/n", "config l 'l'\n\toption x '" + std::string(c.accepts) + "'\n\toption y '" +
                           std::string(c.rejects) + "'\n");
    const std::string expression = c.expression;
    // The same expression stands once with a comment behind it and once at the line's end, so the
    // comment must leave its meaning as it was.
    dts_schema *pair = load("n.l.x " + expression + " # taken\nn.l.y " + expression + "\n");
    // The report's line up to its reason, which the library words.
    const std::string report = run_over(tree, pair, 1).report;
    const std::string start = "c0/n:3: n.l.y: '" + std::string(c.rejects) + "' is not " + expression + ": ";
    // substr shortens itself to what is there, so an empty report fails the comparison and does
    // not throw.
    EXPECT_EQ(report.substr(0, start.size()), start);
    // One newline means one violation: x passed, and neither rule was told as unused.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    dts_free(pair);
  }
}

// Every new piece of a rule is in its record, and the record formats to a
// line that reads back the same.
TEST(SchemaLanguage, RulesReadBackWithTheirFlagsConditionAndMessage) {
  struct rule_case {
    const char *line;
    int required, severity, when_absent;
    // A null `formatted` means that the line comes back exactly as written. The other null fields
    // mean that the record has to hold a null pointer there, not an empty string.
    const char *expression, *when_option, *when_expression, *message, *formatted;
  };
  // Formatting settles on one spelling: runs of spaces become one, and "warning required" comes
  // back as "required warning". A quote inside a message does not close it when more text follows
  // at once, so 'd'"e named' reads as d'"e named. A condition with "!" sets when_absent and has no
  // expression of its own.
  const rule_case cases[] = {
      {"w.@i.key required when encryption or('psk2', 'sae', 'psk-mixed')", 1, DTS_ERROR, 0, nullptr, "encryption",
       "or('psk2', 'sae', 'psk-mixed')", nullptr, nullptr},
      {"n.@i.ipaddr  required  ip4addr  when  proto  'static'", 1, DTS_ERROR, 0, "ip4addr", "proto", "'static'",
       nullptr, "n.@i.ipaddr required ip4addr when proto 'static'"},
      {"n.@i.ip6 warning ip6addr when !ip6assign", 0, DTS_WARNING, 1, "ip6addr", "ip6assign", nullptr, nullptr,
       nullptr},
      {"n.@i.dns list(ip4addr) when proto", 0, DTS_ERROR, 0, "list(ip4addr)", "proto", nullptr, nullptr, nullptr},
      {"w.@i.encryption warning required not('wep') message 'use psk2 or sae: wep is broken'", 1, DTS_WARNING, 0,
       "not('wep')", nullptr, nullptr, "use psk2 or sae: wep is broken",
       "w.@i.encryption required warning not('wep') message 'use psk2 or sae: wep is broken'"},
      {"w.@i.ssid string message \"it's shown\"", 0, DTS_ERROR, 0, "string", nullptr, nullptr, "it's shown", nullptr},
      {"w.radio0 required warning message 'the radio'", 1, DTS_WARNING, 0, nullptr, nullptr, nullptr, "the radio",
       nullptr},
      // A message holding both quotes is written back in the quote it came in.
      {"w.@i.ssid string message 'd'\"e named'", 0, DTS_ERROR, 0, "string", nullptr, nullptr, "d'\"e named", nullptr},
      {"w.@i.ssid string message \"x\"'y z\"", 0, DTS_ERROR, 0, "string", nullptr, nullptr, "x\"'y z", nullptr},
  };
  for (const rule_case &c : cases) {
    SCOPED_TRACE(c.line);
    dts_schema *s = load(c.line);
    ASSERT_NE(s, nullptr);
    dts_rule rule{};
    ASSERT_EQ(dts_rule_at(s, 0, &rule), DTS_OK);
    EXPECT_EQ(rule.required, c.required);
    EXPECT_EQ(rule.severity, c.severity);
    EXPECT_EQ(rule.when_absent, c.when_absent);
    EXPECT_STREQ(rule.file, "s");
    // Tells null apart from text. `got` is streamed when the first expectation fails, at which
    // point it is not null.
    const auto same = [](const char *got, const char *want) {
      if (want == nullptr) {
        EXPECT_EQ(got, nullptr) << got;
      } else {
        EXPECT_STREQ(got, want);
      }
    };
    same(rule.expression, c.expression);
    same(rule.when_option, c.when_option);
    same(rule.when_expression, c.when_expression);
    same(rule.message, c.message);
    // The table's lines are all under 100 characters, so nothing is cut; a much longer row would
    // need more room here.
    char line[256];
    dts_format_rule(&rule, line, sizeof line);
    EXPECT_STREQ(line, c.formatted != nullptr ? c.formatted : c.line);
    dts_free(s);
  }
}

const store_case condition_cases[] = {
    {"required when a sibling has a value of a datatype: the static interfaces only",
     {{{"network", NETWORK}}},
     "network.@interface.ipaddr required ip4addr when proto 'static'\n", 0,
     "c0/network:6: network.lan6.ipaddr: required option missing (when proto 'static')\n"},
    {"a key required when the encryption asks for one",
     {{{"wireless", "config wifi-iface 'a'\n\toption encryption 'psk2'\n"
                    "config wifi-iface 'b'\n\toption encryption 'none'\n"
                    "config wifi-iface 'c'\n\toption encryption 'sae'\n\toption key 'longenough'\n"
                    "config wifi-iface 'd'\n"}}},
     "wireless.@wifi-iface.key required when encryption or('psk2', 'sae', 'psk-mixed')\n"
     "wireless.@wifi-iface.encryption string\n", 0,
     "c0/wireless:1: wireless.a.key: required option missing (when encryption or('psk2', 'sae', 'psk-mixed'))\n"},
    {"a value checked only when the condition holds",
     {{{"network", NETWORK}}},
     "network.@interface.ipaddr ip6addr when proto 'dhcp'\nnetwork.@interface.ipaddr ip4addr when proto 'static'\n"
     "network.@interface.proto string\n", 0,
     "s:1: warning: network.@interface.ipaddr: unused rule: its condition held in no section that has option "
     "'ipaddr': when proto 'dhcp'\n"},
    {"present and absent",
     {{{"network", "config interface 'a'\n\toption ip6assign '60'\n\toption mtu 'x'\n"
                   "config interface 'b'\n\toption mtu 'y'\n"}}},
     "network.@interface.mtu integer when ip6assign\nnetwork.@interface.ip6addr required when !ip6assign\n"
     "network.@interface.ip6assign integer\n", 0,
     "c0/network:3: network.a.mtu: 'x' is not integer: begins with 'x', not a digit or '-' (when ip6assign)\n"
     "c0/network:4: network.b.ip6addr: required option missing (when !ip6assign)\n"},
    {"a list sibling: any of its items",
     {{{"network", "config interface 'a'\n\tlist dns '1.1.1.1'\n\tlist dns 'fe80::1'\n"
                   "config interface 'b'\n\tlist dns '1.1.1.1'\n"}}},
     "network.@interface.ip6addr required when dns ip6addr\nnetwork.@interface.dns list(ipaddr)\n", 0,
     "c0/network:1: network.a.ip6addr: required option missing (when dns ip6addr)\n"},
    {"a condition on an option that is not there never holds; a named section's rule",
     {{{"network", NETWORK}}},
     "network.wan.gateway required when ipaddr\nnetwork.lan.gateway required ip4addr when ipaddr\n"
     "network.@interface.proto string\nnetwork.@interface.ipaddr string\n", 0,
     "c0/network:1: network.lan.gateway: required option missing (when ipaddr)\n"
     "s:1: warning: network.wan.gateway: unused rule: section 'wan' of network has no option 'gateway'\n"},
    {"a warning with a condition and a message, in the order of lines",
     {{{"network", NETWORK}}},
     "network.@interface.proto warning 'dhcp' when !ipaddr message 'use dhcp where no address is set'\n"
     "network.@interface.ipaddr string\n", 0,
     "c0/network:7: warning: network.lan6.proto: 'static' is not 'dhcp': differs at byte 1 (when !ipaddr): "
     "use dhcp where no address is set\n"},
};

TEST(SchemaLanguage, Conditions) { run_cases(condition_cases, std::size(condition_cases)); }

// A rule's own message comes after the library's reason and does not replace it. An ssid set to ''
// is there, so it fails by its value and is not told missing. A missing option is placed at its
// section's header line, but a missing section has no line to point at, hence "c0/system:" alone.
const store_case severity_cases[] = {
    {"a warning's value and its own message after the reason; an error beside it",
     {{{"wireless", "config wifi-iface 'a'\n\toption encryption 'wep'\n\toption ssid ''\n"}}},
     "wireless.@wifi-iface.encryption warning and(string, not(or('wep', 'wep-open'))) message 'use psk2 or sae: wep is broken'\n"
     "wireless.@wifi-iface.ssid required and(string, minlength(1)) message 'every network is named'\n", 0,
     "c0/wireless:2: warning: wireless.a.encryption: 'wep' is not and(string, not(or('wep', 'wep-open'))): "
     "its argument matched: use psk2 or sae: wep is broken\n"
     "c0/wireless:3: wireless.a.ssid: '' is not and(string, minlength(1)): empty: every network is named\n"},
    {"a missing option and a missing section as warnings",
     {{{"system", "config system\n\toption hostname 'r'\n"}}},
     "system.@system.zonename warning required string message 'set a time zone'\nsystem.ntp required warning\n"
     "system.@system.hostname string\n", 0,
     "c0/system:1: warning: system.@system[0].zonename: required option missing: set a time zone\n"
     "c0/system: warning: system.ntp: required section missing\n"},
};

TEST(SchemaLanguage, SeveritiesAndMessages) {
  run_cases(severity_cases, std::size(severity_cases));
  // Counted apart: a check of only warnings found no error.
  fixture_tree tree;
  // The one section lacks both options, and the two rules differ in severity alone, so each count
  // has to be exactly 1.
  tree.dir("c0");
  tree.write("c0/system", "config system\n");
  dts_schema *s = load("system.@system.zonename warning required string\nsystem.@system.hostname required string\n");
  const run_outcome both = run_over(tree, s, 1);
  EXPECT_EQ(both.errors, 1u);
  EXPECT_EQ(both.warnings, 1u);
  dts_free(s);
}

// A swap of two neighbouring letters counts as one edit: 'dsn' reaches 'dns' in one, 'gatewya2'
// reaches 'gateway' in two. Short names allow one edit, so 'mtuu' is matched to 'mtu' but 'mttu2',
// two away, is not. A name the section already has is not suggested: in the last row 'a' holds
// hostname, so 'hostnme' is matched to 'hostnames' there, though hostname is nearer.
const store_case typo_cases[] = {
    {"an option near one the section lacks: a warning with the name",
     {{{"network", "config interface 'lan'\n\toption proto 'static'\n\toption ipadr '10.0.0.1'\n"
                   "\toption netmsk '255.0.0.0'\n\toption dsn '1.1.1.1'\n"}}},
     "network.@interface.proto string\nnetwork.@interface.ipaddr ip4addr\nnetwork.lan.netmask netmask4\n"
     "network.@interface.dns ip4addr\n", 0,
     "c0/network:3: warning: network.lan.ipadr: option not in the schema; did you mean 'ipaddr'?\n"
     "c0/network:4: warning: network.lan.netmsk: option not in the schema; did you mean 'netmask'?\n"
     "c0/network:5: warning: network.lan.dsn: option not in the schema; did you mean 'dns'?\n"
     // The rules the typos leave unused point back at them.
     "s:2: warning: network.@interface.ipaddr: unused rule: no section of type 'interface' in network has option "
     "'ipaddr'; did you mean 'ipadr'?\n"
     "s:3: warning: network.lan.netmask: unused rule: section 'lan' of network has no option 'netmask'; did you "
     "mean 'netmsk'?\n"
     "s:4: warning: network.@interface.dns: unused rule: no section of type 'interface' in network has option "
     "'dns'; did you mean 'dsn'?\n"},
    {"none when the section has the near option, when too far, or too short",
     {{{"network", "config interface 'lan'\n\toption ipaddr '10.0.0.1'\n\toption ipaddrx 'x'\n"
                   "\toption ip 'x'\n\toption devicenames 'x'\n\toption mt 'x'\n"
                   "config interface 'wan'\n\toption id 'x'\n\toption devices 'x'\n\toption mtu '1'\n"}}},
     "network.@interface.ipaddr ip4addr\nnetwork.@interface.id string\nnetwork.@interface.devices string\n"
     "network.@interface.mtu integer\n", 0,
     ""},
    {"two edits from a long name; one from a short one",
     {{{"network", "config interface 'lan'\n\toption gatewya2 'x'\n\toption mtuu 'x'\n\toption mttu2 'x'\n"}}},
     "network.@interface.gateway ip4addr\nnetwork.@interface.mtu integer\n", 0,
     "c0/network:2: warning: network.lan.gatewya2: option not in the schema; did you mean 'gateway'?\n"
     "c0/network:3: warning: network.lan.mtuu: option not in the schema; did you mean 'mtu'?\n"
     "s:1: warning: network.@interface.gateway: unused rule: no section of type 'interface' in network has option "
     "'gateway'; did you mean 'gatewya2'?\n"
     "s:2: warning: network.@interface.mtu: unused rule: no section of type 'interface' in network has option "
     "'mtu'; did you mean 'mtuu'?\n"},
    {"strict: every unknown option an error, with the name where there is one",
     {{{"network", "config interface 'lan'\n\toption ipadr '10.0.0.1'\n\toption foo 'x'\n"}}},
     "network.@interface.ipaddr ip4addr\n", DTS_STRICT,
     "c0/network:2: network.lan.ipadr: option not in the schema; did you mean 'ipaddr'?\n"
     "c0/network:3: network.lan.foo: option not in the schema\n"
     "s:1: network.@interface.ipaddr: unused rule: no section of type 'interface' in network has option "
     "'ipaddr'; did you mean 'ipadr'?\n"},
    {"the section lacks one of two near names: that one; of sections of a type, each alone",
     {{{"network", "config interface 'a'\n\toption hostname 'h'\n\toption hostnme 'x'\n"
                   "config interface 'b'\n\toption hostnme 'x'\n\toption hostnames 'h'\n"}}},
     "network.@interface.hostname string\nnetwork.@interface.hostnames string\n", 0,
     "c0/network:3: warning: network.a.hostnme: option not in the schema; did you mean 'hostnames'?\n"
     "c0/network:5: warning: network.b.hostnme: option not in the schema; did you mean 'hostname'?\n"},
};

// Without the strict flag an unknown option with no near name is passed over in silence; with it,
// 'foo' is told as an error without a suggestion. A misspelt option can be told twice, once in the
// store and once through the rule it leaves unused.
TEST(SchemaLanguage, LikelyTypos) { run_cases(typo_cases, std::size(typo_cases)); }

// Two required options of the absent 'guest' make one line about the section, not one each, and
// those rules then count as used. The optional mtu rule beside them asked for nothing and is told
// unused. A condition looks at an option of the section, so with no section it cannot hold and its
// required rule is unused too.
const store_case missing_section_cases[] = {
    {"required options of a named section the file lacks: the section, once",
     {{{"network", NETWORK}}},
     "network.guest.proto required string\nnetwork.guest.ipaddr required ip4addr\nnetwork.guest.mtu integer\n"
     "network.@interface.proto string\nnetwork.@interface.ipaddr string\n", 0,
     "c0/network: network.guest: required section missing\n"
     "s:3: warning: network.guest.mtu: unused rule: no section 'guest' in network\n"},
    {"with a section rule too: once, by the section rule",
     {{{"network", NETWORK}}},
     "network.guest.proto required string\nnetwork.guest required\n"
     "network.@interface.proto string\nnetwork.@interface.ipaddr string\n", 0,
     "c0/network: network.guest: required section missing\n"},
    {"a required option with a condition asks for no section",
     {{{"network", NETWORK}}},
     "network.guest.ipaddr required when proto 'static'\n"
     "network.@interface.proto string\nnetwork.@interface.ipaddr string\n", 0,
     "s:1: warning: network.guest.ipaddr: unused rule: no section 'guest' in network\n"},
};

TEST(SchemaLanguage, MissingNamedSection) { run_cases(missing_section_cases, std::size(missing_section_cases)); }

// A rule counts as used if any tree of the run used it: mtu is in c1 alone and is not told, metric
// is in neither and is told once. A missing package file is told for each tree. In the last row
// both different rules for proto apply, so 'x' fails the first even though the later one takes it,
// and the repeated rule adds no second violation.
const store_case unused_cases[] = {
    {"a type misspelt, the @ forgotten, an option never there: each with the nearest name",
     {{{"network", NETWORK}}},
     "network.@interfaces.proto or('static', 'dhcp')\nnetwork.interface.proto string\n"
     "network.@interface.ipadr ip4addr\nnetwork.@interface.proto string\nnetwork.@interface.ipaddr string\n"
     "network.lan.gatway ip4addr\nnetwork.lam.proto string\n", 0,
     "s:1: warning: network.@interfaces.proto: unused rule: no section of type 'interfaces' in network; "
     "did you mean '@interface'?\n"
     "s:2: warning: network.interface.proto: unused rule: no section 'interface' in network; did you mean "
     "'@interface'?\n"
     "s:3: warning: network.@interface.ipadr: unused rule: no section of type 'interface' in network has option "
     "'ipadr'; did you mean 'ipaddr'?\n"
     "s:6: warning: network.lan.gatway: unused rule: section 'lan' of network has no option 'gatway'\n"
     "s:7: warning: network.lam.proto: unused rule: no section 'lam' in network; did you mean 'lan'?\n"},
    {"used in one tree of two: not unused; a package no tree has: missing, not unused",
     {{{"network", "config interface 'lan'\n\toption proto 'static'\n"}},
      {{"network", "config interface 'lan'\n\toption mtu '1500'\n"}}},
     "network.@interface.proto string\nnetwork.@interface.mtu integer\nnetwork.@interface.metric integer\n"
     "dhcp.lan.start integer\n", 0,
     "c0/dhcp: dhcp: package file missing\n"
     "c1/dhcp: dhcp: package file missing\n"
     "s:3: warning: network.@interface.metric: unused rule: no section of type 'interface' in network has option "
     "'metric'\n"},
    {"a required rule told missing is used; a condition that never held is not",
     {{{"network", NETWORK}}},
     "network.@interface.device required string\nnetwork.@interface.ipaddr ip4addr when proto 'ppp'\n"
     "network.@interface.proto string\n", 0,
     "c0/network:1: network.lan.device: required option missing\n"
     "c0/network:4: network.wan.device: required option missing\n"
     "c0/network:6: network.lan6.device: required option missing\n"
     "s:2: warning: network.@interface.ipaddr: unused rule: its condition held in no section that has option "
     "'ipaddr': when proto 'ppp'\n"},
    {"strict: unused rules are errors",
     {{{"network", "config interface 'lan'\n\toption proto 'static'\n"}}},
     "network.@interface.proto string\nnetwork.@device.name string\n", DTS_STRICT,
     "s:2: network.@device.name: unused rule: no section of type 'device' in network\n"},
    {"a rule given again with the same text: applies once, told once",
     {{{"network", "config interface 'lan'\n\toption proto 'x'\n"}}},
     "network.@interface.proto or('static', 'dhcp')\nnetwork.@interface.proto or('static', 'dhcp')  # again\n"
     "network.@interface.proto or('static', 'dhcp', 'x')\nnetwork.lan required\nnetwork.lan required\n", 0,
     "c0/network:2: network.lan.proto: 'x' is not or('static', 'dhcp'): none of the 2 alternatives matched: not "
     "'static'; not 'dhcp'\n"
     "s:2: warning: network.@interface.proto: rule given again: the same rule as s:1\n"
     "s:5: warning: network.lan: rule given again: the same rule as s:4\n"},
};

// After the table come the calls around a run: a lone check, arguments that are refused, and a
// finish stopped by its callback.
TEST(SchemaLanguage, UnusedAndDuplicateRules) {
  run_cases(unused_cases, std::size(unused_cases));
  // dts_check alone is a run of its own that tells neither.
  fixture_tree tree;
  tree.dir("c0");
  tree.write("c0/network", NETWORK);
  dts_schema *s = load("network.@interfaces.proto string\nnetwork.@interfaces.proto string\n");
  // Starts at a value the check cannot leave by chance, so that the 0 below shows the count was
  // written. The schema has a misspelt type and a repeated rule, both of which a full run would
  // tell.
  size_t found = 9;
  EXPECT_EQ(dts_check(s, tree.path("c0").c_str(), nullptr, 0, 0, report_violation, nullptr, &found, nullptr),
            DTS_OK);
  EXPECT_EQ(found, 0u);
  // Bad arguments are refused, not followed.
  dts_run *run = nullptr;
  // A refused start leaves the pointer null, so there is nothing to free after it.
  EXPECT_EQ(dts_run_start(nullptr, &run), DTS_ERR_ARGUMENT);
  EXPECT_EQ(run, nullptr);
  EXPECT_EQ(dts_run_start(s, nullptr), DTS_ERR_ARGUMENT);
  EXPECT_EQ(dts_run_check(nullptr, tree.path("c0").c_str(), nullptr, 0, 0, report_violation, nullptr, &found,
                          nullptr),
            DTS_ERR_ARGUMENT);
  ASSERT_EQ(dts_run_start(s, &run), DTS_OK);
  // A finish refused for its flags or for a null callback does not use up the run: the same run is
  // checked and finished further down.
  EXPECT_EQ(dts_run_finish(run, 4u, report_violation, nullptr, nullptr), DTS_ERR_ARGUMENT);
  EXPECT_EQ(dts_run_finish(run, 0, nullptr, nullptr, nullptr), DTS_ERR_ARGUMENT);
  // Stopped by its callback.
  EXPECT_EQ(dts_run_check(run, tree.path("c0").c_str(), nullptr, 0, 0, report_violation, nullptr, nullptr, nullptr),
            DTS_OK);
  // A callback that returns non-zero ends the telling. The violation it was called with is
  // counted, so found is 1.
  EXPECT_EQ(dts_run_finish(run, 0, [](void *, const dts_violation *) { return 1; }, nullptr, &found), DTS_STOPPED);
  EXPECT_EQ(found, 1u);
  dts_run_free(run);
  // Freeing a null run is allowed, so callers need no test before it.
  dts_run_free(nullptr);
  dts_free(s);
}

// One run shared by threads, each checking its own directories: the rules
// told at its end, with their nearest names, are those of a run on one
// thread.
TEST(SchemaLanguage, ARunSharedByThreads) {
  fixture_tree tree;
  constexpr int trees = 8;
  for (int i = 0; i < trees; ++i) {
    const std::string dir = "c" + std::to_string(i);
    tree.dir(dir);
    // Each tree uses one rule of its own; rule 8 and 9 none.
    tree.write(dir + "/p", "config t\n\toption o" + std::to_string(i) + " 'x'\n");
  }
  std::string rules;
  for (int i = 0; i < trees + 2; ++i) rules += "p.@t.o" + std::to_string(i) + " string\n";
  dts_schema *s = load(rules);
  ASSERT_NE(s, nullptr);
  // The one-thread run sets the text that the rounds below must repeat. It names no directory, so
  // it can be compared without shortening any path.
  const std::string alone = run_over(tree, s, trees).report;
  EXPECT_EQ(alone,
            "s:9: warning: p.@t.o8: unused rule: no section of type 't' in p has option 'o8'; did you mean 'o0'?\n"
            "s:10: warning: p.@t.o9: unused rule: no section of type 't' in p has option 'o9'; did you mean 'o0'?\n");
  // Repeated because threads interleave differently each time. Every round starts a new run, since
  // a run gathers which rules were used and an earlier one would hide a lost update.
  for (int round = 0; round < 20; ++round) {
    dts_run *run = nullptr;
    ASSERT_EQ(dts_run_start(s, &run), DTS_OK);
    std::vector<std::thread> workers;
    // Worker t takes every fourth tree from t on, so worker 1 checks c1 and c5 and no tree is
    // checked twice. t is captured by value because the loop changes it while the threads run;
    // what is captured by reference outlives the join.
    for (int t = 0; t < 4; ++t)
      workers.emplace_back([&, t] {
        for (int i = t; i < trees; i += 4)
          EXPECT_EQ(dts_run_check(run, tree.path("c" + std::to_string(i)).c_str(), nullptr, 0, 0,
                                  [](void *, const dts_violation *) { return 0; }, nullptr, nullptr, nullptr),
                    DTS_OK);
      });
    // All checks must have ended before the finish, which tells the unused rules from what every
    // one of them found.
    for (std::thread &w : workers) w.join();
    memory_stream text;
    report_style style{text.file(), output_format::text};
    EXPECT_EQ(dts_run_finish(run, 0, report_violation, &style, nullptr), DTS_OK);
    dts_run_free(run);
    // Of names as near, the first by bytes, whichever check found it.
    EXPECT_EQ(text.text(), alone);
  }
  dts_free(s);
}

// Fragments: files and directories read as one schema, each rule and each
// message naming its file and line.
TEST(SchemaLanguage, FragmentsFromFilesAndDirectories) {
  fixture_tree tree;
  tree.dir("c0");
  tree.write("c0/network", "config interface 'lan'\n\toption proto 'x'\n\toption mtu '99999'\n");
  tree.dir("d");
  tree.write("d/20-network.schema", "# the interfaces\nnetwork.@interface.mtu range(68, 9000)\n");
  // The last rule has to end with the file; run together with the next file's first line, it would
  // be lost.
  tree.write("d/10-base.schema", "network.@interface.proto or('static', 'dhcp')");  // no newline at its end
  // This hidden file and the .txt file after it hold text that is no valid rule, so the load would
  // fail if either were read.
  tree.write("d/.30-hidden.schema", "network.@interface.proto bogus\n");
  tree.write("d/40-notes.txt", "not a rule\n");
  tree.dir("d/50-dir.schema.d");
  tree.write("extra.schema", "network.@interface.proto or('static', 'dhcp', 'x')\nnetwork.@interface.mtu "
                             "range(68, 9000)\n");
  // Kept in named strings because `paths` holds their c_str pointers, which are used again by the
  // second load.
  const std::string dir = tree.path("d"), extra = tree.path("extra.schema");
  const char *paths[] = {dir.c_str(), extra.c_str()};
  std::vector<told_message> told;
  dts_schema *s = nullptr;
  // told[0] is read when the load fails, and a failed load is expected to have told at least one
  // message.
  ASSERT_EQ(dts_load_paths(paths, 2, &s, keep_message, &told), DTS_OK) << told[0].text;
  ASSERT_EQ(dts_rule_count(s), 4u);
  // Paths are read in the order given, and the files of a directory by name: one rule from each
  // file of d, then two from extra.schema. Line numbers start again in each file.
  const std::pair<std::string, int> places[] = {
      {dir + "/10-base.schema", 1}, {dir + "/20-network.schema", 2}, {extra, 1}, {extra, 2}};
  for (size_t i = 0; i < 4; ++i) {
    dts_rule rule{};
    dts_rule_at(s, i, &rule);
    EXPECT_EQ(rule.file, places[i].first);
    EXPECT_EQ(rule.line, places[i].second);
  }
  // Both rules of a path apply, from either file; the same text again is
  // told once, naming both places.
  memory_stream out;
  // The JSON form is used because it carries the rule's file and line beside each violation.
  report_style style{out.file(), output_format::json};
  dts_run *run = nullptr;
  ASSERT_EQ(dts_run_start(s, &run), DTS_OK);
  EXPECT_EQ(dts_run_check(run, tree.path("c0").c_str(), nullptr, 0, 0, report_violation, &style, nullptr, nullptr),
            DTS_OK);
  EXPECT_EQ(dts_run_finish(run, 0, report_violation, &style, nullptr), DTS_OK);
  dts_run_free(run);
  // The temporary root and then "c0/" are removed, which leaves names such as "d/10-base.schema"
  // to compare with.
  const std::string report = replaced(replaced(out.text(), tree.root() + "/", ""), "c0/", "");
  EXPECT_NE(report.find("\"option\":\"proto\",\"item\":null,\"value\":\"x\",\"expression\":\"or('static', "
                        "'dhcp')\",\"rule_line\":1,\"rule_file\":\"d/10-base.schema\""),
            report.npos)
      << report;
  // The range stands in two files and 99999 breaks it, but the violation names the first place
  // alone; the second appears in the duplicate-rule line.
  EXPECT_NE(report.find("\"value\":\"99999\",\"expression\":\"range(68, 9000)\",\"rule_line\":2,"
                        "\"rule_file\":\"d/20-network.schema\""),
            report.npos)
      << report;
  EXPECT_NE(report.find("{\"kind\":\"duplicate-rule\",\"file\":\"extra.schema\",\"line\":2"), report.npos) << report;
  EXPECT_NE(report.find("\"reason\":\"the same rule as d/20-network.schema:2\""), report.npos) << report;
  size_t lines = 0;
  for (char c : report) lines += c == '\n';
  // Three objects, one a line: proto against the first file's rule, mtu against its range, and the
  // repeated rule. The proto rule of extra.schema takes 'x' and adds none.
  EXPECT_EQ(lines, 3u) << report;
  dts_free(s);

  // A bad rule names its file and its line in it.
  tree.write("d/15-bad.schema", "\nnetwork.@interface.dns list(ip4adr)\n");
  told.clear();
  EXPECT_EQ(dts_load_paths(paths, 2, &s, keep_message, &told), DTS_ERR_RULES);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].line, 2);
  EXPECT_EQ(told[0].suggestion, "ip4addr");
  // An empty directory, a path that is not there, none given.
  tree.dir("empty");
  // Named so that the pointers in the table below stay valid through the loop.
  const std::string empty = tree.path("empty"), missing = tree.path("missing.schema");
  const struct {
    const char *path;
    int status;
    const char *text;
  } failures[] = {{empty.c_str(), DTS_ERR_EMPTY, "no rules"}, {missing.c_str(), DTS_ERR_FILE, "no such file"}};
  for (const auto &f : failures) {
    told.clear();
    // The address of the one pointer serves as an array of length 1.
    EXPECT_EQ(dts_load_paths(&f.path, 1, &s, keep_message, &told), f.status) << f.path;
    // s last received a schema that has been freed, so null here shows that a failed load clears
    // the pointer and leaves nothing to free.
    EXPECT_EQ(s, nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, f.text);
  }
  // No paths at all is a fault of the call, unlike a path without rules, and it is refused here
  // with no callback to tell it to.
  EXPECT_EQ(dts_load_paths(nullptr, 0, &s, nullptr, nullptr), DTS_ERR_ARGUMENT);
}

}  // namespace
