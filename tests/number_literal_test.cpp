// Before editing anything here, read CONTRIBUTING.md at the project root.
// The compiler reads number literals without strtod where it can; on every
// token it must end where strtod ends and give the same double, bit for bit.
#include <locale.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/support.h"

namespace {

std::vector<std::string> number_tokens() {
  // Among the long heads, 9007199254740993 is 2^53 + 1, which no double holds, so reading it needs
  // correct rounding.
  std::vector<std::string> heads = {"0", "5", "07", "65535", "-0", "+0", "-1", "+12",
                                    "123456789012345", "1234567890123456", "99999999999999999999",
                                    "9007199254740993", "-9007199254740993", "00000000000000000001",
                                    ".5", "-.5", "1.", "1.5", "0x10", "0X1f", "0x", "00x1", "1e5",
                                    "1E-2", "1e", "1p4", "0x1p4", "inf", "INF", "-inf", "+Inf",
                                    "infinity", "nan", "NaN", "nan(12)", "-nan", "i", "in", "n",
                                    "na", "int", "integer", "not", "neg", "network", "+", "-", ".",
                                    "999999999999999", "-999999999999999", "+999999999999999",
                                    "000000000000000", "0000000000000000", "4503599627370497",
                                    "12E5", "0X", "-0x", "+-1", "--1", "1_000"};
  std::vector<std::string> tokens;
  for (const std::string &head : heads) {
    // The tail can change where reading ends: "0" with "x" gives "0x", of which strtod takes just
    // the "0", while "5" with "e3" gives 5000.
    for (const char *tail : {"", ",", ")", " ", "x", "b", ".", "e", "e3", "_", "0", "p", "p4",
                             "'", "\t", "X", "E-1"}) {
      tokens.push_back(head + tail);
    }
  }
  return tokens;
}

TEST(NumberLiterals, EndAndValueAsStrtod) {
  const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  for (const std::string &token : number_tokens()) {
    const compiled_expression got = compile_captured(token.c_str());
    char *stop = nullptr;
    const double expected = strtod_l(token.c_str(), &stop, c_locale);
    // Node 0 is the root, so node 1 is what the token itself compiled to. It must be a number node
    // even when the bytes after the literal spoil the expression, as in "5x".
    const dt_node &node = got.ctx.nodes[1];
    // strtod leaves stop at the start when it converts nothing, as for "not".
    if (stop == token.c_str()) {
      EXPECT_NE(node.kind, NODE_NUMBER) << "token [" << token << "]";
      continue;
    }
    ASSERT_EQ(node.kind, NODE_NUMBER) << "token [" << token << "]";
    // The compiler's end lies past the blanks that follow a literal, so spaces and tabs are
    // skipped before comparing: for "5 " strtod stops at the blank, the node at the terminator.
    const char *after = stop;
    while (*after == ' ' || *after == '\t') ++after;
    EXPECT_EQ(node.end, after) << "token [" << token << "]";
    // NaN differs from itself, so a NaN is recognised that way and its bits are not compared.
    if (expected != expected) {
      EXPECT_NE(node.number, node.number) << "token [" << token << "]";
    } else {
      // Comparing bytes tells -0 from 0, which == would call equal.
      EXPECT_EQ(memcmp(&node.number, &expected, sizeof expected), 0)
          << "token [" << token << "]: " << node.number << " vs " << expected;
    }
  }
}

// The one-pass compiler reads the same literals, as arguments too.
TEST(NumberLiterals, OnePassCompilerReadsThemAsStrtod) {
  const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  int taken = 0;
  for (const std::string &token : number_tokens()) {
    for (const std::string &code : {token, "range(" + token + ", 5)"}) {
      dt_context ctx;
      install_test_root(&ctx);
      bool calls_store = false;
      // This compiler may decline an expression. Such code is skipped, and the count checked at
      // the end keeps the test from passing when nearly everything is declined.
      if (!dt_compile_simple(&ctx, code.c_str(), &calls_store)) continue;
      ++taken;
      // Alone, the token is node 1. Inside the call, range is node 1 and its first argument node
      // 2, with the token's text starting 6 bytes in, after "range(".
      const dt_node &node = ctx.nodes[code == token ? 1 : 2];
      const char *at = code.c_str() + (code == token ? 0 : 6);
      char *stop = nullptr;
      const double expected = strtod_l(at, &stop, c_locale);
      if (stop == at) {
        EXPECT_NE(node.kind, NODE_NUMBER) << "[" << code << "]";
        continue;
      }
      ASSERT_EQ(node.kind, NODE_NUMBER) << "[" << code << "]";
      const char *after = stop;
      while (*after == ' ' || *after == '\t') ++after;
      EXPECT_EQ(node.end, after) << "[" << code << "]";
      if (expected != expected) {
        EXPECT_NE(node.number, node.number) << "[" << code << "]";
      } else {
        EXPECT_EQ(memcmp(&node.number, &expected, sizeof expected), 0)
            << "[" << code << "]: " << node.number << " vs " << expected;
      }
    }
  }
  EXPECT_GT(taken, 100);
}

}  // namespace
