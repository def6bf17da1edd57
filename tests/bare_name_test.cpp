// Before editing anything here, read CONTRIBUTING.md at the project root.
// dt_parse compiles an expression that is one bare datatype name on a short
// path of its own. A leading space sends the same expression down the
// compilers' path, so the two must answer alike, message included.
#include <string>

#include "tests/support.h"

namespace {

TEST(BareName, AnswersAsTheCompilerDoes) {
  std::vector<std::string> codes;
  for (const dt_checker *row = dt_checkers; row->name != nullptr; ++row) {
    codes.push_back(row->name);
    codes.push_back(std::string(row->name) + "x");
    std::string upper = row->name;
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    codes.push_back(upper);
  }
  for (const char *code : {"inf", "INF", "infinity", "nan", "NaN", "in", "na", "i", "n", "int",
                           "_x", "x_", "a1", "Z", "ip4addr_", "nanx", "infx",
                           "range(1, 5)", "port, 'x'", "bool 1", "list(port)", "not\\"}) {
    codes.push_back(code);
  }
  const char *values[] = {"1", "3", "0", "-1", "80", "65535", "8000-8080", "on", "nan", "inf",
                          "10.0.0.1", "::1", "10.0.0.0/8", "00:11:22:33:44:55", "lan",
                          "a.b", "/tmp", "!x", "1 2", "x"};
  for (const std::string &code : codes) {
    const std::string spaced = " " + code;
    for (const char *value : values) {
      const parse_outcome bare = parse_captured(code.c_str(), value);
      const parse_outcome compiled = parse_captured(spaced.c_str(), value);
      EXPECT_EQ(bare.code, compiled.code) << "[" << code << "] on [" << value << "]";
      EXPECT_EQ(bare.output, compiled.output) << "[" << code << "] on [" << value << "]";
    }
  }
}

}  // namespace
