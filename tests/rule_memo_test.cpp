// The walk's memo of (group, option name) pairs: each pair is one entry
// however often it is asked for, a name under two groups is two, the
// entries stay found as the table grows, and a clear leaves nothing behind,
// package after package.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "schema/rule_memo.h"
#include "tests/splitmix.h"

namespace {

size_t taken_slots(const rule_memo &memo) {
  size_t taken = 0;
  for (size_t at = 0; memo.index != nullptr && at <= memo.mask; ++at) taken += memo.index[at] != 0;
  return taken;
}

TEST(RuleMemo, EachPairIsOneEntryAcrossGrowthAndClears) {
  rule_memo memo = rule_memo_start();
  splitmix rng{42};
  // Packages of a few pairs and of many, one after another, as a walk
  // meets them; names are held by the package, as a store's would be.
  for (const size_t pairs : {3u, 700u, 1u, 5000u, 40u, 2u, 300u}) {
    std::vector<std::string> names;
    for (size_t i = 0; i < pairs; ++i) names.push_back("opt" + std::to_string(rng.below(1u << 20)) + "_" + std::to_string(i));
    std::map<std::pair<int32_t, std::string>, int32_t> expected;
    for (int round = 0; round < 3; ++round) {
      for (size_t i = 0; i < pairs; ++i) {
        // Two groups for each name: the same text, apart.
        for (const int32_t group : {static_cast<int32_t>(i % 7), static_cast<int32_t>(i % 7 + 100)}) {
          size_t length = 0;
          bool added = false;
          const int32_t at = rule_memo_place(&memo, group, names[i].c_str(), &length, &added);
          ASSERT_GE(at, 0);
          EXPECT_EQ(length, names[i].size());
          const auto key = std::make_pair(group, names[i]);
          const auto known = expected.find(key);
          EXPECT_EQ(added, known == expected.end()) << names[i] << " in group " << group << ", round " << round;
          if (known == expected.end()) {
            expected[key] = at;
            memo.entries[at].rules = static_cast<int32_t>(i);
          } else {
            EXPECT_EQ(at, known->second) << names[i];
            EXPECT_EQ(memo.entries[at].rules, static_cast<int32_t>(i)) << names[i];
          }
          EXPECT_EQ(memo.entries[at].group, group);
          EXPECT_EQ(memo.entries[at].name, names[i].c_str());
        }
      }
    }
    EXPECT_EQ(memo.count, expected.size());
    EXPECT_EQ(taken_slots(memo), expected.size());
    rule_memo_clear(&memo);
    EXPECT_EQ(memo.count, 0u);
    EXPECT_EQ(taken_slots(memo), 0u) << "after a package of " << pairs << " pairs";
  }
  rule_memo_release(&memo);
}

}  // namespace
