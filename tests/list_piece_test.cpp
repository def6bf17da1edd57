// Before editing anything here, read CONTRIBUTING.md at the project root.
// "list" tests a value of one piece in place and copies only values with
// more pieces. A separator after the value changes no piece but takes the
// copying path, so both must answer alike.
#include <string>

#include "tests/support.h"

namespace {

TEST(ListPieces, OnePieceInPlaceAnswersAsTheCopy) {
  const char *codes[] = {"list(port)", "list(ip4addr)", "list(list(port))", "neg(list(port))",
                         "list(neg('x'))", "list('a b')", "list(and(port, max(9)))",
                         "or(list(port), list('x'))", "list(hostname)"};
  const char *values[] = {"80", " 80", "\t80", "  \t 80", "x", " x", "!x", "! x", "99999",
                          "10.0.0.1", "10.0.0.1/8", "a.b", "8", "!", "a", ""};
  for (const char *code : codes) {
    for (const char *value : values) {
      const std::string copied = std::string(value) + " ";
      const parse_outcome in_place = parse_captured(code, value);
      const parse_outcome through_copy = parse_captured(code, copied.c_str());
      if (*value == '\0') continue;  // an empty value is refused before any list
      EXPECT_EQ(in_place.code, through_copy.code) << code << " on [" << value << "]";
    }
  }
}

}  // namespace
