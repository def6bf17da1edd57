// A prepared expression answers each value as dt_parse does, value after
// value, though it is compiled only once.
#include "tests/checker_tables.h"
#include "engine/entry.h"
#include "tests/support.h"

namespace {

TEST(Program, SameAnswersAsDtParse) {
  int compared = 0;
  for (const std::span<const case_table> tables : checker_tables) {
    for (const case_table &table : tables) {
      for (const check_case &c : table.cases) {
        dt_program program;
        ASSERT_TRUE(dt_prepare(&program, c.code)) << c.code;
        // Twice: the first value's evaluation must leave nothing behind.
        for (int round = 0; round < 2; ++round) {
          EXPECT_EQ(dt_run(&program, c.value), c.expected) << describe(c) << " round " << round;
          EXPECT_EQ(dt_run(&program, c.value), dt_parse(c.code, c.value)) << describe(c);
        }
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 100);
}

// Values in a row against one program: a match recorded for one value must
// not carry over to the next, whatever the order.
TEST(Program, NothingCarriesOverBetweenValues) {
  dt_program program;
  ASSERT_TRUE(dt_prepare(&program, "or(and(integer, max(3)), not('x')), list(bool)"));
  const check_case sequence[] = {
      {"", "5", DTR_NUMBER}, {"", "x", DTR_NONE},     {"", "on off", DTR_NONE},
      {"", "2", DTR_NUMBER}, {"", "", DTR_NONE},      {"", "y", DTR_NONE},
      {"", "x", DTR_NONE},   {"", "5", DTR_NUMBER},
  };
  for (const check_case &c : sequence) {
    EXPECT_EQ(dt_run(&program, c.value), c.expected) << c.value;
    EXPECT_EQ(dt_run(&program, c.value),
              dt_parse("or(and(integer, max(3)), not('x')), list(bool)", c.value))
        << c.value;
  }
  EXPECT_EQ(dt_run(&program, nullptr), DTR_NONE);
}

TEST(Program, MalformedWritesItsMessageOnce) {
  dt_program program;
  fflush(stdout);
  testing::internal::CaptureStdout();
  const bool ok = dt_prepare(&program, "or(foo)");
  fflush(stdout);
  EXPECT_FALSE(ok);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Syntax error, unrecognized function\n");
  EXPECT_FALSE(dt_prepare(&program, nullptr));
}

}  // namespace
