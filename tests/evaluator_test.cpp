// Literals, combinators, the result-code rule and the entry point.
#include "tests/engine_cases.h"

namespace {

// Runs the shared tables through the evaluator, then checks what a table row cannot express:
// values too long for the stack, null inputs, the text printed for a bad expression, and the
// argument readers called directly on a compiled expression. The argument tests set the context's
// cursor by hand, since no evaluation has placed it.
TEST(Evaluator, Literals) { expect_cases(literal_cases); }

TEST(Evaluator, Combinators) { expect_cases(combinator_cases); }

TEST(Evaluator, LongListsUseTheHeapCopy) {
  std::string value;
  // Both separators alternate, which makes 4000 bytes, far beyond the 255 that heap_test.cpp
  // expects to stay on the stack.
  for (int i = 0; i < 2000; ++i) value += (i % 2) ? " a" : "\ta";
  EXPECT_EQ(dt_parse("list('a')", value.c_str()), DTR_STRING);
  // The one bad piece comes last, so a copy cut short would still pass as a list of a's.
  value += " b";
  EXPECT_EQ(dt_parse("list('a')", value.c_str()), DTR_NONE);
}

TEST(Entry, AbsentAndEmptyInputs) {
  // An unknown name prints an error for the value "1" below; silence here shows that a null or
  // empty value is refused first.
  EXPECT_EQ(parse_captured("foo", nullptr).output, "");
  EXPECT_EQ(parse_captured("foo", "").output, "");
  const parse_outcome bad = parse_captured("foo", "1");
  EXPECT_EQ(bad.code, DTR_NONE);
  EXPECT_EQ(bad.output, "Syntax error, unrecognized function\n");
  const parse_outcome no_code = parse_captured(nullptr, "1");
  EXPECT_EQ(no_code.code, DTR_NONE);
  EXPECT_EQ(no_code.output, "");
  EXPECT_EQ(parse_captured(nullptr, nullptr).code, DTR_NONE);
  EXPECT_EQ(parse_captured("'x'", "").code, DTR_NONE);
}

TEST(Entry, OneMessagePerCall) {
  // The expression holds two unknown names and an unclosed quote, yet the whole output must be one
  // line.
  EXPECT_EQ(parse_captured("or(foo, bar), 'x", "1").output,
            "Syntax error, unrecognized function\n");
}

// Argument i follows argument i-1's whole subtree.
TEST(Arguments, StepOverNestedCalls) {
  compiled_expression got = compile_captured("string(and(5), 8, 'x')");
  ASSERT_TRUE(got.ok);
  // Node 1 is the string call and its arguments start at node 2: and(5) fills nodes 2 and 3, so
  // argument 1, the 8, is node 4.
  got.ctx.cursor = 2;
  const int32_t argc = got.ctx.nodes[1].count;
  ASSERT_EQ(argc, 3);
  EXPECT_EQ(dt_arg(&got.ctx, argc, 0)->kind, NODE_CALL);
  int32_t bound = 0;
  EXPECT_FALSE(dt_arg_int(&got.ctx, argc, 0, &bound));
  ASSERT_TRUE(dt_arg_int(&got.ctx, argc, 1, &bound));
  EXPECT_EQ(bound, 8);
  std::string_view text;
  ASSERT_TRUE(dt_arg_text(&got.ctx, argc, 2, &text));
  EXPECT_EQ(text, "x");
  EXPECT_EQ(dt_arg(&got.ctx, argc, 3), nullptr);
  EXPECT_EQ(dt_arg(&got.ctx, argc, -1), nullptr);
}

TEST(Arguments, NumbersTruncateAndSaturate) {
  EXPECT_EQ(dt_to_int32(3.9), 3);
  EXPECT_EQ(dt_to_int32(-3.9), -3);
  EXPECT_EQ(dt_to_int32(1e10), INT32_MAX);
  EXPECT_EQ(dt_to_int32(-1e10), INT32_MIN);
  // This lies above INT32_MAX although its truncation fits; both routes give the same answer.
  // Casting an out-of-range double is undefined in C++, so the limits must be applied before the
  // cast.
  EXPECT_EQ(dt_to_int32(2147483647.5), INT32_MAX);
  EXPECT_EQ(dt_to_int32(-2147483648.0), INT32_MIN);
  EXPECT_EQ(dt_to_int32(__builtin_inf()), INT32_MAX);
  EXPECT_EQ(dt_to_int32(-__builtin_inf()), INT32_MIN);
  EXPECT_EQ(dt_to_int32(__builtin_nan("")), 0);
}

}  // namespace
