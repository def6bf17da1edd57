// The schema mode's parts: reading rules, and the walk's violations against
// small stores made for each case.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <dtcheck-schema.h>

#include "cli/schema_report.h"
#include "platform/uci/uci.h"
#include "files/whole_file.h"
#include "schema/rules.h"
#include "tests/fixture_tree.h"

using namespace std::literals;

namespace {

// What a writer put into a memory stream.
class memory_stream {
 public:
  memory_stream() : file_(open_memstream(&data_, &size_)) {}
  // The stream is closed before its buffer is freed, since fclose still writes to the buffer;
  // open_memstream leaves the buffer to the caller to free.
  ~memory_stream() {
    if (file_ != nullptr) fclose(file_);
    free(data_);
  }
  FILE *file() { return file_; }
  // data_ and size_ are current only after a flush, and a later write may move the buffer, so the
  // text is handed out as a copy.
  std::string text() {
    fflush(file_);
    return std::string(data_, size_);
  }

 private:
  // data_ and size_ must stand above file_: members are initialized in this order, and
  // open_memstream is given their addresses. Declared after it, their initializers would run once
  // the stream already uses them.
  char *data_ = nullptr;
  size_t size_ = 0;
  FILE *file_;
};

struct read_outcome {
  bool ok;
  std::string errors;
};

// `data` must be an open FILE; the tool's own report_message does the wording, so the tests
// compare what a user would read.
void write_message(void *data, const dts_message *message) {
  report_message(static_cast<FILE *>(data), *message);
}

// The source is named "s", which is why expected messages begin with "s:" and a line number. When
// ok is true the caller must release `out`; after a failure it holds no rules.
read_outcome read_schema(std::string_view text, schema *out) {
  memory_stream errors;
  const bool ok = schema_read_text("s", text.data(), text.size(), out, write_message, errors.file()) == DTS_OK;
  return {ok, errors.text()};
}

// Every place `from` stands in `text` written as `to`.
// Built anew, not replaced in place: a report of 100,000 lines would move
// its tail once a line.
std::string replaced(const std::string &text, const std::string &from, const std::string &to) {
  // `from` must not be empty, or the search would find it at the same place for ever. The scan
  // goes on after each match, so text put in by `to` is not searched again: "aaa" with "aa"
  // written as "b" gives "ba".
  std::string out;
  out.reserve(text.size());
  size_t done = 0;
  for (size_t at = text.find(from); at != text.npos; at = text.find(from, done)) {
    out.append(text, done, at - done).append(to);
    done = at + from.size();
  }
  return out.append(text, done, text.npos);
}

TEST(SchemaRules, GoodLines) {
  schema s;
  const read_outcome read = read_schema(
      "# comment\n"
      "\n"
      "   \t\n"
      "  # indented comment\n"
      "network.@interface.proto  required  or('static', 'dhcp')\n"
      "network.lan.netmask\tnetmask4  \r\n"
      "my-pkg.@a-b.opt_1 list(ip4addr), 'x y'\n"
      "p.s.o required\tstring\n"
      "p.s.o requiredness\n"  // not the flag: an expression (that fails at compile)
      "p.s.o requiredstring\n"  // the same, though "string" would be an expression
      "p.s.required required required\n",
      &s);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.errors,
            "s:9: unrecognized function 'requiredness' (dtcheck --list names them all)\n"
            "s:10: unrecognized function 'requiredstring' (dtcheck --list names them all)\n"
            "s:11: the flag 'required' is given twice\n");

  // The second line ends in blanks and a carriage return, and the last has no newline; both must
  // still give a clean expression. The last rule's option is itself called "required", which must
  // not be taken for the flag.
  const read_outcome good = read_schema(
      "network.@interface.proto  required  or('static', 'dhcp')\n"
      "network.lan.netmask\tnetmask4  \r\n"
      "my-pkg.@a-b.opt_1 list(ip4addr), 'x y'\n"
      "p.s.o required\tstring\n"
      "p.s.required string",
      &s);
  ASSERT_TRUE(good.ok) << good.errors;
  EXPECT_EQ(good.errors, "");
  // What one good line must come to. The section keeps its "@" when the rule is by type, and the
  // expression has neither the flag nor the blanks around it.
  struct expected {
    const char *path, *package, *section, *option;
    bool by_type, required;
    int line;
    const char *expression;
  };
  const expected rows[] = {
      {"network.@interface.proto", "network", "@interface", "proto", true, true, 1, "or('static', 'dhcp')"},
      {"network.lan.netmask", "network", "lan", "netmask", false, false, 2, "netmask4"},
      {"my-pkg.@a-b.opt_1", "my-pkg", "@a-b", "opt_1", true, false, 3, "list(ip4addr), 'x y'"},
      {"p.s.o", "p", "s", "o", false, true, 4, "string"},
      {"p.s.required", "p", "s", "required", false, false, 5, "string"},
  };
  // Stops the test on a different count, since the loop below indexes `rows` by the schema's own
  // count.
  ASSERT_EQ(s.rule_count, static_cast<int32_t>(std::size(rows)));
  for (int32_t i = 0; i < s.rule_count; ++i) {
    const schema_rule &rule = s.rules[i];
    const expected &row = rows[i];
    EXPECT_STREQ(rule.path, row.path);
    EXPECT_EQ(rule.package, row.package);
    EXPECT_EQ(rule.section, row.section);
    EXPECT_EQ(rule.option, row.option);
    EXPECT_EQ(rule.by_type, row.by_type) << row.path;
    EXPECT_EQ(rule.required, row.required) << row.path;
    EXPECT_EQ(rule.line, row.line);
    // A rule holds the index of its compiled program, not the program; the source text of the
    // expression is kept with the program.
    EXPECT_STREQ(s.programs[rule.program].expression, row.expression);
  }
  EXPECT_EQ(s.package_count, 3);
  EXPECT_EQ(s.group_count, 4);  // network.@interface, network.lan, my-pkg.@a-b, p.s
  schema_release(&s);
}

// Every bad line is reported with its line, not just the first, and
// nothing of the schema is kept.
TEST(SchemaRules, EveryBadLineReported) {
  const std::string text = std::string(
      "network.lan\n"
      "network.lan.proto.x string\n"
      "network.lan.proto\n"
      "network.lan.proto   required   \n"
      ".lan.proto string\n"
      "net/work.lan.proto string\n"
      "network..proto string\n"
      "network.l-an.proto string\n"
      "network.@.proto string\n"
      "network.@a.b.c string\n"
      "network.lan.pro-to string\n"
      "network.lan.proto bogus\n"
      "network.lan.proto 'open\n"
      "network.lan.proto or(port\n"
      "network.lan.proto or(1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1)\n"
      "network.lan.proto string\n"
      "network.lan.\x1b[2J string\n"
      "network.lan.proto str\0ing\n"sv);
  schema s;
  const read_outcome read = read_schema(text, &s);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.errors,
            "s:1: expected PACKAGE.SECTION.OPTION, not 'network.lan'\n"
            "s:2: expected PACKAGE.SECTION.OPTION, not 'network.lan.proto.x'\n"
            "s:3: expected an expression after 'network.lan.proto'\n"
            "s:4: expected an expression after 'network.lan.proto'\n"
            "s:5: bad package name\n"
            "s:6: bad package name 'net/work'\n"
            "s:7: bad section name\n"
            "s:8: bad section name 'l-an'\n"
            "s:9: bad section type '@'\n"
            "s:10: expected PACKAGE.SECTION.OPTION, not 'network.@a.b.c'\n"
            "s:11: bad option name 'pro-to'\n"
            "s:12: unrecognized function 'bogus' (dtcheck --list names them all)\n"
            "s:13: unterminated string: the quote here is not closed within its element\n"
            "s:14: this element's '(' is never closed: 'or(port'\n"
            "s:15: expression too long: 31 nodes; at most 30 (each name, number and quoted text is one)\n"
            "s:17: bad option name '\\x1b[2J'\n"
            "s:18: NUL byte\n");
  EXPECT_EQ(s.rules, nullptr);
  EXPECT_EQ(s.text, nullptr);
}

