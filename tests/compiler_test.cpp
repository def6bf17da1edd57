// The compiler's splits, limits and six messages.
#include <string>

#include "checkers/checkers.h"
#include "engine/combinators.h"
#include "tests/engine_cases.h"
#include "tests/numeric_cases.h"
#include "tests/support.h"
#include "tests/text_cases.h"

namespace {

struct compile_case {
  const char *code;
  const char *message;  // "" when it compiles
  int32_t top_level;    // elements under the root when it compiles
};

const compile_case compile_cases[] = {
    // Empty elements vanish silently.
    {"", "", 0},
    {",", "", 0},
    {",,", "", 0},
    {"integer,,port", "", 2},
    {",integer", "", 1},
    {"integer,", "", 1},
    {"integer, ,port", UNRECOGNIZED, 0},
    {"integer, ", EOF_MSG, 0},
    {" ", EOF_MSG, 0},
    {"\t", EOF_MSG, 0},
    // White space around tokens.
    {"or()", "", 1},
    {"or( )", UNRECOGNIZED, 0},
    {"or(1, )", UNRECOGNIZED, 0},
    {"or(, 1)", "", 1},
    {"or(1,)", "", 1},
    {"or( 1 , 2 )", "", 1},
    {"range (1, 5)", "", 1},
    {"list ( integer )", "", 1},
    {"integer ,port", "", 2},
    {"integer\n,\tport", "", 2},
    // Unclosed elements are dropped with everything after them.
    {"integer, range(1,5", "", 1},
    {"or('x'", "", 0},
    {"'a(b'", "", 0},
    {"integer\\", "", 0},
    // Stray parentheses.
    {"integer)", AFTER_LABEL, 0},
    {"integer)(", AFTER_LABEL, 0},
    {")integer", UNRECOGNIZED, 0},
    {")", UNRECOGNIZED, 0},
    {"(1)", UNRECOGNIZED, 0},
    {"or(1))", AFTER_LITERAL, 0},
    {"or(integer,port))", AFTER_LABEL, 0},
    // The scan knows nothing of quotes.
    {"'a)', 'b'", "", 2},
    {"or('a)b')", "", 1},
    {"or('a)', 'b')", AFTER_LITERAL, 0},
    {"or('a,b')", UNTERMINATED, 0},
    {"'a,b'", UNTERMINATED, 0},
    {"'a\\,b'", "", 1},
    // Literals.
    {"'a'b", AFTER_LITERAL, 0},
    {"5x", AFTER_LITERAL, 0},
    {"1 2", AFTER_LITERAL, 0},
    {"1.5.3", AFTER_LITERAL, 0},
    {"0x", AFTER_LITERAL, 0},
    {"'a' 'b'", AFTER_LITERAL, 0},
    {"integer'a'", AFTER_LABEL, 0},
    {"integer port", AFTER_LABEL, 0},
    {"'abc", UNTERMINATED, 0},
    {"'a\\'", UNTERMINATED, 0},
    {"\"a'b\"", "", 1},
    {"''", "", 1},
    {"\"\"", "", 1},
    // Labels are exact and case-sensitive; numbers come first.
    {"INTEGER", UNRECOGNIZED, 0},
    {"int", UNRECOGNIZED, 0},
    {"integers", UNRECOGNIZED, 0},
    {"foo", UNRECOGNIZED, 0},
    {"_x", UNRECOGNIZED, 0},
    {"-", UNRECOGNIZED, 0},
    {"inf", "", 1},
    {"INF", "", 1},
    {"-inf", "", 1},
    {"infinity", "", 1},
    {"nan", "", 1},
    {"nan(123)", "", 1},
    // Errors in text order: the first failing element decides.
    {"foo, 'x", UNRECOGNIZED, 0},
    {"'x, foo", UNTERMINATED, 0},
    {"or(foo), 5x", UNRECOGNIZED, 0},
};

TEST(Compiler, SplitsAndMessages) {
  for (const compile_case &c : compile_cases) {
    const compiled_expression got = compile_captured(c.code);
    EXPECT_EQ(got.output, c.message) << "code: [" << c.code << "]";
    EXPECT_EQ(got.ok, *c.message == '\0') << "code: [" << c.code << "]";
    if (got.ok) {
      EXPECT_EQ(got.ctx.nodes[0].count, c.top_level) << "code: [" << c.code << "]";
      EXPECT_EQ(got.ctx.nodes[0].next, got.ctx.used) << "code: [" << c.code << "]";
    }
  }
}

std::string repeat(const std::string &piece, int times, const std::string &sep = "") {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i ? sep : "") + piece;
  return out;
}

