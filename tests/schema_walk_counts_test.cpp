// The schema walk's cost in lookups: a (section type, option name) has its
// rules looked up once per package however many sections name it and in
// whatever order, a named section's options once each, and what the walk
// remembers is the package's, not the whole check's.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <dtcheck-schema.h>

#include "platform/uci/uci.h"
#include "schema/rules.h"
#include "schema/walk.h"
#include "tests/fixture_tree.h"
#include "tests/splitmix.h"

namespace {

constexpr int TYPES = 20;        // t0..t19; those from t16 on have no rules
constexpr int RULED_TYPES = 16;
constexpr int NAMES = 40;        // n0..n39; those from n30 on have no rules
constexpr int RULED_NAMES = 30;
constexpr int OPTIONS = 16;      // opt_a..opt_p
const char *const unknown[] = {"opt_q", "opt_r", "zzzz", "mtu"};  // no rule names them

std::string option_name(int o) { return std::string("opt_") + static_cast<char>('a' + o); }

// What a walk of the store must have looked up, and held at most.
struct expected_costs {
  std::set<std::tuple<std::string, std::string, std::string>> typed, named, typed_unknown, named_unknown;
  size_t held = 0;
};

// The rules: each ruled type names 12 of the 16 options, each ruled name
// two of them.
std::string make_schema(splitmix &rng, const std::vector<std::string> &packages, std::set<std::string> *ruled) {
  std::string text;
  for (const std::string &package : packages) {
    for (int t = 0; t < RULED_TYPES; ++t) {
      int order[OPTIONS];
      for (int o = 0; o < OPTIONS; ++o) order[o] = o;
      for (int o = OPTIONS - 1; o > 0; --o) std::swap(order[o], order[rng.below(static_cast<uint32_t>(o + 1))]);
      for (int o = 0; o < 12; ++o) {
        text += package + ".@t" + std::to_string(t) + "." + option_name(order[o]) + " integer\n";
        ruled->insert(package + " @t" + std::to_string(t) + " " + option_name(order[o]));
      }
    }
    for (int n = 0; n < RULED_NAMES; ++n)
      for (int o : {n % OPTIONS, (n + 5) % OPTIONS}) {
        text += package + ".n" + std::to_string(n) + "." + option_name(o) + " uinteger\n";
        ruled->insert(package + " n" + std::to_string(n) + " " + option_name(o));
      }
  }
  return text;
}

// A package of many sections of shuffled types and option orders, some
// named (one of them given twice), with unknown options among the rest.
std::string make_package(splitmix &rng, const std::string &package, const std::set<std::string> &ruled,
                         expected_costs *costs) {
  std::string text;
  const size_t typed_before = costs->typed.size();
  std::vector<int> names(NAMES);
  for (int n = 0; n < NAMES; ++n) names[n] = n;
  for (int n = NAMES - 1; n > 0; --n) std::swap(names[n], names[rng.below(static_cast<uint32_t>(n + 1))]);
  size_t next_name = 0;
  int reopened_type = -1;
  std::string reopened;
  for (int s = 0; s < 150; ++s) {
    int type = static_cast<int>(rng.below(TYPES));
    std::string name;
    if (s == 149 && !reopened.empty()) {
      name = reopened, type = reopened_type;  // the same section again
    } else if (rng.chance(30) && next_name < names.size()) {
      name = "n" + std::to_string(names[next_name++]);
      if (reopened.empty()) reopened = name, reopened_type = type;
    }
    text += "config t" + std::to_string(type) + (name.empty() ? "" : " '" + name + "'") + "\n";
    std::vector<std::string> options;
    for (int o = 0; o < OPTIONS; ++o)
      if (rng.chance(55)) options.push_back(option_name(o));
    for (const char *u : unknown)
      if (rng.chance(30)) options.push_back(u);
    for (size_t o = options.size(); o > 1; --o) std::swap(options[o - 1], options[rng.below(static_cast<uint32_t>(o))]);
    const std::string typed = "@t" + std::to_string(type);
    const bool typed_group = type < RULED_TYPES;
    const bool named_group = !name.empty() && std::stoi(name.substr(1)) < RULED_NAMES;
    for (const std::string &option : options) {
      text += "\toption " + option + " '" + std::to_string(rng.below(9)) + "'\n";
      const bool typed_rule = ruled.count(package + " " + typed + " " + option) != 0;
      const bool named_rule = named_group && ruled.count(package + " " + name + " " + option) != 0;
      if (typed_group) costs->typed.insert({package, typed, option});
      if (named_group) costs->named.insert({package, name, option});
      if (!typed_rule && !named_rule) {
        if (typed_group) costs->typed_unknown.insert({package, typed, option});
        if (named_group) costs->named_unknown.insert({package, name, option});
      }
    }
  }
  costs->held = std::max(costs->held, costs->typed.size() - typed_before);
  return text;
}

int count(void *data, const dts_violation *) {
  ++*static_cast<size_t *>(data);
  return 0;
}

TEST(SchemaWalkCounts, EachTypeAndOptionIsLookedUpOncePerPackage) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    splitmix rng{seed * 0x9e3779b97f4a7c15ull};
    const std::vector<std::string> packages = {"pa", "pb", "pc"};
    std::set<std::string> ruled;
    const std::string text = make_schema(rng, packages, &ruled);
    fixture_tree tree;
    tree.dir("c");
    expected_costs costs;
    size_t options = 0;
    for (const std::string &package : packages) {
      const std::string package_text = make_package(rng, package, ruled, &costs);
      options += static_cast<size_t>(std::count(package_text.begin(), package_text.end(), '\t'));
      tree.write("c/" + package, package_text);
    }
    dts_schema *rules = nullptr;
    ASSERT_EQ(dts_load_buffer("s", text.data(), text.size(), &rules, nullptr, nullptr), DTS_OK);
    const std::string dir = tree.path("c");
    for (const bool strict : {false, true}) {
      uci_context *store = uci_alloc_context();
      ASSERT_NE(store, nullptr);
      ASSERT_EQ(uci_set_confdir(store, dir.c_str()), UCI_OK);
      std::vector<int32_t> asked;
      for (int32_t p = 0; p < rules->package_count; ++p) asked.push_back(p);
      size_t told = 0;
      walk_counts counts{};
      check_request request{};
      request.rules = rules;
      request.store = store;
      request.confdir = dir.c_str();
      request.packages = asked.data();
      request.package_count = static_cast<int32_t>(asked.size());
      request.strict = strict;
      request.sink = count;
      request.sink_data = &told;
      request.counts = &counts;
      ASSERT_EQ(schema_check(request, nullptr), DTS_OK);
      uci_free_context(store);
      const std::string at = "seed " + std::to_string(seed) + (strict ? " strict" : "");
      // The store's sections repeat each (type, option) many times over:
      // once per option would be far above these.
      ASSERT_GT(options, 2 * (costs.typed.size() + costs.named.size())) << at;
      EXPECT_GT(costs.typed.size() / packages.size(), 256u) << at << ": more pairs than the walk once guessed by";
      EXPECT_EQ(counts.resolved, static_cast<int64_t>(costs.typed.size() + costs.named.size())) << at;
      EXPECT_LE(counts.sought, static_cast<int64_t>(costs.typed_unknown.size() + costs.named_unknown.size())) << at;
      EXPECT_GT(counts.sought, 0) << at;
      EXPECT_EQ(counts.held, costs.held) << at << ": the memo holds one package at a time";
      EXPECT_GT(told, 0u) << at;
    }
    dts_free(rules);
  }
}

}  // namespace