// A schema with nothing to check is a mistake (a wrong file, an empty
// generated one), not a clean store.
TEST(SchemaRules, NoRulesIsAnError) {
  // The message carries no line number because it is about the whole text, and it is the same
  // whether the text is empty or holds only blanks and comments.
  for (const char *text : {"", "# only a comment\n", "\n  \t\n# x\n"}) {
    SCOPED_TRACE(text);
    schema s;
    const read_outcome read = read_schema(text, &s);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.errors, "dtcheck: s: no rules\n");
  }
}

// A schema file is read whole up to the limit, one byte more is refused,
// and a pipe is read to its end.
TEST(SchemaRules, FilesReadWholeUpToTheLimit) {
  fixture_tree tree;
  const std::string rule = "network.lan.proto string\n";
  std::string full = rule;
  // Resizing to one byte under the limit fills everything after the rule with '#', one huge
  // comment line, and the newline brings the file to the limit exactly. "over" has one byte more
  // and nothing else different.
  full.resize(WHOLE_FILE_LIMIT - 1, '#');
  full += '\n';
  tree.write("full", full);
  tree.write("over", full + "\n");
  // Each call reads the file anew into a schema of its own. The release runs after a failure too,
  // when the schema is empty.
  const auto read_file = [&](const char *name) {
    memory_stream errors;
    schema s;
    const bool ok = schema_read_file(tree.path(name).c_str(), &s, write_message, errors.file()) == DTS_OK;
    if (ok) {
      EXPECT_EQ(s.rule_count, 1);
    }
    schema_release(&s);
    return read_outcome{ok, errors.text()};
  };
  // The second read happens only if the first fails, since gtest evaluates the streamed message on
  // failure alone.
  EXPECT_TRUE(read_file("full").ok) << read_file("full").errors;
  const read_outcome over = read_file("over");
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.errors, "dtcheck: " + tree.path("over") + ": larger than 16 MiB\n");
  // A FIFO is no schema file, with or without a writer: refused at once,
  // where open() used to wait for a writer for good. The wait is bounded
  // here, and a hung open is set free by a writer that opens and leaves.
  tree.fifo("pipe");
  // `done` is the one thing both threads touch while the reader runs. `fifo` is a plain struct,
  // written before `done` is set and read here after the join.
  std::atomic<bool> done{false};
  read_outcome fifo;
  std::thread reader([&] {
    fifo = read_file("pipe");
    done = true;
  });
  // Waits at most 1000 times 10 ms, about 10 seconds, and leaves early once the reader is
  // finished.
  for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(done) << "the FIFO held the read up";
  // Runs only when the read hangs. Opening the write end releases a blocked reader; with no reader
  // waiting, the nonblocking open fails and the loop tries again. Without this the join below
  // would wait for ever and hide the failure.
  while (!done) {
    const int fd = open(tree.path("pipe").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  EXPECT_FALSE(fifo.ok);
  EXPECT_EQ(fifo.errors, "dtcheck: " + tree.path("pipe") + ": not a regular file\n");
  EXPECT_EQ(read_file(".").errors, "dtcheck: " + tree.path(".") + ": not a regular file\n");
  // A pipe's text, as the tool reads "--schema -", is read to its end past
  // one read's room, and loads from the buffer.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The text is 5000 times 25 bytes, 125,000 in all, more than a Linux pipe holds by default.
  // Written from this thread it would block before anyone reads, so the writer has its own.
  std::thread writer([&] {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += rule;
    // write may take only part of what it is given, so the loop goes on from what has been written
    // and gives up on an error.
    for (size_t written = 0; written < text.size();) {
      const ssize_t n = write(ends[1], text.data() + written, text.size() - written);
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    // The reader stops at end of file, which comes only when the write end is closed; left open,
    // it would wait for ever.
    close(ends[1]);
  });
  char *text = nullptr;
  size_t length = 0;
  int error = 0;
  // Null means the read succeeded. It must come before the join: joined first, the writer would
  // stay blocked on a full pipe.
  EXPECT_EQ(read_whole_file(ends[0], WHOLE_FILE_TO_END, &text, &length, &error), nullptr);
  writer.join();
  close(ends[0]);
  schema s;
  EXPECT_EQ(schema_read_text("pipe", text, length, &s, write_message, stderr), DTS_OK);
  // The buffer is freed while the schema is still in use, so the schema must not depend on it.
  free(text);
  // All 5000 rules are the same line and all are counted: loading does not drop repeats.
  EXPECT_EQ(s.rule_count, 5000);
  schema_release(&s);
}

// Five rules use two different expressions. The three `ip4addr` rules of other paths share one
// program, across packages and across rules by type and by name, and the flag in front of the last
// rule does not make its expression a new one.
TEST(SchemaRules, EachExpressionCompiledOnce) {
  schema s;
  const read_outcome read = read_schema(
      "a.@t.x ip4addr\na.@t.y ip4addr\nb.s.z ip4addr\na.@t.w ip6addr\na.@t.x required ip4addr\n", &s);
  ASSERT_TRUE(read.ok) << read.errors;
  EXPECT_EQ(s.rule_count, 5);
  EXPECT_EQ(s.program_count, 2);
  EXPECT_EQ(s.rules[0].program, s.rules[2].program);
  EXPECT_NE(s.rules[0].program, s.rules[3].program);
  // Two rules of one path both apply, in file order.
  EXPECT_EQ(s.rules[0].next_same_path, 4);
  schema_release(&s);
}

// Runs the rules over the store in tree/c and gives the report, paths
// written as "c/PACKAGE".
struct check_run {
  // `found` is what dts_check counted, kept apart from the report so tests can compare the two; -1
  // means the rules did not load and no check was run.
  std::string report;
  int64_t found;
};

// The defaults give a plain text report of every package. A test with its own sink must pass its
// own sink_data too, because a null one is replaced by the report style; the report then stays
// empty.
check_run check_store(const fixture_tree &tree, std::string_view rules, bool strict = false,
                      bool json = false, const std::vector<std::string> &only = {},
                      dts_violation_fn sink = report_violation, void *sink_data = nullptr,
                      unsigned more_flags = 0) {
  schema s;
  const read_outcome read = read_schema(rules, &s);
  EXPECT_TRUE(read.ok) << read.errors;
  if (!read.ok) return {"", -1};
  // Holds pointers into the strings of `only`, which outlive the call. An empty list gives a count
  // of 0, which asks for all packages the rules name.
  std::vector<const char *> packages;
  for (const std::string &name : only) packages.push_back(name.c_str());
  memory_stream out;
  report_style style{out.file(), json ? output_format::json : output_format::text};
  const std::string dir = tree.path("c");
  size_t found = 0;
  dts_message failure{};
  const int status = dts_check(&s, dir.c_str(), packages.data(), packages.size(),
                               (strict ? DTS_STRICT : 0) | more_flags, sink, sink_data != nullptr ? sink_data : &style, &found, &failure);
  EXPECT_EQ(status, DTS_OK) << (failure.text != nullptr ? failure.text : "");
  schema_release(&s);
  // The directory's real path differs from run to run, so each place it stands in the report is
  // written as "c", also inside the text of a reason.
  return {replaced(out.text(), dir, "c"), static_cast<int64_t>(found)};
}

// One store, its rules and the whole report expected, compared byte for byte, so a line too many
// fails as surely as one missing. The names in `files` are package names.
struct violation_case {
  const char *name;
  std::vector<std::pair<const char *, std::string_view>> files;  // in c/
  const char *rules;
  bool strict;
  const char *report;
};

// Each store also holds the directory c/dir and the link c/loop, so strict cases report loop and
// pass over dir. In the first case wan's mtu 1500 fits the type's range(68, 9000) but not the
// named section's range(1280, 1400): rules by type and by name both apply, and one line comes out.
const violation_case violation_cases[] = {
    {"values by type and by name, in file order",
     {{"net", "config iface 'lan'\n\toption proto 'static'\n\toption mtu 99999\n"
              "config iface 'wan'\n\toption proto 'ppp'\n\toption mtu 1500\n"}},
     "net.@iface.proto or('static', 'dhcp')\nnet.wan.mtu range(1280, 1400)\nnet.@iface.mtu range(68, 9000)\n",
     false,
     "c/net:3: net.lan.mtu: '99999' is not range(68, 9000): above the maximum 9000\n"
     "c/net:5: net.wan.proto: 'ppp' is not or('static', 'dhcp'): none of the 2 alternatives matched: not 'static'; not 'dhcp'\n"
     "c/net:6: net.wan.mtu: '1500' is not range(1280, 1400): above the maximum 1400\n"},
    {"the first list item, at index 0",
     {{"net", "config iface 'lan'\n\tlist dns 'x'\n\tlist dns '1.1.1.1'\n"}}, "net.@iface.dns ip4addr\n", false,
     "c/net:2: net.lan.dns[0]: 'x' is not ip4addr: 'x' at byte 1 is not allowed\n"},
    {"list items one by one, each with its index and line",
     {{"net", "config iface 'lan'\n\tlist dns '1.1.1.1'\n\tlist dns 'x'\n\tlist dns '9.9.9.9'\n\tlist dns ''\n"
              "\toption plain '1.1.1.1 y'\n"}},
     "net.@iface.dns ip4addr\nnet.@iface.plain list(ip4addr)\n", false,
     "c/net:3: net.lan.dns[1]: 'x' is not ip4addr: 'x' at byte 1 is not allowed\n"
     "c/net:5: net.lan.dns[3]: '' is not ip4addr: empty\n"
     "c/net:6: net.lan.plain: '1.1.1.1 y' is not list(ip4addr): piece 2, 'y': 'y' at byte 9 is not allowed\n"},
    {"anonymous sections by type and position among their type",
     {{"fw", "config zone\n\toption name 'a'\nconfig rule\n\toption port 'x'\nconfig zone\n\toption name 'b-'\n"
             "config rule 'named'\n\toption port 'y'\n"}},
     "fw.@zone.name uciname\nfw.@rule.port port\n", false,
     "c/fw:4: fw.@rule[0].port: 'x' is not port: not a whole number (stops at byte 1)\n"
     "c/fw:6: fw.@zone[1].name: 'b-' is not uciname: '-' at byte 2 is not allowed\n"
     "c/fw:8: fw.named.port: 'y' is not port: not a whole number (stops at byte 1)\n"},
    {"required options, by type, by name, and of a named section the file lacks",
     {{"net", "config iface 'lan'\n\toption proto 'static'\nconfig iface\n\toption mtu 1500\n"}},
     "net.@iface.proto required string\nnet.lan.ipaddr required ip4addr\nnet.lan.gateway ip4addr\n"
     "net.wan.proto required string\nnet.guest.proto string\n",
     false,
     "c/net:1: net.lan.ipaddr: required option missing\n"
     "c/net:3: net.@iface[1].proto: required option missing\n"
     "c/net: net.wan: required section missing\n"},
    {"sections of a type again after another type: their positions and required options",
     {{"net", "config iface 'a'\n\toption p 0\n\toption q x\nconfig route\nconfig iface\n\toption q 1\n"
              "config route\n\toption t 1\n"}},
     "net.@iface.p required range(0, 0)\nnet.@iface.q integer\nnet.@route.t required bool\nnet.a.q required string\n",
     false,
     "c/net:3: net.a.q: 'x' is not integer: begins with 'x', not a digit or '-'\n"
     "c/net:4: net.@route[0].t: required option missing\n"
     "c/net:5: net.@iface[1].p: required option missing\n"},
    {"strict: options and section types no rule names; a section named by a rule is known",
     {{"net", "config iface 'lan'\n\toption proto 'static'\n\toption extra 1\nconfig iface 'wan'\n\toption extra 2\n"
              "config route\n\toption target x\nconfig special 'only'\n\toption v 1\n\toption w 2\n"}},
     "net.@iface.proto string\nnet.lan.extra string\nnet.only.v string\n", true,
     "c/net:5: net.wan.extra: option not in the schema\n"
     "c/net:6: net.@route[0]: section type 'route' not in the schema\n"
     "c/net:10: net.only.w: option not in the schema\n"
     "c/loop: loop: file not in the schema\n"},
    {"cross-package references through the same store",
     {{"net", "config iface 'lan'\nconfig iface 'wan'\n"},
      {"fw", "config zone\n\tlist network 'lan'\n\tlist network 'wlan'\nconfig forward\n\toption src 'zz'\n"
             "config zone\n\toption name 'zz'\n"}},
     "fw.@zone.network uci('net', '@iface')\nfw.@forward.src uci('fw', '@zone', 'name')\n", false,
     "c/fw:3: fw.@zone[0].network[1]: 'wlan' is not uci('net', '@iface'): no section of type 'iface' named 'wlan'\n"},
    {"missing, malformed and unreadable packages, then the good one",
     {{"bad", "config t 'n'\n\n\toption a 'open\n"}, {"loose", "option a b\n"}, {"good", "config t 'n'\n\toption a 1\n"}},
     "absent.@t.a string\nbad.@t.a string\nloose.@t.a string\ndir.@t.a string\ngood.@t.a 'x'\n", false,
     "c/absent: absent: package file missing\n"
     "c/bad:3: bad: malformed: unterminated quote\n"
     "c/loose:1: loose: malformed: option outside any section\n"
     "c/dir: dir: package file unreadable: not a regular file\n"
     "c/good:2: good.n.a: '1' is not 'x': differs at byte 1\n"},
    {"section rules: a named section and a type, there or missing, at the package file",
     {{"net", "config iface 'lan'\n\toption x 1\nconfig route\n"}},
     "net.lan required\nnet.wan required\nnet.@iface required\nnet.@device required\nnet.@route required\n"
     "net.@device.name required string\n",
     false,
     "c/net: net.wan: required section missing\n"
     "c/net: net.@device: required section missing\n"},
    {"strict: a section rule makes its section known, not its options",
     {{"net", "config iface 'lan'\n\toption x 1\nconfig iface 'wan'\n"}}, "net.lan required\n", true,
     "c/net:2: net.lan.x: option not in the schema\n"
     "c/net:3: net.wan: section type 'iface' not in the schema\n"
     "c/loop: loop: file not in the schema\n"},
    {"sorted by line: a section's missing options before the values of its later lines",
     {{"p", "config t 'a'\n\toption v bad\nconfig t 'b'\n\toption w 1\n\toption v bad\n"}},
     "p.@t.v 'ok'\np.@t.w required string\np.b.x required string\n", false,
     "c/p:1: p.a.w: required option missing\n"
     "c/p:2: p.a.v: 'bad' is not 'ok': differs at byte 1\n"
     "c/p:3: p.b.x: required option missing\n"
     "c/p:5: p.b.v: 'bad' is not 'ok': differs at byte 1\n"},
    {"a quote left open: where it opened, when the file fails further down",
     {{"bad", "config t 'n'\n\toption proto 'pppoe\n\toption a 'x'\n"},
      {"stray", "config t 'n'\n\toption a 'one\ntwo'\n\toption b \"3\n4\"\nnonsense here\n"},
      {"spans", "config t 'n'\n\toption a 'one\ntwo'\n\toption b 'x'\n"}},
     "bad.@t.a string\nstray.@t.a string\nspans.@t.a 'x'\n", false,
     "c/bad:3: bad: malformed: unterminated quote; the quote opened at line 2 runs past its line\n"
     "c/stray:6: stray: malformed: not a statement: expected option, list, config or package; the quote opened at line 2 runs past its line\n"
     "c/spans:2: spans.n.a: 'one\\ntwo' is not 'x': differs at byte 1\n"},
    {"quotes over lines: the first one named, none when it opened on the failing line",
     {{"first", "config t 'n'\n\toption a 'one\ntwo'\n\toption b 'open\n\toption c 'x'\n"},
      {"same", "config t 'n'\nbogus 'a\nb'\n"}},
     "first.@t.a string\nsame.@t.a string\n", false,
     "c/first:5: first: malformed: unterminated quote; the quote opened at line 2 runs past its line\n"
     "c/same:2: same: malformed: not a statement: expected option, list, config or package\n"},
    {"what the system said of a file it would not open",
     {{"fine", "config t 'n'\n"}},
     "loop.@t.a string\nfine.@t.a string\n", false,
     "c/loop: loop: package file unreadable: too many levels of symbolic links\n"},
    {"strict: files of the directory that no rule names, by name; hidden files and directories left alone",
     {{"net", "config iface 'lan'\n"}, {"zeta", ""}, {"alpha", "x"}, {".hidden", ""}},
     "net.@iface.x string\n", true,
     "c/alpha: alpha: file not in the schema\n"
     "c/loop: loop: file not in the schema\n"
     "c/zeta: zeta: file not in the schema\n"},
    {"values that must never reach a terminal raw",
     {{"p", "config t 'n'\n\toption v \"a\\\x1b]0;x\\\x07\xc3\xa9\"\n"}}, "p.@t.v 'x'\n", false,
     "c/p:2: p.n.v: 'a\\x1b]0;x\\x07\\xc3\\xa9' is not 'x': differs at byte 1\n"},
};

TEST(SchemaCheck, EachKindOfViolation) {
  for (const violation_case &c : violation_cases) {
    SCOPED_TRACE(c.name);
    // A tree of its own for each case, so no file of an earlier case can turn up in a strict
    // report.
    fixture_tree tree;
    tree.dir("c");
    tree.dir("c/dir");
    tree.link("loop", "c/loop");  // a link to itself
    for (const auto &[name, text] : c.files) tree.write(std::string("c/") + name, text);
    const check_run run = check_store(tree, c.rules, c.strict);
    EXPECT_EQ(run.report, c.report);
    // Each violation is worded on one line, so the newlines of the expected report give the number
    // dts_check must have counted, even where a value has a newline in it: that one is written as
    // \n.
    int64_t lines = 0;
    for (char ch : std::string_view(c.report)) lines += ch == '\n';
    EXPECT_EQ(run.found, lines);
  }
}

// Each case is checked twice over the same tree, once without and once with DTS_FOLLOW_LINKS, and
// has a report for each. The links are made in the order listed.
struct link_case {
  const char *name;
  std::vector<std::pair<const char *, const char *>> links;  // target, then the link in the tree
  const char *rules;
  bool strict;
  const char *report;            // links out not followed
  const char *report_following;  // DTS_FOLLOW_LINKS
};

// Outside the checked directory c/ lie out/net (a package with a bad
// value) and the directory out/; inside, c/sub/net (the same file) and the
// directory c/sub/empty.
const link_case link_cases[] = {
    {"a link to a file outside",
     {{"../out/net", "c/net"}}, "net.@iface.mtu port\n", false,
     "c/net: net: a symbolic link out of the directory, not followed\n",
     "c/net:2: net.lan.mtu: 'x' is not port: not a whole number (stops at byte 1)\n"},
    {"a link to a file outside by its absolute path",
     {{"@/out/net", "c/net"}}, "net.@iface.mtu port\n", false,
     "c/net: net: a symbolic link out of the directory, not followed\n",
     "c/net:2: net.lan.mtu: 'x' is not port: not a whole number (stops at byte 1)\n"},
    {"a link to a directory outside",
     {{"../out", "c/net"}}, "net.@iface.mtu port\n", false,
     "c/net: net: a symbolic link out of the directory, not followed\n",
     "c/net: net: package file unreadable: not a regular file\n"},
    {"a link inside the directory, also through another link and by the directory's absolute path",
     {{"sub/net", "c/net"}, {"sub", "c/in"}, {"in/../in/net", "c/fw"}, {"@/c/sub/./net", "c/sub/abs"},
      {"sub/abs", "c/dhcp"}},
     "net.@iface.mtu port\nfw.@iface.mtu port\ndhcp.@iface.mtu port\n", false,
     "c/net:2: net.lan.mtu: 'x' is not port: not a whole number (stops at byte 1)\nc/fw:2: fw.lan.mtu: 'x' is not port: not a whole number (stops at byte 1)\n"
     "c/dhcp:2: dhcp.lan.mtu: 'x' is not port: not a whole number (stops at byte 1)\n",
     "c/net:2: net.lan.mtu: 'x' is not port: not a whole number (stops at byte 1)\nc/fw:2: fw.lan.mtu: 'x' is not port: not a whole number (stops at byte 1)\n"
     "c/dhcp:2: dhcp.lan.mtu: 'x' is not port: not a whole number (stops at byte 1)\n"},
    {"a link inside to a link that leads out, and a path that steps out and back",
     {{"../../out/net", "c/sub/outer"}, {"sub/outer", "c/net"}, {"sub/../../c/sub/net", "c/fw"}},
     "net.@iface.mtu port\nfw.@iface.mtu port\n", false,
     "c/net: net: a symbolic link out of the directory, not followed\n"
     "c/fw: fw: a symbolic link out of the directory, not followed\n",
     "c/net:2: net.lan.mtu: 'x' is not port: not a whole number (stops at byte 1)\nc/fw:2: fw.lan.mtu: 'x' is not port: not a whole number (stops at byte 1)\n"},
    {"a dangling link, inside and out",
     {{"nowhere", "c/net"}, {"/nonexistent/net", "c/fw"}}, "net.@iface.mtu port\nfw.@iface.mtu port\n", false,
     "c/net: net: package file missing\nc/fw: fw: a symbolic link out of the directory, not followed\n",
     "c/net: net: package file missing\nc/fw: fw: package file missing\n"},
    {"a reference into a package that is a link out",
     {{"../out/net", "c/net"}}, "fw.@zone.network uci('net', '@iface')\n", false,
     "c/fw:2: fw.@zone[0].network: 'lan' is not uci('net', '@iface'): package 'net' could not be read (c/net: a symbolic "
     "link out of the directory, not followed)\n", ""},
    {"strict: entries that link out are told, a link to a directory inside is passed over",
     {{"../out/net", "c/extra"}, {"../out", "c/outdir"}, {"sub/empty", "c/indir"}, {"sub/net", "c/copy"}},
     "fw.@zone.network string\n", true,
     "c/copy: copy: file not in the schema\n"
     "c/extra: extra: a symbolic link out of the directory, not followed\n"
     "c/loop: loop: file not in the schema\n"
     "c/outdir: outdir: a symbolic link out of the directory, not followed\n",
     "c/copy: copy: file not in the schema\n"
     "c/extra: extra: file not in the schema\n"
     "c/loop: loop: file not in the schema\n"},
};

// realpath allocates its result, which is freed here after copying. A path that cannot be resolved
// gives an empty string.
std::string resolved(const std::string &path) {
  char *real = realpath(path.c_str(), nullptr);
  std::string out = real != nullptr ? real : "";
  free(real);
  return out;
}

TEST(SchemaCheck, LinksOutOfTheDirectory) {
  const std::string package = "config iface 'lan'\n\toption mtu 'x'\n";
  for (const link_case &c : link_cases) {
    SCOPED_TRACE(c.name);
    fixture_tree tree;
    tree.dir("c");
    tree.dir("c/sub");
    tree.dir("c/sub/empty");
    tree.dir("out");
    tree.write("out/net", package);
    tree.write("c/sub/net", package);
    tree.write("c/fw", "config zone\n\toption network 'lan'\n");
    tree.link("loop", "c/loop");
    // A target of "@/out/net" becomes the tree's resolved root followed by "/out/net". Resolving
    // matters where the temporary directory is itself reached through a link: the unresolved path
    // would then not begin like the directory's real one.
    for (const auto &[target, at] : c.links) {
      // The tree already has c/fw, and a link cannot be made over an existing file. For the other
      // names there is nothing to remove, and the failure is ignored.
      unlink(tree.path(at).c_str());  // a link in place of the file the tree had there
      // "@" stands for the tree's root as the system resolves it.
      tree.link(target[0] == '@' ? resolved(tree.root()) + (target + 1) : std::string(target), at);
    }
    EXPECT_EQ(check_store(tree, c.rules, c.strict).report, c.report);
    EXPECT_EQ(check_store(tree, c.rules, c.strict, false, {}, report_violation, nullptr, DTS_FOLLOW_LINKS).report,
              c.report_following);
  }
}

// A file the system will not let be read says so. Root reads it anyway, so
// the test needs another user (runuser -u nobody -- unit_tests ...).
TEST(SchemaCheck, PermissionDeniedSaysSo) {
  // Must come before the check: mode 0 does not stop root, who would read the file and get no
  // violation.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  fixture_tree tree;
  tree.dir("c");
  tree.write("c/p", "config t 'n'\n");
  ASSERT_EQ(chmod(tree.path("c/p").c_str(), 0), 0);
  EXPECT_EQ(check_store(tree, "p.@t.v string\n").report, "c/p: p: package file unreadable: permission denied\n");
}

// The first item of a list is item 0 in JSON too; strict with packages
// listed looks at no other file of the directory.
TEST(SchemaCheck, FirstItemAndStrictWithPackagesListed) {
  fixture_tree tree;
  tree.dir("c");
  tree.write("c/net", "config iface 'lan'\n\tlist dns 'x'\n");
  tree.write("c/other", "");
  // Item 0 must come out as the number 0, not as null, which marks a value that is no list item.
  const std::string json = check_store(tree, "net.@iface.dns ip4addr\n", false, true).report;
  EXPECT_NE(json.find("\"option\":\"dns\",\"item\":0,"), std::string::npos) << json;
  // c/other is named by no rule, so strict reports it when the whole directory is checked, as
  // below, but not when the packages are listed.
  EXPECT_EQ(check_store(tree, "net.@iface.dns ip4addr\n", true, false, {"net"}).report,
            "c/net:2: net.lan.dns[0]: 'x' is not ip4addr: 'x' at byte 1 is not allowed\n");
  EXPECT_EQ(check_store(tree, "net.@iface.dns ip4addr\n", true).report,
            "c/net:2: net.lan.dns[0]: 'x' is not ip4addr: 'x' at byte 1 is not allowed\nc/other: other: file not in the schema\n");
}

// The second call lists b before a, while the rules name a first: the report follows the order
// asked for, not the schema's.
TEST(SchemaCheck, OnlyThePackagesAsked) {
  fixture_tree tree;
  tree.dir("c");
  tree.write("c/a", "config t 'n'\n\toption v 1\n");
  tree.write("c/b", "config t 'n'\n\toption v 2\n");
  const char *rules = "a.@t.v 'x'\nb.@t.v 'x'\n";
  EXPECT_EQ(check_store(tree, rules, false, false, {"b"}).report, "c/b:2: b.n.v: '2' is not 'x': differs at byte 1\n");
  EXPECT_EQ(check_store(tree, rules, false, false, {"b", "a"}).report,
            "c/b:2: b.n.v: '2' is not 'x': differs at byte 1\nc/a:2: a.n.v: '1' is not 'x': differs at byte 1\n");
}

// Sorted by line within the file: the section's missing option (at its
// first line) before the value on a later line.
TEST(SchemaCheck, JsonFields) {
  fixture_tree tree;
  tree.dir("c");
  tree.write("c/p", "config t\n\tlist v 'ok'\n\tlist v \"b\\\"ad\"\n");
  // The three records cover the fields that may be empty. An anonymous section has a null name but
  // an index; a missing option has no value or reason; a missing package has no line, section or
  // rule, all written as null and not as 0 or -1. The quote inside the value is escaped for JSON,
  // and the 1 of "differs at byte 1" comes again as a number in `figures`.
  EXPECT_EQ(check_store(tree, "p.@t.v required 'ok'\np.@t.w required 'ok'\nq.s.o string\n", false, true).report,
            "{\"kind\":\"missing-option\",\"file\":\"c/p\",\"line\":1,\"package\":\"p\",\"section\":null,"
            "\"type\":\"t\",\"index\":0,\"option\":\"w\",\"item\":null,\"value\":null,\"expression\":\"'ok'\","
            "\"rule_line\":2,\"rule_file\":\"s\",\"severity\":\"error\",\"condition\":null,\"message\":null,"
            "\"suggestion\":null,\"reason\":null,\"reason_code\":null,\"figures\":null,\"alternative\":null,"
            "\"piece\":null}\n"
            "{\"kind\":\"value\",\"file\":\"c/p\",\"line\":3,\"package\":\"p\",\"section\":null,\"type\":\"t\","
            "\"index\":0,\"option\":\"v\",\"item\":1,\"value\":\"b\\\"ad\",\"expression\":\"'ok'\",\"rule_line\":1,"
            "\"rule_file\":\"s\",\"severity\":\"error\",\"condition\":null,\"message\":null,\"suggestion\":null,"
            "\"reason\":\"differs at byte 1\",\"reason_code\":\"not-the-text\",\"figures\":[1],\"alternative\":null,"
            "\"piece\":null}\n"
            "{\"kind\":\"missing-package\",\"file\":\"c/q\",\"line\":null,\"package\":\"q\",\"section\":null,"
            "\"type\":null,\"index\":null,\"option\":null,\"item\":null,\"value\":null,\"expression\":null,"
            "\"rule_line\":null,\"rule_file\":null,\"severity\":\"error\",\"condition\":null,\"message\":null,"
            "\"suggestion\":null,\"reason\":\"no such file\",\"reason_code\":null,\"figures\":null,\"alternative\":null,"
            "\"piece\":null}\n");
}

// A package is read once per run: after the first violation the files are
// replaced, and every later check, "uci" references included, still sees
// what was read first.
struct rewrite_on_first {
  // `report` doubles as the sign that the files have not been replaced yet: it is empty until the
  // first violation is recorded.
  const fixture_tree *tree;
  std::string report;
};

// The files are rewritten from inside the sink, while the check that called it is still running,
// which is the one moment that tells a kept package from one read again.
int rewrite_then_record(void *data, const dts_violation *found) {
  auto *state = static_cast<rewrite_on_first *>(data);
  if (state->report.empty()) {
    state->tree->write("c/net", "config iface 'other'\n");
    state->tree->write("c/fw", "config zone\n\tlist network 'lan'\n");
  }
  state->report += std::string(found->value, found->value_length) + ";";
  return 0;
}

TEST(SchemaCheck, PackagesReadOncePerRun) {
  fixture_tree tree;
  tree.dir("c");
  tree.write("c/net", "config iface 'lan'\n");
  // The first violation is 'bad'; by then net has lost 'lan' and fw has one item. Read again, net
  // would make the next 'lan' a violation, and fw would have no 'x' or 'y' to report. Only the
  // first contents give "bad;x;y;".
  tree.write("c/fw", "config zone\n\tlist network 'bad'\n\tlist network 'lan'\n\tlist network 'x'\n"
                     "config zone\n\tlist network 'lan'\n\tlist network 'y'\n");
  rewrite_on_first state{&tree, ""};
  const check_run run = check_store(tree, "fw.@zone.network uci('net', '@iface')\nnet.@iface.v string\n",
                                    false, false, {}, rewrite_then_record, &state);
  EXPECT_EQ(run.found, 3);
  EXPECT_EQ(state.report, "bad;x;y;");
}

// How many rules the hostile schemas hold; valgrind runs them smaller.
int hostile_rules() {
  // A value that is unset, not a number, zero or negative falls back to 100,000 rules.
  const char *set = getenv("DTCHECK_HOSTILE_RULES");
  return set != nullptr && atoi(set) > 0 ? atoi(set) : 100000;
}

std::string seconds_since(std::chrono::steady_clock::time_point start) {
  return std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()) + " s";
}

// Schemas written to hurt: each gets its one answer, in time linear in its
// size (a quadratic step would take minutes here, not the seconds allowed).
TEST(SchemaHostile, HugeLinesNulBytesAndManyRules) {
  const int count = hostile_rules();
  const std::string mib(1 << 20, 'x');
  // `rules` counts for texts that load and `first` for those that fail; `first` needs to be only
  // the beginning of the errors, which may run to 100,000 lines.
  struct hostile {
    const char *name;
    std::string text;
    bool ok;
    int32_t rules;      // when ok
    const char *first;  // the first error when not
  };
  std::string distinct, widest, same, bad_every_line, nul_every_line;
  // Left open before its last argument, so each line can close it with a number of its own. With
  // `or`, the 28 numbers here and that last one, an expression has 30 nodes, the most the compiler
  // takes.
  const std::string thirty = "or(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, "
                             "21, 22, 23, 24, 25, 26, 27, 28, ";
  for (int i = 0; i < count; ++i) {
    // A path of its own for each rule, so the table of names grows with the schema and a search
    // through all earlier rules would show as time.
    const std::string path = "p.@t.o" + std::to_string(i);
    distinct += path + " range(0, " + std::to_string(i) + ")\n";
    widest += path + " required " + thirty + std::to_string(i) + ")\n";  // 31 nodes, all distinct
    same += path + " " + thirty + "29)\n";
    bad_every_line += path + " nosuchtype\n";
    // The NUL is added as a string of length 1; inside a literal it would end the text, and the
    // rest of the line would be lost.
    nul_every_line += path + " str" + std::string(1, '\0') + "ing\n";
  }
  const hostile cases[] = {
      {"a 1 MiB expression", "p.s.o " + mib + "\n", false, 0, "s:1: unrecognized function 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' (dtcheck --list names them all)\n"},
      {"a 1 MiB literal", "p.s.o '" + mib + "'\n", true, 1, nullptr},
      {"a 1 MiB name", "p.s." + mib + " string\n", true, 1, nullptr},
      {"a 1 MiB line of blanks", "\n" + std::string(1 << 20, ' ') + "\np.s.o string\n", true, 1, nullptr},
      {"a 1 MiB path", std::string(1 << 20, '.') + " string\n", false, 0,
       "s:1: expected PACKAGE.SECTION.OPTION, not '................................................"
       "................................'...\n"},
      {"distinct rules", distinct, true, count, nullptr},
      {"31 nodes on every line", widest, true, count, nullptr},
      {"one 31-node expression on every line", same, true, count, nullptr},
      {"a bad rule on every line", bad_every_line, false, 0, "s:1: unrecognized function 'nosuchtype'"},
      {"a NUL byte on every line", nul_every_line, false, 0, "s:1: NUL byte\n"},
  };
  for (const hostile &c : cases) {
    SCOPED_TRACE(c.name);
    // The clock covers reading and compiling, with the errors written, but not the making of the
    // texts above.
    const auto start = std::chrono::steady_clock::now();
    schema s;
    const read_outcome read = read_schema(c.text, &s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << seconds_since(start);
    EXPECT_EQ(read.ok, c.ok) << read.errors.substr(0, 200);
    if (c.ok) {
      EXPECT_EQ(s.rule_count, c.rules);
      schema_release(&s);
      continue;
    }
    // Stops before the comparison when the output is shorter than the expected beginning, so a
    // failure says that errors are missing.
    ASSERT_GE(read.errors.size(), strlen(c.first));
    EXPECT_EQ(read.errors.substr(0, strlen(c.first)), c.first);
    // Every bad line has its own report.
    size_t lines = 0;
    // In the texts that fail every line is bad, so the errors must have as many newlines as the
    // text. A report cut short after some number of errors would fail here.
    for (char ch : read.errors) lines += ch == '\n';
    EXPECT_EQ(lines, static_cast<size_t>(std::count(c.text.begin(), c.text.end(), '\n')));
  }
}

// A store as wide as the schemas above, checked in linear time too.
TEST(SchemaHostile, ManyRulesOverManyOptions) {
  const int count = hostile_rules();
  std::string rules, store = "config t 'n'\n";
  for (int i = 0; i < count; ++i) {
    rules += "p.@t.o" + std::to_string(i) + " required range(0, " + std::to_string(i) + ")\n";
    // Even options get the value i + i % 4 against range(0, i): i = 4 gives 4, which fits, and i =
    // 6 gives 8, which does not. Odd options are left out although required.
    if (i % 2 == 0) store += "\toption o" + std::to_string(i) + " " + std::to_string(i + i % 4) + "\n";
  }
  fixture_tree tree;
  tree.dir("c");
  tree.write("c/p", store);
  const auto start = std::chrono::steady_clock::now();
  const check_run run = check_store(tree, rules);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << seconds_since(start);
  // Odd options are missing; every other even one is out of its range.
  EXPECT_EQ(run.found, count / 2 + (count + 2) / 4);
}

// Whole checks from several threads while one package is renamed over and
// another rewritten in place: each report is what the old or the new files
// give (a file rewritten in place may instead be refused whole).
TEST(SchemaCheck, ThreadsReportOldOrNewFiles) {
  fixture_tree tree;
  tree.dir("c");
  // The two comment lines make the old file longer than the new one, so the versions differ in
  // size as well as in the value.
  const std::string old_text = "config t 'n'\n\toption v 'old'\n# pad\n# pad\n";
  const std::string new_text = "config t 'n'\n\toption v 'new'\n";
  const std::string base = "config t 'b'\n\toption v 'base'\n", extra = "config t 'm'\n\toption v 'more'\n";
  tree.write("c/replaced", old_text);
  tree.write("c/rewritten", base);
  schema s;
  ASSERT_TRUE(read_schema("replaced.@t.v 'old'\nrewritten.@t.v 'base'\n", &s).ok);
  const std::string dir = tree.path("c");

  std::atomic<bool> stop{false};
  std::thread replacer([&] {
    // The new file is written under another name in the same directory and then renamed over the
    // old one, so a reader opens either whole version and not a half-written one. That is why this
    // package has no "changed while read" among its allowed reports.
    const std::string temp = tree.path("c/.replaced.new"), target = tree.path("c/replaced");
    for (unsigned round = 0; !stop.load(); ++round) {
      tree.write("c/.replaced.new", round % 2 == 0 ? new_text : old_text);
      ASSERT_EQ(rename(temp.c_str(), target.c_str()), 0);
    }
  });
  std::thread rewriter([&] {
    // Opened without truncation, so the first section stays in place throughout and only the tail
    // after it comes and goes.
    const int fd = open(tree.path("c/rewritten").c_str(), O_WRONLY | O_CLOEXEC);
    // A failed ASSERT here returns from the thread's function only; the joins further down still
    // run.
    ASSERT_GE(fd, 0);
    while (!stop.load()) {
      ASSERT_EQ(pwrite(fd, extra.data(), extra.size(), static_cast<off_t>(base.size())),
                static_cast<ssize_t>(extra.size()));
      ASSERT_EQ(ftruncate(fd, static_cast<off_t>(base.size())), 0);
    }
    close(fd);
  });
  // The empty text is the old version, which satisfies its rule; the new one gives the one line
  // for 'new'.
  const std::set<std::string> replaced_reports{"", "c/replaced:2: replaced.n.v: 'new' is not 'old': differs at byte 1\n"};
  const std::set<std::string> rewritten_reports{
      "", "c/rewritten:4: rewritten.m.v: 'more' is not 'base': differs at byte 1\n",
      "c/rewritten: rewritten: package file unreadable: changed while read\n"};
  constexpr int THREADS = 4;
  // One set for each thread, made before the threads start, so each writes to its own element and
  // no lock is needed.
  std::vector<std::set<std::string>> seen(THREADS);
  std::vector<std::thread> checkers;
  for (int t = 0; t < THREADS; ++t) {
    // `t` is copied into the thread because the loop changes it; everything else is shared by
    // reference and outlives the joins.
    checkers.emplace_back([&, t] {
      for (int round = 0; round < 300; ++round) {
        for (int package = 0; package < 2; ++package) {
          const char *name = package == 0 ? "replaced" : "rewritten";
          memory_stream out;
          report_style style{out.file(), output_format::text};
          dts_check(&s, dir.c_str(), &name, 1, 0, report_violation, &style, nullptr, nullptr);
          // The leading digit tells which package the report came from, so one set can hold both
          // kinds.
          seen[t].insert(std::to_string(package) + replaced(out.text(), dir, "c"));
        }
      }
    });
  }
  // The checkers are joined first, so the files go on changing for as long as any check runs. Only
  // then are the two writers told to stop, and the schema is released after its last reader.
  for (std::thread &checker : checkers) checker.join();
  stop = true;
  replacer.join();
  rewriter.join();
  schema_release(&s);
  for (int t = 0; t < THREADS; ++t) {
    for (const std::string &report : seen[t]) {
      // The first character picks the allowed set, and the comparison skips it. An expected report
      // of one package would not pass for the other.
      const std::set<std::string> &allowed = report[0] == '0' ? replaced_reports : rewritten_reports;
      EXPECT_EQ(allowed.count(report.substr(1)), 1u) << "thread " << t << ": " << report.substr(1);
    }
  }
}

}  // namespace

namespace {

// A dts_message kept past the callback. The texts are copies, so they can be compared after the
// load has failed and left nothing behind.
struct told_message {
  int status, line, column;
  std::string text, subject;
};

void keep_message(void *data, const dts_message *m) {
  static_cast<std::vector<told_message> *>(data)->push_back(
      {m->status, m->line, m->column, m->text,
       m->subject != nullptr ? std::string(m->subject, m->subject_length) : std::string("<none>")});
}

// A bad schema through the library: every bad rule as a record with its line,
// the column where it went wrong (the compiler's stop for a syntax error)
// and the piece it is about; nothing written anywhere.
TEST(SchemaLibrary, EveryBadRuleAsARecord) {
  // The s suffix keeps the NUL of the last line in the text, as the length passed on must count
  // it.
  const std::string text =
      "p.@t.a string\n"
      "p.@t.b  or(port, bogus)\n"
      "p.l-an.c string\n"
      "  p.s.d 'open\n"
      "p.s\n"
      "p.s.e required\n"
      "p.s.f or(port\n"
      "p.s.g str\0ing\n"s;
  std::vector<told_message> told;
  // Starts as some address that is not null, so the null expected below can only come from
  // dts_load_buffer. It is not followed anywhere.
  dts_schema *rules = static_cast<dts_schema *>(static_cast<void *>(&told));  // must become null
  // Both streams are captured around the load alone, and taken back before the first check that
  // could print.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = dts_load_buffer("s", text.data(), text.size(), &rules, keep_message, &told);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(status, DTS_ERR_RULES);
  EXPECT_EQ(rules, nullptr);
  struct expected {
    int line, column;
    const char *text, *subject;
  };
  const expected rows[] = {
      {2, 17, "unrecognized function 'bogus' (dtcheck --list names them all)", "<none>"},
      {3, 2, "bad section name", "l-an"},
      {4, 8, "unterminated string: the quote here is not closed within its element", "<none>"},
      {5, 0, "expected PACKAGE.SECTION.OPTION, not", "p.s"},
      {6, 14, "expected an expression after", "p.s.e"},
      {7, 6, "this element's '(' is never closed:", "or(port"},
      {8, 9, "NUL byte", "<none>"},
  };
  // Stops on a different count, since the loop indexes `rows` by the records told.
  ASSERT_EQ(told.size(), std::size(rows));
  for (size_t i = 0; i < told.size(); ++i) {
    SCOPED_TRACE(rows[i].line);
    EXPECT_EQ(told[i].status, DTS_ERR_RULES);
    EXPECT_EQ(told[i].line, rows[i].line);
    EXPECT_EQ(told[i].column, rows[i].column);
    EXPECT_EQ(told[i].text, rows[i].text);
    EXPECT_EQ(told[i].subject, rows[i].subject);
  }
  told.clear();
  EXPECT_EQ(dts_load_file("/nonexistent/s.schema", &rules, keep_message, &told), DTS_ERR_FILE);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].text, "no such file");
  EXPECT_EQ(told[0].line, 0);
}