TEST(Compiler, ThirtyOneSlotsAtMost) {
  EXPECT_EQ(compile_captured(repeat("1", 30, ",").c_str()).output, "");
  EXPECT_EQ(compile_captured(repeat("1", 31, ",").c_str()).output, TOO_LONG);
  const std::string nested29 = repeat("or(", 29) + "1" + repeat(")", 29);
  const std::string nested30 = repeat("or(", 30) + "1" + repeat(")", 30);
  const compiled_expression ok = compile_captured(nested29.c_str());
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.ctx.used, 31);
  EXPECT_EQ(compile_captured(nested30.c_str()).output, TOO_LONG);
  // Empty elements take no slot.
  EXPECT_EQ(compile_captured((repeat("1", 30, ",") + ",,,").c_str()).output, "");
}

// The node count a tool tells for a text over the limit is the compiler's
// own: on every text that compiles, the nodes it wrote.
TEST(Compiler, NodeCountIsWhatTheCompilerWrites) {
  auto expect_count = [](const char *code) {
    const compiled_expression got = compile_captured(code);
    if (got.ok) {
      EXPECT_EQ(dt_count_nodes(code, 1000), got.ctx.used - 1) << "code: [" << code << "]";
    }
  };
  for (const compile_case &c : compile_cases) expect_count(c.code);
  for (std::span<const case_table> tables : {std::span<const case_table>(engine_tables),
                                             std::span<const case_table>(numeric_tables),
                                             std::span<const case_table>(text_tables)})
    for (const case_table &table : tables)
      for (const check_case &c : table.cases) expect_count(c.code);
  // Quirks of the split count as the compiler splits.
  for (const char *code : {"'a)', 'b'", "'a)', or(range(1, 2), port)", "or(x\\,y)", "or('a\\)')",
                           "list ( integer ) , port", "nan(123)", "or(), and(), ,", "range(1,5)x"})
    expect_count(code);
}

struct count_case {
  std::string code;
  int32_t nodes;
};

TEST(Compiler, NodeCountPastTheLimit) {
  const count_case cases[] = {
      {repeat("1", DT_MOST_WRITTEN_NODES, ","), DT_MOST_WRITTEN_NODES},
      {repeat("1", DT_MOST_WRITTEN_NODES + 1, ","), DT_MOST_WRITTEN_NODES + 1},
      // or and 30 numbers: 31 nodes, one too many.
      {"or(" + repeat("1", 30, ",") + ")", 31},
      {repeat("or(", 40) + "1" + repeat(")", 40), 41},
      {"list(or(" + repeat("range(1, 2)", 11, ", ") + "))", 35},
      // An element the compiler would refuse counts as it stands.
      {"foo(1, 2), " + repeat("'x'", 30, ","), 33},
      {repeat("1", 5000, ","), 1000},
      {repeat("list(", 1 << 12) + "1" + repeat(")", 1 << 12), 1000},
      {repeat("list(", 1 << 12), 0},
  };
  for (const count_case &c : cases) {
    EXPECT_EQ(dt_count_nodes(c.code.c_str(), 1000), c.nodes) << c.code.substr(0, 80);
    if (c.nodes <= DT_MOST_WRITTEN_NODES) {
      EXPECT_TRUE(compile_captured(c.code.c_str()).ok) << c.code.substr(0, 80);
    } else if (c.code.compare(0, 3, "foo") != 0) {
      EXPECT_EQ(compile_captured(c.code.c_str()).output, TOO_LONG) << c.code.substr(0, 80);
    }
  }
  // The count goes no deeper than `most` into nested calls.
  const std::string deep = repeat("list(", 1 << 18) + "1" + repeat(")", 1 << 18);
  EXPECT_EQ(dt_count_nodes(deep.c_str(), 100), 100);
  EXPECT_EQ(dt_count_nodes("or(1, 2, 3)", 3), 3);
  EXPECT_EQ(dt_count_nodes("or(1, 2, 3)", 4), 4);
  EXPECT_EQ(dt_count_nodes("or(1, 2, 3)", 5), 4);
}

