// The schema walk's shortcuts (rules remembered per package by section type
// and option name, guessed first by place; a named section's few rules
// compared by name; programs kept loaded in runner slots; the last section
// type's count and group) against a plain walk that looks every rule up by
// comparing names and asks dt_parse of every value, over generated stores
// and schemas made to hit those shortcuts: sections of a type apart and
// together, the same option at the same place under another name, options
// in shuffled orders, more (type, option) pairs than guesses, more programs
// than slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <dtcheck-schema.h>
#include <dtcheck.h>

#include "tests/fixture_tree.h"
#include "tests/schema_plain_walk.h"
#include "tests/splitmix.h"

namespace {

const char *const expressions[] = {
    "integer", "uinteger", "range(0, 5)", "range(3, 9)", "'a'", "or('a', 'b')", "bool", "port",
    "ip4addr", "hostname", "list(integer)", "string", "maxlength(2)", "minlength(2)", "or(integer, 'x')",
    "and(uinteger, range(0, 50))", "not(integer)", "neg(integer)", "regex('^[ab]+$')", "rangelength(1, 3)",
    "uciname", "or(bool, port)", "list(or('a', 'b'))", "uci('pk0', '@t1')", "uci('pk1', 's1')", "max(6)",
};
const char *const values[] = {"0", "1", "7", "42", "-3", "a", "b", "ab", "x", "yes", "on", "10.0.0.1",
                              "", "a b", "1 2 3", "s1", "s2", "!4", "bb", "xyz-"};
constexpr int PACKAGES = 3;  // pk0..pk2 have files; the schema may also name pk3, which has none
constexpr int TYPES = 4;
constexpr int NAMES = 6;  // s0..s5; s5 never appears in a store
constexpr int OPTIONS = 6;

template <typename T, size_t N>
const T &pick(splitmix &rng, const T (&items)[N]) {
  return items[rng.below(N)];
}

std::string make_package(splitmix &rng) {
  std::string text;
  const int sections = 1 + static_cast<int>(rng.below(9));
  bool named[NAMES] = {};
  int type = static_cast<int>(rng.below(TYPES));
  for (int s = 0; s < sections; ++s) {
    if (rng.chance(40)) type = static_cast<int>(rng.below(TYPES));  // runs of one type, and breaks
    text += "config t" + std::to_string(type);
    const int name = static_cast<int>(rng.below(NAMES - 1));
    if (rng.chance(40) && !named[name]) {
      named[name] = true;
      text += " 's" + std::to_string(name) + "'";
    }
    text += "\n";
    // A shuffled subset of the options, so that one name stands at another place.
    int order[OPTIONS];
    for (int o = 0; o < OPTIONS; ++o) order[o] = o;
    for (int o = OPTIONS - 1; o > 0; --o) std::swap(order[o], order[rng.below(static_cast<uint32_t>(o + 1))]);
    const int count = static_cast<int>(rng.below(OPTIONS + 1));
    for (int o = 0; o < count; ++o) {
      const std::string option = "o" + std::to_string(order[o]);
      if (rng.chance(25)) {
        const int items = 1 + static_cast<int>(rng.below(3));
        for (int i = 0; i < items; ++i) text += "\tlist " + option + " '" + pick(rng, values) + "'\n";
      } else {
        text += "\toption " + option + " '" + pick(rng, values) + "'\n";
      }
    }
  }
  return text;
}

std::string make_schema(splitmix &rng) {
  std::string text;
  const int rules = 1 + static_cast<int>(rng.below(30));
  for (int r = 0; r < rules; ++r) {
    const std::string package = "pk" + std::to_string(rng.below(PACKAGES + 1));
    const std::string section = rng.chance(60) ? "@t" + std::to_string(rng.below(TYPES))
                                               : "s" + std::to_string(rng.below(NAMES));
    if (rng.chance(8)) {
      text += package + "." + section + " required\n";
      continue;
    }
    text += package + "." + section + ".o" + std::to_string(rng.below(OPTIONS)) +
            (rng.chance(30) ? " required " : " ") + pick(rng, expressions) + "\n";
  }
  return text;
}

// How many generated cases: fewer where the suite runs slowly.
int case_count() {
  const char *slowdown = getenv("DTCHECK_SLOWDOWN");
  return slowdown != nullptr && atoi(slowdown) > 1 ? 60 : 600;
}

TEST(SchemaWalkDifferential, CachesAgreeWithAPlainWalk) {
  const int cases = case_count();
  int compared = 0, violations = 0;
  for (int seed = 1; seed <= cases; ++seed) {
    splitmix rng{static_cast<uint64_t>(seed) * 0x51ed2701ull};
    fixture_tree tree;
    tree.dir("c");
    for (int p = 0; p < PACKAGES; ++p) tree.write("c/pk" + std::to_string(p), make_package(rng));
    const std::string text = make_schema(rng);
    dts_schema *schema = nullptr;
    ASSERT_EQ(dts_load_buffer("s", text.data(), text.size(), &schema, nullptr, nullptr), DTS_OK) << text;
    const std::string dir = tree.path("c");
    scoped_confdir env(dir);  // where dt_parse's "uci" reads
    for (const bool strict : {false, true}) {
      std::vector<std::string> walked;
      ASSERT_EQ(dts_check(schema, dir.c_str(), nullptr, 0, strict ? DTS_STRICT : 0, keep_violation, &walked, nullptr,
                          nullptr),
                DTS_OK);
      const std::vector<std::string> plain = plain_walk(schema, dir, strict, {"pk0", "pk1", "pk2"});
      ASSERT_EQ(walked, plain) << "seed " << seed << (strict ? " strict" : "") << "\nschema:\n" << text;
      ++compared;
      violations += static_cast<int>(plain.size());
    }
    dts_free(schema);
  }
  // The cases must find something to compare.
  EXPECT_GT(violations, compared);
}

// Wider trees: more (type, option) pairs than the walk once guessed by,
// option names long enough to be near one another (so that unknown ones
// draw hints), each section's options in an order of its own, and named
// sections whose rules overlap their type's.
constexpr int WIDE_TYPES = 30;
constexpr int WIDE_NAMES = 12;  // n0..n11; n11 never appears in a store
const char *const wide_options[] = {"proto", "ipaddr", "netmask", "gateway", "metric", "device",
                                    "enabled", "macaddr", "ifname", "mtu_size", "dnsname", "zone"};
// Not ruled: near a ruled name, or near none.
const char *const wide_strays[] = {"prto", "ipadr", "netmsk", "gatewy", "enable", "zones", "unrelated", "qq"};

// `*pairs` is set to the package's distinct (type, option) pairs.
std::string make_wide_package(splitmix &rng, size_t *pairs) {
  std::string text;
  std::set<std::string> seen;
  const int sections = 20 + static_cast<int>(rng.below(60));
  bool named[WIDE_NAMES] = {};
  for (int s = 0; s < sections; ++s) {
    const std::string type = "t" + std::to_string(rng.below(WIDE_TYPES));
    text += "config " + type;
    const int name = static_cast<int>(rng.below(WIDE_NAMES - 1));
    if (rng.chance(30) && !named[name]) {
      named[name] = true;
      text += " 'n" + std::to_string(name) + "'";
    }
    text += "\n";
    std::vector<std::string> options;
    for (const char *o : wide_options)
      if (rng.chance(60)) options.push_back(o);
    for (const char *o : wide_strays)
      if (rng.chance(12)) options.push_back(o);
    for (size_t o = options.size(); o > 1; --o) std::swap(options[o - 1], options[rng.below(static_cast<uint32_t>(o))]);
    for (const std::string &option : options) {
      seen.insert(type + "." + option);
      if (rng.chance(20)) {
        const int items = 1 + static_cast<int>(rng.below(3));
        for (int i = 0; i < items; ++i) text += "\tlist " + option + " '" + pick(rng, values) + "'\n";
      } else {
        text += "\toption " + option + " '" + pick(rng, values) + "'\n";
      }
    }
  }
  *pairs = seen.size();
  return text;
}

std::string make_wide_schema(splitmix &rng) {
  std::string text;
  // Now and then a named section with rules for most options, more than
  // the walk compares one by one.
  if (rng.chance(50)) {
    const std::string named = "pk" + std::to_string(rng.below(PACKAGES)) + ".n" + std::to_string(rng.below(WIDE_NAMES - 1));
    for (const char *option : wide_options)
      if (rng.chance(85)) text += named + "." + option + " " + pick(rng, expressions) + "\n";
  }
  const int rules = 100 + static_cast<int>(rng.below(300));
  for (int r = 0; r < rules; ++r) {
    const std::string package = "pk" + std::to_string(rng.below(PACKAGES + 1));
    // Types from t27 on have no rules but by chance.
    const std::string section = rng.chance(80) ? "@t" + std::to_string(rng.below(WIDE_TYPES - 3))
                                               : "n" + std::to_string(rng.below(WIDE_NAMES));
    text += package + "." + section + "." + pick(rng, wide_options) + (rng.chance(15) ? " required " : " ") +
            pick(rng, expressions) + "\n";
  }
  return text;
}

TEST(SchemaWalkDifferential, ShuffledWideTreesAgreeWithAPlainWalk) {
  const int cases = case_count() / 6;
  int compared = 0, violations = 0, hints = 0, wide = 0;
  for (int seed = 1; seed <= cases; ++seed) {
    splitmix rng{static_cast<uint64_t>(seed) * 0x2545f4914f6cdd1dull};
    fixture_tree tree;
    tree.dir("c");
    for (int p = 0; p < PACKAGES; ++p) {
      size_t pairs = 0;
      tree.write("c/pk" + std::to_string(p), make_wide_package(rng, &pairs));
      wide += pairs > 256;
    }
    const std::string text = make_wide_schema(rng);
    dts_schema *schema = nullptr;
    ASSERT_EQ(dts_load_buffer("s", text.data(), text.size(), &schema, nullptr, nullptr), DTS_OK) << text;
    const std::string dir = tree.path("c");
    scoped_confdir env(dir);
    for (const bool strict : {false, true}) {
      std::vector<std::string> walked;
      ASSERT_EQ(dts_check(schema, dir.c_str(), nullptr, 0, strict ? DTS_STRICT : 0, keep_violation, &walked, nullptr,
                          nullptr),
                DTS_OK);
      const std::vector<std::string> plain = plain_walk(schema, dir, strict, {"pk0", "pk1", "pk2"});
      ASSERT_EQ(walked, plain) << "seed " << seed << (strict ? " strict" : "") << "\nschema:\n" << text;
      ++compared;
      violations += static_cast<int>(plain.size());
      for (const std::string &v : plain) hints += v.find(" near some") != std::string::npos;
    }
    dts_free(schema);
  }
  // The cases must find something to compare, hints among it, and some
  // packages more (type, option) pairs than the walk guesses by place.
  EXPECT_GT(violations, 10 * compared);
  EXPECT_GT(hints, compared);
  EXPECT_GT(wide, cases / 2);
}

}  // namespace
