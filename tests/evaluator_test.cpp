// Literals, combinators, the result-code rule and the entry point.
#include "support.h"

namespace {

const check_case literal_cases[] = {
    {"5", "5", DTR_NUMBER},      {"5", "5.0", DTR_NUMBER},   {"5", " 5", DTR_NUMBER},
    {"5", "+5", DTR_NUMBER},     {"5", "0x5", DTR_NUMBER},   {"5", "5e0", DTR_NUMBER},
    {"5", "5 ", DTR_NONE},       {"5", "5x", DTR_NONE},      {"0", "-0", DTR_NUMBER},
    {"inf", "INFINITY", DTR_NUMBER}, {"-inf", "-inf", DTR_NUMBER}, {"inf", "-inf", DTR_NONE},
    {"16", "0x10", DTR_NUMBER},  {"nan", "nan", DTR_NONE},   {"nan", "x", DTR_NONE},
    {"'abc'", "abc", DTR_STRING}, {"'abc'", "ab", DTR_NONE}, {"'abc'", "abcd", DTR_NONE},
    {"'abc'", "ABC", DTR_NONE},  {"'abc'", "abc'", DTR_NONE},
    {"'a\\'b'", "a'b", DTR_STRING}, {"'a\\'b'", "a\\'b", DTR_NONE},
    {"'a\\\\b'", "a\\b", DTR_STRING}, {"'a\\nb'", "anb", DTR_STRING},
    {"'a\\,b'", "a,b", DTR_STRING}, {"\"a'b\"", "a'b", DTR_STRING},
    {"''", "x", DTR_NONE},
};

TEST(Evaluator, Literals) { expect_cases(literal_cases); }

const check_case combinator_cases[] = {
    {"", "x", DTR_NONE},
    {"or()", "x", DTR_NONE},
    {"and()", "x", DTR_NONE},
    {"not()", "x", DTR_NONE},
    {"neg()", "x", DTR_NONE},
    {"list()", "x", DTR_NONE},
    {"'x', 5", "5", DTR_NUMBER},
    {"5, 'x'", "x", DTR_STRING},
    {"or('x', 5)", "5", DTR_NUMBER},
    {"or('on', 'off')", "on", DTR_STRING},
    {"or('on', 'off')", "of", DTR_NONE},
    {"and('x', 'x')", "x", DTR_STRING},
    {"and('x', 'y')", "x", DTR_NONE},
    {"and(5, 'x')", "5", DTR_NONE},
    {"not('x')", "y", DTR_NONE},
    {"not('x')", "x", DTR_NONE},
    {"and(not('x'), 'y')", "y", DTR_STRING},
    // The code recorded last wins, even inside a failed alternative.
    {"or(and(5, 'x'), not('y'))", "5", DTR_NUMBER},
    {"or(not('x'), 5)", "5", DTR_NONE},
    {"and(5, not('6'))", "5", DTR_NUMBER},
    // neg strips one "!" and the white space after it.
    {"neg('x')", "!x", DTR_STRING},
    {"neg('x')", "! \t x", DTR_STRING},
    {"neg('x')", "x", DTR_STRING},
    {"neg('x')", "!!x", DTR_NONE},
    {"neg('!x')", "!x", DTR_NONE},
    {"neg('')", "!", DTR_STRING},
    {"neg('')", "! ", DTR_STRING},
    {"neg(5, 'x')", "x", DTR_NONE},
    {"neg(list(5))", "!", DTR_NONE},
    {"and(neg('x'), '!x')", "!x", DTR_STRING},
    // list splits at spaces and tabs only.
    {"list(5)", "5 5\t5", DTR_NUMBER},
    {"list(5)", "  5\t5  ", DTR_NUMBER},
    {"list(5)", "5 x 5", DTR_NONE},
    {"list(5)", "5,5", DTR_NONE},
    {"list(5)", "5\n5", DTR_NONE},
    {"list(5)", " \t ", DTR_NONE},
    {"list(5, 'x')", "5 5", DTR_NUMBER},
    {"list('x', 5)", "5 5", DTR_NONE},
    {"list(list(5))", "5 x", DTR_NONE},
    {"list(or('a', 'b'))", "a b a", DTR_STRING},
    {"and(list('a'), 'a a')", "a a", DTR_STRING},
    {"list(neg('a'))", "!a a", DTR_STRING},
    // Dropped elements: the rest is still evaluated.
    {"5, or(1,2", "5", DTR_NUMBER},
};

TEST(Evaluator, Combinators) { expect_cases(combinator_cases); }

TEST(Evaluator, LongListsUseTheHeapCopy) {
  std::string value;
  for (int i = 0; i < 2000; ++i) value += (i % 2) ? " a" : "\ta";
  EXPECT_EQ(dt_parse("list('a')", value.c_str()), DTR_STRING);
  value += " b";
  EXPECT_EQ(dt_parse("list('a')", value.c_str()), DTR_NONE);
}

TEST(Entry, AbsentAndEmptyInputs) {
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
  EXPECT_EQ(parse_captured("or(foo, bar), 'x", "1").output,
            "Syntax error, unrecognized function\n");
}

// Argument i follows argument i-1's whole subtree.
TEST(Arguments, StepOverNestedCalls) {
  compiled_expression got = compile_captured("string(and(5), 8, 'x')");
  ASSERT_TRUE(got.ok);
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
  EXPECT_EQ(dt_to_int32(2147483647.5), INT32_MAX);
  EXPECT_EQ(dt_to_int32(-2147483648.0), INT32_MIN);
  EXPECT_EQ(dt_to_int32(__builtin_inf()), INT32_MAX);
  EXPECT_EQ(dt_to_int32(-__builtin_inf()), INT32_MIN);
  EXPECT_EQ(dt_to_int32(__builtin_nan("")), 0);
}

}  // namespace
