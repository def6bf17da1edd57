// Before editing anything here, read CONTRIBUTING.md at the project root.
// The manual page against the datatype table: every row has an entry under
// DATATYPES, tagged with its call and kind as --list writes them, and no
// entry is left over. A new row without its entry fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/vocabulary.h"

namespace {

// The tag lines of the DATATYPES section: the line after each ".TP".
std::vector<std::string> datatype_tags(const char *path) {
  std::ifstream page(path);
  std::vector<std::string> tags;
  std::string line;
  bool inside = false, tag_next = false;
  while (std::getline(page, line)) {
    if (line.rfind(".SH ", 0) == 0) {
      inside = line == ".SH DATATYPES";
      continue;
    }
    if (!inside) continue;
    if (tag_next) tags.push_back(line);
    tag_next = line == ".TP";
  }
  return tags;
}

// The call as the page writes it (bold, "-" as "\-"), then the kind it
// records, if any.
std::string tag_of(int32_t row) {
  std::string tag = "\\fB";
  for (const char *at = dt_vocabulary[row].arguments; *at != '\0'; ++at) {
    tag += *at == '-' ? std::string("\\-") : std::string(1, *at);
  }
  tag += "\\fR";
  switch (dt_checkers[row].result) {
    case DTR_BOOL: return tag + ", bool";
    case DTR_NUMBER: return tag + ", number";
    case DTR_STRING: return tag + ", string";
    default: return tag;
  }
}

TEST(ManualPage, DescribesEveryRowOfTheTable) {
  const std::vector<std::string> tags = datatype_tags(DTCHECK_MANUAL_PAGE);
  ASSERT_FALSE(tags.empty()) << "no DATATYPES entries in " << DTCHECK_MANUAL_PAGE;
  for (int32_t row = 0; row < DT_CHECKER_COUNT; ++row) {
    bool found = false;
    for (const std::string &tag : tags) found = found || tag == tag_of(row);
    EXPECT_TRUE(found) << "no entry " << tag_of(row) << " for " << dt_vocabulary[row].name;
  }
  EXPECT_EQ(tags.size(), static_cast<size_t>(DT_CHECKER_COUNT));
}

// Each entry's text is the table's description as --list writes it, begun
// with a capital and ended with a full stop ("-" written "\-"), so that the
// page says what --list says.
TEST(ManualPage, EachEntryIsTheTablesDescription) {
  std::ifstream page(DTCHECK_MANUAL_PAGE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(page, line);) lines.push_back(line);
  for (int32_t row = 0; row < DT_CHECKER_COUNT; ++row) {
    const std::string tag = tag_of(row);
    std::string want;
    for (const char *at = dt_vocabulary[row].meaning; *at != '\0'; ++at)
      want += *at == '-' ? std::string("\\-") : std::string(1, *at);
    // A capital in ASCII, whatever the locale (toupper of 'i' is no 'I' in Turkish).
    if (want[0] >= 'a' && want[0] <= 'z') want[0] = static_cast<char>(want[0] - 'a' + 'A');
    want += '.';
    bool found = false;
    for (size_t i = 0; i + 1 < lines.size() && !found; ++i) {
      if (lines[i] != tag) continue;
      found = true;
      EXPECT_EQ(lines[i + 1], want) << "the entry of " << dt_vocabulary[row].name;
    }
    EXPECT_TRUE(found) << "no entry " << tag;
  }
}

}  // namespace