// Rules read back as they were written, section rules included.
TEST(SchemaLibrary, RulesFormatAsTheyRead) {
  // Written with single blanks and the flag before the expression, the form dts_format_rule gives,
  // so the round trip can be compared byte for byte.
  const std::string text =
      "a.@t.x required or('a b', port)\nb.s.y list(ip4addr)\nb.s required\nc.@u required\n";
  dts_schema *rules = nullptr;
  ASSERT_EQ(dts_load_buffer("s", text.data(), text.size(), &rules, nullptr, nullptr), DTS_OK);
  std::string written;
  ASSERT_EQ(dts_rule_count(rules), 4u);
  for (size_t i = 0; i < dts_rule_count(rules); ++i) {
    dts_rule rule;
    ASSERT_EQ(dts_rule_at(rules, i, &rule), DTS_OK);
    EXPECT_EQ(rule.line, static_cast<int>(i) + 1);
    char line[128];
    const size_t length = dts_format_rule(&rule, line, sizeof line);
    EXPECT_EQ(length, strlen(line));
    written += std::string(line) + "\n";
  }
  EXPECT_EQ(written, text);
  // Four rules have the indexes 0 to 3, so 4 is the first one refused. There are three packages,
  // since b has two rules, and asking for a fourth gives null.
  dts_rule past;
  EXPECT_EQ(dts_rule_at(rules, 4, &past), DTS_ERR_ARGUMENT);
  EXPECT_EQ(dts_package_count(rules), 3u);
  EXPECT_STREQ(dts_package_name(rules, 2), "c");
  EXPECT_EQ(dts_package_name(rules, 3), nullptr);
  dts_free(rules);
}

