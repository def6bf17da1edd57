// Before editing anything here, read CONTRIBUTING.md at the project root.
// The indexed label lookup against the rule it replaces: the first row, in
// table order, whose name has exactly the label's bytes.
#include <string>
#include <vector>

#include "tests/support.h"

namespace {

const dt_checker *lookup_in_table_order(const std::string &label) {
  if (label.empty()) return nullptr;
  for (const dt_checker *row = dt_checkers; row->name != nullptr; ++row) {
    if (label == row->name) return row;
  }
  return nullptr;
}

// Every name, and the labels one edit away from one: cut short, lengthened,
// one byte changed (case flipped, a neighbouring letter, a digit, "_").
std::vector<std::string> near_labels() {
  std::vector<std::string> labels;
  for (const dt_checker *row = dt_checkers; row->name != nullptr; ++row) {
    const std::string name = row->name;
    labels.push_back(name);
    for (size_t cut = 0; cut < name.size(); ++cut) labels.push_back(name.substr(0, cut));
    labels.push_back(name.substr(1));
    for (const char extra : std::string("4_6sA0")) {
      labels.push_back(name + extra);
      labels.push_back(extra + name);
    }
    for (size_t i = 0; i < name.size(); ++i) {
      for (const char swap : {static_cast<char>(name[i] ^ 0x20), static_cast<char>(name[i] + 1),
                              static_cast<char>(name[i] - 1), '4', '6', '_'}) {
        std::string changed = name;
        changed[i] = swap;
        labels.push_back(changed);
      }
    }
    // Texts of another length that the lookup reads as the same two words
    // (its first and last 2, 4 or 8 bytes): only the length tells them apart.
    const size_t length = name.size();
    const size_t word = length >= 8 ? 8 : length >= 4 ? 4 : 2;
    for (size_t other = word; other < 2 * word && other <= 11; ++other) {
      if (other == length) continue;
      std::string alike(other, '?');
      alike.replace(0, word, name, 0, word);
      alike.replace(other - word, word, name, length - word, word);
      if (alike.compare(0, word, name, 0, word) == 0) labels.push_back(alike);  // the two overlap alike
    }
  }
  return labels;
}

TEST(Registry, IndexedLookupAgreesWithTableOrder) {
  for (const std::string &label : near_labels()) {
    EXPECT_EQ(label_row(label), lookup_in_table_order(label)) << "label [" << label << "]";
  }
}

TEST(Registry, LookupReadsOnlyTheLabelBytes) {
  // The label is a slice of a longer text; the bytes after it do not count.
  const char text[] = "ip4addrX hostname( cidr6,";
  EXPECT_EQ(label_row(std::string_view(text, 7)), lookup_in_table_order("ip4addr"));
  EXPECT_EQ(label_row(std::string_view(text + 9, 4)), lookup_in_table_order("host"));
  EXPECT_EQ(label_row(std::string_view(text + 9, 8)), lookup_in_table_order("hostname"));
  EXPECT_EQ(label_row(std::string_view(text + 19, 5)), lookup_in_table_order("cidr6"));
  EXPECT_EQ(label_row(std::string_view(text + 19, 4)), lookup_in_table_order("cidr"));
  EXPECT_EQ(label_row(std::string_view(text, 8)), nullptr);
}

}  // namespace
