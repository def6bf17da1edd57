// The table over borrowed keys: every key placed stays findable through
// the table's growth, across lengths that share prefixes and hash words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/key_table.h"

namespace {

struct key_case {
  const char *what;
  int count;
  std::string (*key)(int);
};

std::string decimal(int i) { return std::to_string(i); }
std::string long_prefix(int i) { return std::string(40, 'k') + std::to_string(i); }
// 0, 1, 2 ... bytes of 'a': keys differ in length alone.
std::string lengths(int i) { return std::string(static_cast<size_t>(i), 'a'); }
// Eight-byte words that differ only past the first word.
std::string second_word(int i) { return "package." + std::to_string(i * 7919); }

TEST(KeyTable, EveryKeyFoundThroughGrowth) {
  const key_case cases[] = {
      {"decimal", 20000, decimal},
      {"long prefix", 5000, long_prefix},
      {"lengths", 300, lengths},
      {"second word", 5000, second_word},
  };
  for (const key_case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> keys;
    for (int i = 0; i < c.count; ++i) keys.push_back(c.key(i));
    key_table table = key_table_start();
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(key_find(&table, keys[i]), -1);
      int32_t *slot = key_place(&table, keys[i]);
      ASSERT_NE(slot, nullptr);
      EXPECT_EQ(*slot, -1);
      *slot = i;
    }
    EXPECT_EQ(table.count, static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i) {
      ASSERT_EQ(key_find(&table, keys[i]), i) << keys[i];
      // Placing a known key gives its slot back, not a new one.
      ASSERT_EQ(*key_place(&table, keys[i]), i);
    }
    EXPECT_EQ(table.count, static_cast<size_t>(c.count));
    EXPECT_EQ(key_find(&table, c.key(c.count)), -1);
    key_table_clear(&table);
    EXPECT_EQ(key_find(&table, keys[0]), -1);
    key_table_release(&table);
  }
}

}  // namespace
