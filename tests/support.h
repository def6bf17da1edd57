// Before editing anything here, read CONTRIBUTING.md at the project root.
// Helpers shared by the tests: run dt_parse with its output captured, and
// compile an expression into a context to look at its nodes.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/label_index.h"
#include <dtcheck.h>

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
  ctx->nodes[0].checker = &dt_checkers[DT_OR_ROW];
}

// The registry row named exactly by `label`, or null: the compilers' lookup.
inline const dt_checker *label_row(std::string_view label) {
  return dt_find_label(label.data(), label.size());
}

inline compiled_expression compile_captured(const char *code) {
  compiled_expression out{};
  install_test_root(&out.ctx);
  fflush(stdout);
  testing::internal::CaptureStdout();
  out.ok = dt_compile_text(&out.ctx, code);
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

// With DTCHECK_CASE_ROWS naming a file, every row that expect_cases runs is
// appended to it as expression and value, each ended by a NUL byte: the rows
// that tests/tools_agree.sh puts to two builds of the tool.
inline void record_case_row(const check_case &c) {
  static FILE *const rows = [] {
    const char *path = getenv("DTCHECK_CASE_ROWS");
    return path != nullptr && *path != '\0' ? fopen(path, "ab") : nullptr;
  }();
  if (rows == nullptr || c.code == nullptr || c.value == nullptr) return;
  fwrite(c.code, 1, strlen(c.code) + 1, rows);
  fwrite(c.value, 1, strlen(c.value) + 1, rows);
  fflush(rows);
}

// Runs a table through dt_parse, expecting no output for any row.
inline void expect_cases(const check_case *begin, const check_case *end) {
  for (const check_case *c = begin; c != end; ++c) {
    record_case_row(*c);
    const parse_outcome got = parse_captured(c->code, c->value);
    EXPECT_EQ(got.code, c->expected) << describe(*c);
    EXPECT_EQ(got.output, "") << describe(*c);
  }
}

template <size_t N>
void expect_cases(const check_case (&table)[N]) {
  expect_cases(table, table + N);
}