// Rules made by hand, not read: those whose line would not read back as
// the same rule are refused (0 and an empty buffer); the others are written
// and read back whole.
TEST(SchemaLibrary, RulesThatWouldNotReadBackAreRefused) {
  // One rule with the line it must give. A null line means the rule must be refused, with length 0
  // and an empty buffer.
  struct made {
    const char *name;
    dts_rule rule;
    const char *line;  // null: refused
  };
  const auto by_type = [](const char *type, const char *option, const char *expression, int required = 0) {
    // Starts with every field zero or null, so a rule has no section and no condition unless the
    // case adds one.
    dts_rule r{};
    r.package = "net";
    r.type = type;
    r.option = option;
    r.expression = expression;
    r.required = required;
    return r;
  };
  dts_rule named = by_type(nullptr, "proto", "string");
  named.section = "lan";
  dts_rule bad_package = named;
  bad_package.package = "n.et";
  dts_rule warned = named;
  warned.severity = DTS_WARNING;
  const made cases[] = {
      {"by type", by_type("iface", "proto", "or('static', 'dhcp')"), "net.@iface.proto or('static', 'dhcp')"},
      {"by name", named, "net.lan.proto string"},
      {"a section rule", by_type("iface", nullptr, nullptr, 1), "net.@iface required"},
      {"a warning", warned, "net.lan.proto warning string"},
      {"a newline in the expression", by_type("iface", "proto", "string\nnet.@iface.mtu port"), nullptr},
      {"a carriage return in the expression", by_type("iface", "proto", "string\r"), nullptr},
      {"no section and no type", by_type(nullptr, "proto", "string"), nullptr},
      {"an empty type", by_type("", "proto", "string"), nullptr},
      {"a type of other bytes", by_type("if ace", "proto", "string"), nullptr},
      {"an option of other bytes", by_type("iface", "pro.to", "string"), nullptr},
      {"a package of other bytes", bad_package, nullptr},
      {"a flag word as the expression", by_type("iface", "proto", "required"), nullptr},
      {"a malformed expression", by_type("iface", "proto", "or(port"), nullptr},
      {"an expression with white space around it", by_type("iface", "proto", " port "), nullptr},
  };
  for (const made &c : cases) {
    SCOPED_TRACE(c.name);
    char line[256];
    // Filled with 'x' so that an empty string afterwards shows that the call wrote the terminator
    // itself, and was not merely given a buffer of zeros.
    memset(line, 'x', sizeof line);
    const size_t length = dts_format_rule(&c.rule, line, sizeof line);
    if (c.line == nullptr) {
      EXPECT_EQ(length, 0u) << line;
      EXPECT_STREQ(line, "");
    } else {
      EXPECT_EQ(length, strlen(c.line));
      EXPECT_STREQ(line, c.line);
      // With no buffer the length still comes back, so a caller can size one first and then write.
      EXPECT_EQ(dts_format_rule(&c.rule, nullptr, 0), length) << "the length alone";
      char small[8];
      EXPECT_EQ(dts_format_rule(&c.rule, small, sizeof small), length);
      EXPECT_EQ(std::string(small), std::string(c.line, sizeof small - 1)) << "cut as snprintf cuts";
    }
  }
  EXPECT_EQ(dts_format_rule(nullptr, nullptr, 0), 0u);
}

