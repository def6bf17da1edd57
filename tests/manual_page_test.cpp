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

}  // namespace
