// The tool's "did you mean": its edit distance, and which name it offers.
#include <gtest/gtest.h>

#include "cli/suggest.h"

namespace {

TEST(Suggest, EditDistance) {
  struct pair_case {
    const char *a;
    const char *b;
    int distance;
  };
  const pair_case cases[] = {
      {"port", "port", 0},         {"", "port", 4},          {"port", "", 4},
      {"portrnge", "portrange", 1},  // one byte left out
      {"pport", "port", 1},          // one too many
      {"pert", "port", 1},           // one replaced
      {"prot", "port", 1},           // two neighbours swapped
      {"ro", "or", 1},               {"hsotname", "hostname", 1},
      {"PORT", "port", 0},           // letter case aside
      {"IpAddr", "ipaddr", 0},       {"kitten", "sitting", 3},
      {"abcdef", "badcfe", 3},       {"ca", "abc", 3},  // a swap is not edited again
  };
  for (const pair_case &c : cases) {
    EXPECT_EQ(name_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(name_distance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(Suggest, NearestName) {
  struct word_case {
    const char *word;
    const char *nearest;  // null: no name is near enough, or the word is one
  };
  const word_case cases[] = {
      {"portrnge", "portrange"}, {"ro", "or"},          {"prot", "port"},
      {"INTEGER", "integer"},    {"ip4adr", "ip4addr"}, {"hostnmae", "hostname"},
      {"macadr", "macaddr"},     {"rnage", "range"},
      // Two edits are near enough from four bytes on, three from eight.
      {"portrg", "port"},        {"pxrx", "port"},      {"ip4addrxx", "ip4addr"},
      {"maxlenghtx", "maxlength"}, {"hxxtnxme", "hostname"}, {"pxrxxx", nullptr},
      {"ip4axxx", nullptr},
      // As near, the longer common start wins: "por" is one from "or" too.
      {"por", "port"},           {"ipadr", "ipaddr"},   {"Or", "or"},
      // Still as near: the table's first.
      {"ip5addr", "ip4addr"},
      {"x", nullptr},            {"bogus", nullptr},    {"zzzz", nullptr},
      {"port", nullptr},         {"or", nullptr},       {"", nullptr},
      {"portrangeportrangeportrangeportrangeportrangeportrange", nullptr},
  };
  for (const word_case &c : cases) {
    const char *got = nearest_datatype_name(c.word);
    if (c.nearest == nullptr) {
      EXPECT_EQ(got, nullptr) << c.word << " -> " << got;
    } else {
      ASSERT_NE(got, nullptr) << c.word;
      EXPECT_STREQ(got, c.nearest) << c.word;
    }
  }
}

}  // namespace