// Counts its calls and asks to stop at the first one, so a test can see both whether a check
// reached its sink and whether it stopped there.
int stop_now(void *data, const dts_violation *) {
  ++*static_cast<int *>(data);
  return 1;
}

// Every failure of a check is a code with a message record.
TEST(SchemaLibrary, CheckFailuresAreRecords) {
  fixture_tree tree;
  tree.dir("c");
  // Both options break their rule, so a check that did not stop would call the sink twice.
  tree.write("c/p", "config t 'n'\n\toption v 1\n\toption w 2\n");
  tree.write("file", "");
  const std::string text = "p.@t.v 'x'\np.@t.w 'x'\n";
  dts_schema *rules = nullptr;
  ASSERT_EQ(dts_load_buffer("s", text.data(), text.size(), &rules, nullptr, nullptr), DTS_OK);
  dts_message failure{};
  int calls = 0;
  const std::string dir = tree.path("c"), missing = tree.path("none"), file = tree.path("file");
  EXPECT_EQ(dts_check(rules, missing.c_str(), nullptr, 0, 0, stop_now, &calls, nullptr, &failure), DTS_ERR_DIRECTORY);
  EXPECT_STREQ(failure.text, "no such directory");
  EXPECT_STREQ(failure.source, missing.c_str());
  EXPECT_EQ(dts_check(rules, file.c_str(), nullptr, 0, 0, stop_now, &calls, nullptr, &failure), DTS_ERR_DIRECTORY);
  EXPECT_STREQ(failure.text, "not a directory");
  // The rules know p but not q. One unknown name refuses the whole call before p is checked, as
  // the count of calls shows further down.
  const char *unknown[] = {"p", "q"};
  EXPECT_EQ(dts_check(rules, dir.c_str(), unknown, 2, 0, stop_now, &calls, nullptr, &failure), DTS_ERR_ARGUMENT);
  EXPECT_EQ(std::string(failure.subject, failure.subject_length), "q");
  // The record's texts are the caller's own, as the header says: a caller
  // that frees them first has freed the record's too.
  EXPECT_EQ(failure.subject, unknown[1]);
  EXPECT_EQ(failure.source, dir.c_str());
  // A flag bit the library does not know is refused, not ignored.
  EXPECT_EQ(dts_check(rules, dir.c_str(), nullptr, 0, 1u << 31, stop_now, &calls, nullptr, &failure), DTS_ERR_ARGUMENT);
  EXPECT_EQ(dts_check(rules, nullptr, nullptr, 0, 0, stop_now, &calls, nullptr, &failure), DTS_ERR_ARGUMENT);
  // Every call so far failed before any package was walked, so the sink was not called.
  EXPECT_EQ(calls, 0);
  // A number the check cannot give, so the 1 expected below shows that `found` is filled in even
  // when the sink stops the check.
  size_t found = 9;
  EXPECT_EQ(dts_check(rules, dir.c_str(), nullptr, 0, 0, stop_now, &calls, &found, &failure), DTS_STOPPED);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(found, 1u);
  dts_free(rules);
}

