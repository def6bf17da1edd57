// Before editing anything here, read CONTRIBUTING.md at the project root.
// dt_parse first tries a one-pass compiler for the common shape of
// expressions. Whenever it takes an expression, its nodes must be exactly
// those of the full compiler; it must take the common forms and leave the
// quirky ones to the full compiler.
#include <string>
#include <vector>

#include "tests/joined.h"
#include "tests/support.h"

namespace {

// What one run of the one-pass compiler leaves behind. When `taken` is false the nodes in `ctx`
// are not compared with anything.
struct simple_result {
  dt_context ctx;
  bool taken;
  bool calls_store;
};

// Runs the one-pass compiler on a zeroed context and checks that it prints nothing, whether it
// takes the expression or not. The zeroing matters to expect_same_nodes, which also compares the
// slot after the last node.
simple_result compile_simple(const char *code) {
  simple_result out{};
  install_test_root(&out.ctx);
  // Text still buffered from earlier would otherwise land in the capture and fail the check for
  // silence.
  fflush(stdout);
  testing::internal::CaptureStdout();
  out.taken = dt_compile_simple(&out.ctx, code, &out.calls_store);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << code;
  return out;
}

// Same nodes, field by field, up to and including the zero slot at `used`.
void expect_same_nodes(const std::string &code) {
  const simple_result simple = compile_simple(code.c_str());
  // Leaving an expression to the full compiler is allowed, so this passes quietly; callers that
  // require a taken expression check that themselves.
  if (!simple.taken) return;
  const compiled_expression full = compile_captured(code.c_str());
  ASSERT_TRUE(full.ok) << "[" << code << "]: " << full.output;
  ASSERT_EQ(simple.ctx.used, full.ctx.used) << "[" << code << "]";
  // The expected flag is worked out from the full compiler's nodes: true as soon as one call node
  // has the checker row of "uci", however deeply it is nested.
  bool full_calls_store = false;
  for (int32_t i = 1; i < full.ctx.used; ++i) {
    const dt_node &node = full.ctx.nodes[i];
    if (node.kind == NODE_CALL && node.checker == label_row("uci")) full_calls_store = true;
  }
  EXPECT_EQ(simple.calls_store, full_calls_store) << "[" << code << "]";
  // The second bound matters when the nodes fill the array: `used` is then no longer a valid
  // index.
  for (int32_t i = 0; i <= full.ctx.used && i < DT_MAX_NODES; ++i) {
    const dt_node &a = simple.ctx.nodes[i];
    const dt_node &b = full.ctx.nodes[i];
    EXPECT_EQ(a.kind, b.kind) << "[" << code << "] node " << i;
    EXPECT_EQ(a.end, b.end) << "[" << code << "] node " << i;
    EXPECT_EQ(a.count, b.count) << "[" << code << "] node " << i;
    EXPECT_EQ(a.next, b.next) << "[" << code << "] node " << i;
    // The kind decides which payload is compared. Numbers are compared as bytes, because with == a
    // NaN would differ from itself and -0 would equal 0.
    if (b.kind == NODE_NUMBER) {
      EXPECT_EQ(memcmp(&a.number, &b.number, sizeof a.number), 0) << "[" << code << "] node " << i;
    } else if (b.kind == NODE_STRING) {
      EXPECT_EQ(a.text, b.text) << "[" << code << "] node " << i;
    } else if (b.kind == NODE_CALL) {
      EXPECT_EQ(a.checker, b.checker) << "[" << code << "] node " << i;
    }
  }
}

TEST(SimpleCompile, TakesTheCommonForms) {
  for (const char *code : {"port", "or(port, portrange)", "range(1, 65535)", "list(ip4addr)",
                           "or('on', 'off')", "and(uinteger, max(9))", " list ( integer ) ",
                           "or(list(neg(ip4addr)), 'x y', \"a'b\", -1.5, 0x10, inf, nan(1))",
                           "integer,\tport\n", "rangelength(8, 63)", "uci('network', '@interface')",
                           "min(0)", "regex('^[a-z]+$')", "or(port, uci('a', 'b'))"}) {
    // Checked separately, since expect_same_nodes says nothing about an expression that was not
    // taken.
    EXPECT_TRUE(compile_simple(code).taken) << code;
    expect_same_nodes(code);
  }
}

TEST(SimpleCompile, LeavesTheQuirksToTheFullCompiler) {
  for (const char *code : {"", "or()", "or(,1)", "or(1,)", "integer, range(1,5", "or('a)b')",
                           "'a\\,b'", "'a,b'", "5x", "1 2", "integer port", "integer)",
                           "or(integer,port))", "foo", "or(foo)", "integer\\", "'abc",
                           "or(a)b", "port,", "nan(1,2)"}) {
    EXPECT_FALSE(compile_simple(code).taken) << "[" << code << "]";
  }
}

// Random expressions near the common shape, quirks mixed in.
struct expression_maker {
  // Xorshift state. It must start nonzero, because shifts and xors of zero give zero forever.
  struct { uint64_t x; } state;
  // Steps the state and reduces it to 0..n-1; `n` must not be zero.
  uint32_t next(uint32_t n) {
    state.x ^= state.x << 13;
    state.x ^= state.x >> 7;
    state.x ^= state.x << 17;
    return static_cast<uint32_t>(state.x % n);
  }
  // Three of the eight entries are empty, so about three gaps in eight get no space. The 8 must
  // match the table's length.
  std::string space() {
    static const char *const spaces[] = {"", "", "", " ", "  ", "\t", "\n", " \v"};
    return spaces[next(8)];
  }
  // Bare commas, parentheses and a backslash are among the tokens, so the result is often
  // unbalanced or malformed.
  std::string token() {
    static const char *const tokens[] = {
        "port", "portrange", "ip4addr", "or", "and", "not", "neg", "list", "range", "min",
        "integer", "bool", "host", "hostname", "int", "Port", "x", "_", "1", "-2", "65535",
        "1.5", "0x10", "1e3", "inf", "-inf", "nan", "nan(12)", ".5", "+", "'on'", "''",
        "\"x y\"", "'a\\'b'", "'a)'", "'a,b'", "'a(b'", "\"a'b\"", "\\", ",", "(", ")", "5x",
        "uci", "uciname", "'network'", "007", "-0", "123456789012345", "1234567890123456",
        "9.", "1e", "0x1p4", "+7", "0", "Inf", "infinity", "NaN"};
    return tokens[next(sizeof tokens / sizeof tokens[0])];
  }
  // Any token, even a number or a string, may get an argument list, with a chance of one in three.
  // Depths 0 to 2 can open one and depth 3 cannot, which ends the recursion with elements().
  std::string element(int depth) {
    std::string s = joined(space(), token(), space());
    if (depth < 3 && next(3) == 0) s += joined("(", elements(depth + 1), ")", space());
    return s;
  }
  // Joins one to four elements with commas.
  std::string elements(int depth) {
    std::string s = element(depth);
    const uint32_t more = next(4);
    for (uint32_t i = 0; i < more; ++i) s += joined(",", element(depth));
    return s;
  }
};

TEST(SimpleCompile, SameNodesAsTheFullCompilerOnRandomExpressions) {
  expression_maker maker{{0x2545f4914f6cdd1dull}};
  int taken = 0;
  const int total = 20000;
  for (int i = 0; i < total; ++i) {
    const std::string code = maker.elements(0);
    if (compile_simple(code.c_str()).taken) ++taken;
    expect_same_nodes(code);
  }
  // The comparison means something only if many were taken.
  EXPECT_GT(taken, total / 20);
}

}  // namespace
