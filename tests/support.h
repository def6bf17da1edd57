// Before editing anything here, read CONTRIBUTING.md at the project root.
// Helpers shared by the tests: run dt_parse with its output captured, and
// compile an expression into a context to look at its nodes.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "compiler.h"
#include "context.h"
#include "dtcheck.h"

// The compiler's six messages, as a test captures them.
constexpr const char *TOO_LONG = "Syntax error, expression too long\n";
constexpr const char *UNTERMINATED = "Syntax error, unterminated string\n";
constexpr const char *EOF_MSG = "Syntax error, unexpected EOF\n";
constexpr const char *UNRECOGNIZED = "Syntax error, unrecognized function\n";
constexpr const char *AFTER_LABEL = "Syntax error, expected '(' or EOF after function label\n";
constexpr const char *AFTER_LITERAL = "Syntax error, expected ',' after literal\n";

struct parse_outcome {
  dt_result code;
  std::string output;  // what dt_parse wrote to standard output
};

inline parse_outcome parse_captured(const char *code, const char *value) {
  fflush(stdout);
  testing::internal::CaptureStdout();
  const dt_result result = dt_parse(code, value);
  fflush(stdout);
  return {result, testing::internal::GetCapturedStdout()};
}

// The context dt_parse would evaluate, and whether the text compiled.
struct compiled_expression {
  dt_context ctx;
  bool ok;
  std::string output;
};

// A zeroed context holding the root alone, as the compiler expects it.
inline void install_test_root(dt_context *ctx) {
  memset(ctx, 0, sizeof *ctx);
  ctx->used = 1;
  ctx->nodes[0].kind = NODE_CALL;
  ctx->nodes[0].checker = &dt_checkers[0];
}

inline compiled_expression compile_captured(const char *code) {
  compiled_expression out{};
  install_test_root(&out.ctx);
  fflush(stdout);
  testing::internal::CaptureStdout();
  out.ok = dt_compile(&out.ctx, code, code + strlen(code));
  fflush(stdout);
  out.output = testing::internal::GetCapturedStdout();
  return out;
}

// One row of a table of checks: expression, value, expected code.
struct check_case {
  const char *code;
  const char *value;
  dt_result expected;
};

inline std::string describe(const check_case &c) {
  return std::string("dt_parse(\"") + c.code + "\", \"" + (c.value ? c.value : "(null)") + "\")";
}

// Runs a table through dt_parse, expecting no output for any row.
inline void expect_cases(const check_case *begin, const check_case *end) {
  for (const check_case *c = begin; c != end; ++c) {
    const parse_outcome got = parse_captured(c->code, c->value);
    EXPECT_EQ(got.code, c->expected) << describe(*c);
    EXPECT_EQ(got.output, "") << describe(*c);
  }
}

template <size_t N>
void expect_cases(const check_case (&table)[N]) {
  expect_cases(table, table + N);
}