int collect_text(void *data, const dts_violation *v) {
  // Names the full path, line and value, so a finding from another thread's directory would show
  // at once.
  auto *out = static_cast<std::string *>(data);
  *out += std::string(v->file) + ":" + std::to_string(v->line) + ":" + std::string(v->value, v->value_length) + "\n";
  return 0;
}

// One loaded schema, many threads, each checking its own directory, "uci"
// references included: each sees only its own store, every time.
TEST(SchemaLibrary, ThreadsEachCheckTheirOwnDirectory) {
  // Must be at least 2: each store refers to the lan of the next thread, and a single thread would
  // find its own.
  constexpr int THREADS = 6;
  fixture_tree tree;
  std::vector<std::string> dirs, wanted;
  // For thread 5 the store has lan5 with mtu 1005, over the limit of 999, and a zone naming lan5,
  // which exists, and lan0, which exists only in thread 0's directory. A store shared by mistake
  // would make lan0 valid and drop that line.
  for (int t = 0; t < THREADS; ++t) {
    const std::string name = "d" + std::to_string(t);
    tree.dir(name);
    tree.write(name + "/net", "config iface 'lan" + std::to_string(t) + "'\n\toption mtu " +
                                  std::to_string(1000 + t) + "\n");
    tree.write(name + "/fw", "config zone\n\tlist network 'lan" + std::to_string(t) + "'\n\tlist network 'lan" +
                                 std::to_string((t + 1) % THREADS) + "'\n");
    dirs.push_back(tree.path(name));
    // The line for net comes first because the rules name that package first.
    wanted.push_back(dirs.back() + "/net:2:" + std::to_string(1000 + t) + "\n" + dirs.back() + "/fw:3:lan" +
                     std::to_string((t + 1) % THREADS) + "\n");
  }
  const std::string text = "net.@iface.mtu range(1, 999)\nfw.@zone.network uci('net', '@iface')\n";
  dts_schema *rules = nullptr;
  ASSERT_EQ(dts_load_buffer("s", text.data(), text.size(), &rules, nullptr, nullptr), DTS_OK);
  // A counter for each thread, made beforehand, so no two threads write to the same one and no
  // lock is needed.
  std::vector<int> wrong(THREADS, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        std::string report;
        // A failed check and a wrong report count alike. The result is only counted here and
        // judged after the joins, so the threads spend their time checking.
        if (dts_check(rules, dirs[t].c_str(), nullptr, 0, DTS_STRICT, collect_text, &report, nullptr, nullptr) !=
                DTS_OK ||
            report != wanted[t])
          ++wrong[t];
      }
    });
  }
  // All threads use the one schema, so it is freed only after the last of them has ended.
  for (std::thread &thread : threads) thread.join();
  dts_free(rules);
  for (int t = 0; t < THREADS; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
