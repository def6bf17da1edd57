// The trace is the evaluation that dt_parse does: the same answer on every
// table, the root's verdict is the answer, and each combinator's steps come
// out as the evaluator took them.
#include <stdio.h>
#include <stdlib.h>

#include "tests/checker_tables.h"
#include "tests/engine_cases.h"
#include "cli/explain.h"
#include "tests/support.h"

namespace {

std::string written(void (*write)(FILE *, const void *), const void *what) {
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  write(out, what);
  fclose(out);
  std::string s(text, size);
  free(text);
  return s;
}

struct traced {
  explained_program p;
  trace t;
  dt_result answer = DTR_NONE;
  const char *value = nullptr;

  traced(const char *code, const char *v) : value(v) {
    EXPECT_TRUE(dt_prepare(&p.program, code, &p.notes)) << code;
    answer = trace_run(&p.program, value, &t);
  }
  ~traced() { trace_free(&t); }
  std::string_view seen() const { return value == nullptr ? "" : value; }
  std::string text() const {
    return written([](FILE *out, const void *self) {
      const traced &me = *static_cast<const traced *>(self);
      explain_text(out, me.p, me.t, me.seen());
    }, this);
  }
  std::string json() const {
    return written([](FILE *out, const void *self) {
      const traced &me = *static_cast<const traced *>(self);
      explain_json(out, me.p, &me.t, me.seen(), me.answer);
    }, this);
  }
};

void expect_sound_trace(const traced &run, const check_case &c) {
  const trace &t = run.t;
  if (c.value == nullptr || *c.value == '\0') {
    EXPECT_EQ(t.used, 0u) << describe(c);
    return;
  }
  ASSERT_GT(t.used, 0u) << describe(c);
  const trace_step &root = t.steps[0];
  EXPECT_EQ(run.answer, root.accepted ? root.code : DTR_NONE) << describe(c);
  for (size_t i = 1; i < t.used; ++i) {
    EXPECT_GT(t.steps[i].depth, 0) << describe(c) << " step " << i;
    EXPECT_LE(t.steps[i].depth, t.steps[i - 1].depth + 1) << describe(c) << " step " << i;
  }
  // A combinator tried exactly the arguments (or pieces) that follow it one
  // level down.
  for (size_t i = 0; i < t.used; ++i) {
    int32_t children = 0;
    for (size_t j = i + 1; j < t.used && t.steps[j].depth > t.steps[i].depth; ++j) {
      if (t.steps[j].depth == t.steps[i].depth + 1) ++children;
    }
    EXPECT_EQ(t.steps[i].tried, children) << describe(c) << " step " << i;
  }
}

TEST(Trace, SameAnswersAsDtParseOnEveryTable) {
  std::vector<std::span<const case_table>> all(std::begin(checker_tables), std::end(checker_tables));
  all.push_back(engine_tables);
  int compared = 0;
  for (const std::span<const case_table> tables : all) {
    for (const case_table &table : tables) {
      for (const check_case &c : table.cases) {
        const traced run(c.code, c.value);
        EXPECT_EQ(run.answer, dt_parse(c.code, c.value)) << table.name << ": " << describe(c);
        EXPECT_EQ(run.answer, c.expected) << table.name << ": " << describe(c);
        expect_sound_trace(run, c);
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 500);
}

struct shape_case {
  const char *code;
  const char *value;
  const char *lines;  // the trace under the result line
};

const shape_case shapes[] = {
    // "or" stops at the first argument that accepts, "and" at the first that
    // rejects; the code comes from the node that recorded it.
    {"or(port, portrange)", "80",
     "  \"80\"  or(port, portrange)  accepted (tried 1 of 2; number, recorded by port)\n"
     "    port  accepted (records number)\n"},
    {"or(port, portrange)", "x",
     "  \"x\"  or(port, portrange)  rejected (tried 2 of 2)\n"
     "    port  rejected: not a whole number (stops at byte 1)\n"
     "    portrange  rejected: not a whole number (stops at byte 1)\n"},
    {"and(integer, max(3), min(0))", "5",
     "  \"5\"  and(integer, max(3), min(0))  rejected (tried 2 of 3)\n"
     "    integer  accepted (records number)\n"
     "    max(3)  rejected: above the maximum 3\n"},
    // A failed alternative can still decide the code.
    {"or(and(integer, max(3)), not('x'))", "5",
     "  \"5\"  or(and(integer, max(3)), not('x'))  accepted (tried 2 of 2; number, recorded by integer)\n"
     "    and(integer, max(3))  rejected (tried 2 of 2)\n"
     "      integer  accepted (records number)\n"
     "      max(3)  rejected: above the maximum 3\n"
     "    not('x')  accepted (number, recorded by integer)\n"
     "      'x'  rejected: differs at byte 1\n"},
    {"not('x')", "y",
     "  \"y\"  not('x')  accepted (no code recorded)\n"
     "    'x'  rejected: differs at byte 1\n"},
    // "neg" hands down the value without its "!" and the white space after.
    {"neg('x')", "! \tx",
     "  \"! \\tx\"  neg('x')  accepted (string, recorded by 'x')\n"
     "    \"x\"  'x'  accepted (records string)\n"},
    {"neg('x')", "x",
     "  \"x\"  neg('x')  accepted (string, recorded by 'x')\n"
     "    'x'  accepted (records string)\n"},
    // "!" alone: the rest handed down is the empty text at the value's end.
    {"neg(string)", "!",
     "  \"!\"  neg(string)  accepted (string, recorded by string)\n"
     "    \"\"  string  accepted (records string)\n"},
    // Pieces with their positions, the one that failed last.
    {"list(or(ip4addr, cidr4))", "10.0.0.1 10.1.0.0/16\t10.0.0.300",
     "  \"10.0.0.1 10.1.0.0/16\\t10.0.0.300\"  list(or(ip4addr, cidr4))  rejected (at piece 3 of 3)\n"
     "    [1 of 3] \"10.0.0.1\"  or(ip4addr, cidr4)  accepted (tried 1 of 2; string, recorded by ip4addr)\n"
     "      ip4addr  accepted (records string)\n"
     "    [2 of 3] \"10.1.0.0/16\"  or(ip4addr, cidr4)  accepted (tried 2 of 2; string, recorded by cidr4)\n"
     "      ip4addr  rejected: '/' at byte 9 is not allowed\n"
     "      cidr4  accepted (records string)\n"
     "    [3 of 3] \"10.0.0.300\"  or(ip4addr, cidr4)  rejected (tried 2 of 2)\n"
     "      ip4addr  rejected: part 4 is 300, above 255\n"
     "      cidr4  rejected: part 4 is 300, above 255\n"},
    // One piece is tested where it stands, without the copy.
    {"list(port)", "  80 ",
     "  \"  80 \"  list(port)  accepted (1 piece; number, recorded by port)\n"
     "    [1 of 1] \"80\"  port  accepted (records number)\n"},
    {"list(port)", " \t ",
     "  \" \\t \"  list(port)  accepted (no piece; no code recorded)\n"},
    // Pieces of pieces, and "neg" inside "list": each text where it lies.
    {"list(list(neg(5)))", "!5 !x",
     "  \"!5 !x\"  list(list(neg(5)))  rejected (at piece 2 of 2)\n"
     "    [1 of 2] \"!5\"  list(neg(5))  accepted (1 piece; number, recorded by 5)\n"
     "      [1 of 1] \"!5\"  neg(5)  accepted (number, recorded by 5)\n"
     "        \"5\"  5  accepted (records number)\n"
     "    [2 of 2] \"!x\"  list(neg(5))  rejected (at piece 1 of 1)\n"
     "      [1 of 1] \"!x\"  neg(5)  rejected\n"
     "        \"x\"  5  rejected: not that number (stops at byte 1)\n"},
    // Several top-level elements: the implicit "or" is the whole expression.
    {" 'on' ,  range (1, 5) ", "3",
     "  \"3\"  'on' ,  range (1, 5)  accepted (tried 2 of 2; number, recorded by range (1, 5))\n"
     "    'on'  rejected: differs at byte 1\n"
     "    range (1, 5)  accepted (records number)\n"},
    {"5, or(1,2", "5",
     "  \"5\"  5  accepted (records number)\n"},
    {"list()", "x",
     "  \"x\"  list()  rejected (no argument)\n"},
    {"'on'", "", "  (empty value: nothing is evaluated)\n"},
    // Nothing of a hostile value reaches the terminal raw.
    {"list(string)", "a\x1b[2J \xff\\",
     "  \"a\\x1b[2J \\xff\\\\\"  list(string)  accepted (2 pieces; string, recorded by string)\n"
     "    [1 of 2] \"a\\x1b[2J\"  string  accepted (records string)\n"
     "    [2 of 2] \"\\xff\\\\\"  string  accepted (records string)\n"},
};

TEST(Trace, EachCombinatorAsEvaluated) {
  for (const shape_case &c : shapes) {
    const traced run(c.code, c.value);
    EXPECT_EQ(run.text(), c.lines) << c.code << " against " << c.value;
    EXPECT_EQ(run.answer, dt_parse(c.code, c.value)) << c.code;
  }
}

TEST(Trace, JsonNestsTheSteps) {
  const traced run("list(neg('a'))", "!a b");
  EXPECT_EQ(run.json(),
            "{\"value\":\"!a b\",\"result\":\"none\",\"reason\":{\"code\":\"not-the-text\","
            "\"phrase\":\"piece 2, 'b': differs at byte 4\",\"figures\":[4],\"piece\":2},\"trace\":"
            "{\"text\":\"list(neg('a'))\",\"kind\":\"call\",\"name\":\"list\",\"value\":\"!a b\","
            "\"verdict\":\"rejected\",\"code\":\"string\",\"recorded\":false,\"arguments\":1,"
            "\"tried\":2,\"pieces\":2,\"reason\":{\"code\":\"piece-rejected\",\"phrase\":"
            "\"piece 2 of 2 rejected\",\"figures\":[2,2]},\"children\":["
            "{\"text\":\"neg('a')\",\"kind\":\"call\",\"name\":\"neg\",\"value\":\"!a\",\"piece\":1,"
            "\"of\":2,\"verdict\":\"accepted\",\"code\":\"string\",\"recorded\":false,"
            "\"arguments\":1,\"tried\":1,\"children\":["
            "{\"text\":\"'a'\",\"kind\":\"text\",\"value\":\"a\",\"verdict\":\"accepted\","
            "\"code\":\"string\",\"recorded\":true,\"children\":[]}]},"
            "{\"text\":\"neg('a')\",\"kind\":\"call\",\"name\":\"neg\",\"value\":\"b\",\"piece\":2,"
            "\"of\":2,\"verdict\":\"rejected\",\"code\":\"string\",\"recorded\":false,"
            "\"arguments\":1,\"tried\":1,\"reason\":{\"code\":\"argument-rejected\",\"phrase\":"
            "\"argument 1 rejected it\",\"figures\":[1]},\"children\":["
            "{\"text\":\"'a'\",\"kind\":\"text\",\"value\":\"b\",\"verdict\":\"rejected\","
            "\"code\":\"string\",\"recorded\":false,\"reason\":{\"code\":\"not-the-text\","
            "\"phrase\":\"differs at byte 1\",\"figures\":[1]},\"children\":[]}]}]}}\n");
}

// A list longer than the limit keeps its answer and the first steps.
// Past the step limit the finished pieces give way to gaps that count them,
// so the piece that decided is kept, with the root and the pieces just
// before it; every step is kept or counted.
TEST(Trace, LongListsKeepTheDecidingSteps) {
  const size_t pieces = 80000;
  std::string value;
  for (size_t i = 1; i <= pieces; ++i) value += i == pieces ? "y" : std::to_string(i % 60000) + " ";
  const traced run("list(or(port, 'x'))", value.c_str());
  EXPECT_EQ(run.answer, DTR_NONE);
  const trace &t = run.t;
  ASSERT_GT(t.used, 0u);
  EXPECT_LE(t.used, TRACE_STEP_LIMIT);
  EXPECT_FALSE(t.cut_short);
  EXPECT_EQ(t.steps[0].tried, static_cast<int32_t>(pieces));
  // The last piece and its two alternatives, as evaluated.
  ASSERT_GE(t.used, 4u);
  const trace_step &piece = t.steps[t.used - 3];
  EXPECT_EQ(piece.piece, static_cast<int32_t>(pieces));
  EXPECT_EQ(piece.of, static_cast<int32_t>(pieces));
  EXPECT_FALSE(piece.accepted);
  EXPECT_EQ(t.steps[t.used - 2].reason.code, DT_REASON_NOT_WHOLE);
  EXPECT_EQ(t.steps[t.used - 1].reason.code, DT_REASON_NOT_THE_TEXT);
  size_t kept = 0, in_gaps = 0, gaps = 0;
  for (size_t i = 0; i < t.used; ++i) {
    if (t.steps[i].node < 0) {
      ++gaps;
      in_gaps += t.steps[i].left_out;
      EXPECT_EQ(t.steps[i].depth, 1);
    } else {
      ++kept;
    }
  }
  EXPECT_EQ(gaps, 1u);  // gaps that meet are one
  EXPECT_EQ(in_gaps, t.left_out);
  // Each piece but the last passes as a port: "or" tries one argument.
  EXPECT_EQ(kept + in_gaps, 1 + 2 * (pieces - 1) + 3);
  const std::string text = run.text();
  EXPECT_NE(text.find("\n    ... " + std::to_string(in_gaps) + " steps not shown\n"), std::string::npos);
  EXPECT_NE(text.find("    [80000 of 80000] \"y\"  or(port, 'x')  rejected (tried 2 of 2)\n"
                      "      port  rejected: not a whole number (stops at byte 1)\n"),
            std::string::npos);
  EXPECT_EQ(text.find("more steps not shown"), std::string::npos);
  const std::string json = run.json();
  EXPECT_NE(json.find("{\"left_out\":" + std::to_string(in_gaps) + ",\"children\":[]}"), std::string::npos);
  EXPECT_NE(json.find("\"piece\":80000,\"of\":80000"), std::string::npos);
}

// A list that passes past the limit keeps its last pieces the same way.
TEST(Trace, LongAcceptedListsCountEveryStep) {
  const size_t pieces = TRACE_STEP_LIMIT + 5000;
  std::string value;
  for (size_t i = 0; i < pieces; ++i) value += "a ";
  const traced run("list('a')", value.c_str());
  EXPECT_EQ(run.answer, DTR_STRING);
  const trace &t = run.t;
  EXPECT_LE(t.used, TRACE_STEP_LIMIT);
  EXPECT_EQ(t.used + t.left_out - 1, pieces + 1);  // one gap among the steps
  EXPECT_EQ(t.steps[t.used - 1].piece, static_cast<int32_t>(pieces));
  EXPECT_TRUE(t.steps[0].accepted);
}

// Where each node stands in the text, and where the compiler stopped.
TEST(Trace, CompilerNotes) {
  explained_program p;
  const char *code = " or( port ,  range (1, 5) ) ,\t'a\\,b' ";
  ASSERT_TRUE(dt_prepare(&p.program, code, &p.notes));
  const char *texts[] = {"or( port ,  range (1, 5) ) ,\t'a\\,b'", "or( port ,  range (1, 5) )",
                         "port", "range (1, 5)", "1", "5", "'a\\,b'"};
  ASSERT_EQ(p.program.ctx.used, 7);
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(node_text(p, i), texts[i]) << i;

  const struct {
    const char *code;
    size_t stopped;
  } malformed[] = {
      {"or(port, portrnge)", 9},       {"integer port", 8},   {"or(1 x)", 5},
      {"or('abc, 1)", 3},              {"integer, ", 9},      {"or(1, )", 6},
      {"1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 7", 61},
  };
  for (const auto &m : malformed) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(dt_prepare(&p.program, m.code, &p.notes)) << m.code;
    fflush(stdout);
    EXPECT_NE(testing::internal::GetCapturedStdout(), "") << m.code;
    ASSERT_NE(p.notes.stopped, nullptr) << m.code;
    EXPECT_EQ(static_cast<size_t>(p.notes.stopped - m.code), m.stopped) << m.code;
  }
}

}  // namespace
