// The numeric and text tables give the same answers whatever locale the
// process, or the calling thread, has set.
#include <ctype.h>
#include <locale.h>
#include <stdlib.h>

#include <thread>

#include "tests/checker_tables.h"

namespace {

// Locales whose decimal comma, Turkish dotless i or multibyte characters
// would change libc's answers.
const char *const other_locales[] = {"de_DE.UTF-8", "tr_TR.UTF-8", "de_DE.ISO-8859-1"};

class ProcessLocale : public testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    if (setlocale(LC_ALL, GetParam()) == nullptr) {
      GTEST_SKIP() << "locale " << GetParam()
                   << " is not installed on this machine (localedef can generate it)";
    }
  }
  void TearDown() override { setlocale(LC_ALL, "C"); }
};

TEST_P(ProcessLocale, TablesKeepTheirAnswers) {
  // The locale is in force: libc itself now reads a decimal comma.
  char *end = nullptr;
  strtod("1,5", &end);
  ASSERT_EQ(*end, '\0') << "setlocale(" << GetParam() << ") changed nothing";
  for (const std::span<const case_table> tables : checker_tables) expect_tables(tables);
}

INSTANTIATE_TEST_SUITE_P(Locales, ProcessLocale, testing::ValuesIn(other_locales),
                         [](const testing::TestParamInfo<const char *> &param) {
                           std::string name;
                           for (const char *c = param.param; *c != '\0'; ++c) {
                             name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

// Under a Turkish locale libc no longer lowers "I" to "i" (so strcasecmp
// tells "DISABLED" from "disabled"); "bool" folds ASCII letters only.
TEST(TurkishLocale, BoolFoldsAsciiOnly) {
  if (setlocale(LC_ALL, "tr_TR.UTF-8") == nullptr) {
    GTEST_SKIP() << "locale tr_TR.UTF-8 is not installed on this machine"
                 << " (localedef can generate it)";
  }
  const int lowered = tolower('I');
  const dt_result upper = dt_parse("bool", "DISABLED");
  const dt_result mixed = dt_parse("bool", "dIsAbLeD");
  setlocale(LC_ALL, "C");
  EXPECT_NE(lowered, 'i') << "this locale lowers I to i: the case shows nothing";
  EXPECT_EQ(upper, DTR_BOOL);
  EXPECT_EQ(mixed, DTR_BOOL);
}

// A thread with a locale of its own (uselocale) gets the same answers, and
// finds its locale in place afterwards: no checker switches locales.
TEST(ThreadLocale, TablesKeepTheirAnswersAndTheLocaleStays) {
  const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  if (german == static_cast<locale_t>(nullptr)) {
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed on this machine"
                 << " (localedef can generate it)";
  }
  int wrong = 0;
  const check_case *first = nullptr;
  bool kept = false;
  std::thread worker([&] {
    uselocale(german);
    wrong = count_wrong_answers(&first);
    kept = uselocale(static_cast<locale_t>(nullptr)) == german;
    uselocale(LC_GLOBAL_LOCALE);
  });
  worker.join();
  freelocale(german);
  EXPECT_EQ(wrong, 0) << "first: " << (first != nullptr ? describe(*first) : "");
  EXPECT_TRUE(kept);
}

TEST(ThreadLocale, GlobalLocaleStaysInForceAfterRegex) {
  ASSERT_EQ(dt_parse("regex('a')", "a"), DTR_STRING);
  EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), LC_GLOBAL_LOCALE);
}

}  // namespace
