// Before editing anything here, read CONTRIBUTING.md at the project root.
// What --list says each datatype takes, held to the checker: every text a
// description gives as passing ("passes \"-0.5\" and \"-0.999\"") must be
// of the type, and every one it gives as failing must not.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <dtcheck.h>
#include "engine/compiler.h"
#include "engine/entry.h"
#include "engine/vocabulary.h"

namespace {

struct example {
  std::string text;
  bool passes;
};

// The quoted texts after each "passes " or "fails ", joined by ", " or " and ".
std::vector<example> examples_of(const char *meaning) {
  std::vector<example> found;
  for (const char *at = meaning; *at != '\0'; ++at) {
    const bool passes = strncmp(at, "passes \"", 8) == 0;
    if (!passes && strncmp(at, "fails \"", 7) != 0) continue;
    at = strchr(at, '"');
    while (*at == '"') {
      const char *end = strchr(at + 1, '"');
      if (end == nullptr) break;
      found.push_back(example{std::string(at + 1, end), passes});
      at = end + 1;
      if (strncmp(at, ", \"", 3) == 0) at += 2;
      else if (strncmp(at, " and \"", 6) == 0) at += 5;
    }
    --at;
  }
  return found;
}

TEST(DatatypeExamples, EveryStatedExampleIsWhatTheCheckerAnswers) {
  for (int32_t row = 0; row < DT_CHECKER_COUNT; ++row) {
    const char *name = dt_vocabulary[row].name;
    for (const example &e : examples_of(dt_vocabulary[row].meaning)) {
      // The bare name is the expression: a row with examples needs no argument.
      dt_program program;
      dt_compile_notes notes;
      notes.quiet = true;
      ASSERT_TRUE(dt_prepare(&program, name, &notes)) << name << " has examples but needs arguments";
      const dt_result got = dt_parse(name, e.text.c_str());
      EXPECT_EQ(got != DTR_NONE, e.passes)
          << name << " " << (e.passes ? "refuses" : "accepts") << " \"" << e.text << "\", which --list says it "
          << (e.passes ? "passes" : "fails");
    }
  }
}

// The surprises that users trip on are stated where --list shows them.
TEST(DatatypeExamples, TheSurprisingRowsStateTheirExamples) {
  const struct {
    const char *name;
    const char *text;
  } stated[] = {
      {"macaddr", "00:11:22:33:44:55:66"}, {"macaddr", "00:11:22:33:44:55xyz"}, {"macaddr", "00:11:22:33:44:55 "},
      {"cidr4", "10.0.0.0/"},              {"cidr6", "::/"},                    {"host", "192.168.1.300"},
      {"hostname", "192.168.1.300"},       {"ufloat", "-0.5"},
  };
  for (const auto &s : stated) {
    bool found = false;
    for (int32_t row = 0; row < DT_CHECKER_COUNT; ++row) {
      if (strcmp(dt_vocabulary[row].name, s.name) != 0) continue;
      for (const example &e : examples_of(dt_vocabulary[row].meaning)) found = found || (e.passes && e.text == s.text);
    }
    EXPECT_TRUE(found) << s.name << "'s description does not say it passes \"" << s.text << "\"";
  }
}

TEST(DatatypeExamples, ExamplesAreReadAsWritten) {
  const std::vector<example> read = examples_of("x: passes \"a\", \"b c\" and \"\" (so), fails \"d\"; passes e");
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[0].text, "a");
  EXPECT_EQ(read[1].text, "b c");
  EXPECT_EQ(read[2].text, "");
  EXPECT_TRUE(read[0].passes && read[1].passes && read[2].passes);
  EXPECT_EQ(read[3].text, "d");
  EXPECT_FALSE(read[3].passes);
}

}  // namespace
