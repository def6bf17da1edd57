// Before editing anything here, read CONTRIBUTING.md at the project root.
// The whole suite in a process that adopted a locale: the ctest rows
// unit_tests_<locale> set LC_ALL and DTCHECK_TEST_SETLOCALE to a locale
// name, and every test then starts after setlocale(LC_ALL, ""), whatever
// locale an earlier test left behind. A decimal comma, Turkish case rules or
// Latin-1 letters must change no answer of any table.
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tests/support.h"

namespace {

const char *requested_locale() {
  const char *wanted = getenv("DTCHECK_TEST_SETLOCALE");
  return wanted != nullptr && *wanted != '\0' ? wanted : nullptr;
}

class adopt_locale : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo &) override { setlocale(LC_ALL, ""); }
};

// Installed before main, so it runs ahead of every test.
const bool adopting = [] {
  const char *wanted = requested_locale();
  if (wanted == nullptr) return false;
  if (setlocale(LC_ALL, "") == nullptr) {
    // Outside CI a machine may lack the locale: ctest counts the row as
    // skipped on this line. CI generates the locales, so there it fails.
    const char *ci = getenv("CI");
    if (ci == nullptr || *ci == '\0') {
      printf("dtcheck: locale %s is not installed here (localedef makes it)\n", wanted);
    }
  }
  testing::UnitTest::GetInstance()->listeners().Append(new adopt_locale);
  return true;
}();

TEST(SuiteLocale, RequestedLocaleIsInForce) {
  if (!adopting) GTEST_SKIP() << "runs in the unit_tests_<locale> rows of ctest";
  const char *name = setlocale(LC_ALL, nullptr);
  ASSERT_STREQ(name, requested_locale()) << "setlocale(LC_ALL, \"\") did not adopt the locale";
  // Each locale of the rows writes a decimal comma, which libc now reads.
  EXPECT_STREQ(localeconv()->decimal_point, ",");
  char *end = nullptr;
  EXPECT_EQ(strtod("1,5", &end), 1.5);
}

}  // namespace