// Elements the scan leaves out without a message, for a tool to warn of;
// the notes keep the first.
TEST(Compiler, ElementsLeftOut) {
  struct left_case {
    const char *code;
    const char *left;  // the element's text as the scan split it; null: none left out
    dt_left_why why;
  };
  const left_case cases[] = {
      {"port", nullptr, DT_LEFT_NONE},
      {"or(port, range(1, 5))", nullptr, DT_LEFT_NONE},
      {"range(1,", "range(1,", DT_LEFT_UNCLOSED},
      {"port, range(1,", " range(1,", DT_LEFT_UNCLOSED},
      {"port, range(1, 5", " range(1, 5", DT_LEFT_UNCLOSED},
      {"'a(b'", "'a(b'", DT_LEFT_UNCLOSED},
      {"port, or(1, 2", " or(1, 2", DT_LEFT_UNCLOSED},
      {"integer\\", "integer\\", DT_LEFT_ESCAPED_END},
      {"port, range\\", " range\\", DT_LEFT_ESCAPED_END},
      // Inside arguments: the split's depth starts below zero after "a)".
      {"'a)', or(range(1,)", "range(1,", DT_LEFT_UNCLOSED},
      {"port, (, range(1,", " (, range(1,", DT_LEFT_UNCLOSED},
      // Of two, the first the scan leaves out: the inner one, met first.
      {"'a)', or(range(1,), port(", "range(1,", DT_LEFT_UNCLOSED},
  };
  for (const left_case &c : cases) {
    dt_context ctx{};
    install_test_root(&ctx);
    dt_compile_notes notes{};
    notes.quiet = true;
    const bool ok = dt_compile_text(&ctx, c.code, &notes);
    EXPECT_TRUE(ok) << c.code;
    EXPECT_EQ(notes.left.why, c.why) << c.code;
    if (c.left == nullptr) {
      EXPECT_EQ(notes.left.start, nullptr) << c.code;
      continue;
    }
    ASSERT_NE(notes.left.start, nullptr) << c.code;
    EXPECT_EQ(std::string(notes.left.start, notes.left.end), c.left) << c.code;
  }
}

TEST(Compiler, NodeLayout) {
  const compiled_expression got = compile_captured("or(range(1, 5), 'a\\'b'), port");
  ASSERT_TRUE(got.ok);
  const dt_node *n = got.ctx.nodes;
  ASSERT_EQ(got.ctx.used, 7);
  EXPECT_EQ(n[0].count, 2);
  EXPECT_EQ(n[1].kind, NODE_CALL);
  EXPECT_STREQ(n[1].checker->name, "or");
  EXPECT_EQ(n[1].count, 2);
  EXPECT_EQ(n[1].next, 6);
  EXPECT_STREQ(n[2].checker->name, "range");
  EXPECT_EQ(n[2].next, 5);
  EXPECT_EQ(n[3].kind, NODE_NUMBER);
  EXPECT_EQ(n[3].number, 1.0);
  EXPECT_EQ(n[4].number, 5.0);
  EXPECT_EQ(n[5].kind, NODE_STRING);
  EXPECT_EQ(std::string(n[5].text, static_cast<size_t>(n[5].count)), "a\\'b");
  EXPECT_STREQ(n[6].checker->name, "port");
  EXPECT_EQ(n[6].next, 7);
  for (int32_t i = got.ctx.used; i < DT_MAX_NODES; ++i) EXPECT_EQ(n[i].kind, NODE_NONE);
}

TEST(Compiler, LabelsMatchWholeNames) {
  ASSERT_NE(label_row("ipmask"), nullptr);
  EXPECT_EQ(label_row("ipmask")->check, check_ipmask);
  ASSERT_NE(label_row("host"), nullptr);
  EXPECT_EQ(label_row("host")->check, check_host);
  EXPECT_EQ(label_row("or"), &dt_checkers[DT_OR_ROW]);
  EXPECT_EQ(label_row("or")->check, check_or);
  EXPECT_EQ(label_row("uci"), &dt_checkers[DT_UCI_ROW]);
  EXPECT_EQ(label_row("uci")->check, check_uci);
  EXPECT_EQ(label_row(""), nullptr);
  EXPECT_EQ(label_row("ipmask46"), nullptr);
  for (int32_t i = 0; i < DT_CHECKER_COUNT; ++i) {
    EXPECT_EQ(label_row(dt_checkers[i].name), &dt_checkers[i]) << dt_checkers[i].name;
  }
  EXPECT_EQ(dt_checkers[DT_CHECKER_COUNT].name, nullptr);
  EXPECT_EQ(dt_checkers[DT_CHECKER_COUNT].check, nullptr);
}

// Deep or wide texts stay linear and never recurse past the node limit.
TEST(Compiler, HugeExpressionsAreBounded) {
  const size_t mib = size_t{1} << 20;
  const std::string opens(mib, '(');
  EXPECT_EQ(compile_captured(opens.c_str()).output, "");
  EXPECT_EQ(compile_captured(repeat("or(", 1 << 18).c_str()).output, "");
  const std::string closed = repeat("or(", 1 << 17) + "1" + repeat(")", 1 << 17);
  EXPECT_EQ(compile_captured(closed.c_str()).output, TOO_LONG);
  const std::string commas(mib, ',');
  EXPECT_TRUE(compile_captured(commas.c_str()).ok);
  const std::string literal = "'" + std::string(mib, 'x') + "'";
  EXPECT_TRUE(compile_captured(literal.c_str()).ok);
  EXPECT_EQ(compile_captured(std::string(mib, ')').c_str()).output, UNRECOGNIZED);
}

}  // namespace
