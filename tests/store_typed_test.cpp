// Lookups by section type (uci_typed_lookup) against a plain walk of the
// package's records: a table of cases on a small fixture, the same fixture
// grown past the sections that are walked, and random packages. A second
// question about a type and option indexes its values, so every question
// is asked more than once and in every order.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>

#include <map>
#include <string>
#include <vector>

#include <dtcheck-schema.h>
#include "platform/uci/reader.h"
#include "platform/uci/uci.h"
#include "tests/fixture_tree.h"
#include "tests/splitmix.h"
#include "tests/typed_walk.h"

namespace {

struct parsed {
  uci_package *package = nullptr;
  explicit parsed(const std::string &text) {
    EXPECT_EQ(uci_parse_buffer("pkg", text.data(), text.size(), &package), UCI_OK) << text;
  }
  ~parsed() { uci_package_free(package); }
  parsed(const parsed &) = delete;
  parsed &operator=(const parsed &) = delete;

  // The name the store gave the `n`th anonymous section, from 0.
  std::string anonymous(int n) const {
    for (const uci_element *e = package->sections.first; e != nullptr; e = e->next)
      if (reinterpret_cast<const uci_section *>(e)->anonymous && n-- == 0) return e->name;
    ADD_FAILURE() << "no such anonymous section";
    return "";
  }
};

const char fixture[] =
    "config zone 'lan'\n"
    "\toption name 'lan'\n"
    "\tlist network 'lan'\n"
    "\tlist network 'guest'\n"
    "config zone\n"
    "\toption name 'wan'\n"
    "\toption network 'wan wan6'\n"
    // The name again continues the first section.
    "config zone 'lan'\n"
    "\tlist network 'iot'\n"
    "config rule\n"
    "\toption name 'lan'\n"
    "\toption src 'lan'\n"
    "config zone 'dmz'\n"
    "\toption name 'dmz'\n"
    "\tlist network 'dmz'\n"
    // An option after a list replaces it; a list after an option keeps it.
    "\toption network 'replaced'\n"
    "config zone 'extra'\n"
    "\toption network 'first'\n"
    "\tlist network 'second'\n"
    "\toption empty ''\n"
    // Texts of the length kept in a slot and longer: the whole text counts.
    "config zone 'long_names_are_fine_here_too'\n"
    "\toption name 'fifteen_bytes_x'\n"
    "\tlist network 'sixteen_bytes_xy'\n"
    "\tlist network 'a_much_longer_text_of_forty_bytes_______'\n";

struct typed_case {
  const char *type;
  const char *option;  // null: the value is a section's name
  const char *value;   // "#N": the name of the Nth anonymous section
  bool held;
};

const typed_case typed_cases[] = {
    {"zone", "name", "lan", true},
    {"zone", "name", "wan", true},  // in the anonymous section
    {"zone", "name", "dmz", true},
    {"zone", "name", "Lan", false},
    {"zone", "name", "la", false},
    {"zone", "name", "lan ", false},
    {"zone", "src", "lan", false},  // only a rule has it
    {"rule", "src", "lan", true},
    {"rule", "name", "wan", false},
    {"zone", "network", "lan", true},
    {"zone", "network", "guest", true},
    {"zone", "network", "iot", true},  // added where the name came again
    {"zone", "network", "lan guest", false},
    {"zone", "network", "wan wan6", true},  // a plain option's whole text
    {"zone", "network", "wan", false},
    {"zone", "network", "dmz", false},  // replaced
    {"zone", "network", "replaced", true},
    {"zone", "network", "first", true},
    {"zone", "network", "second", true},
    {"zone", "empty", "", true},
    {"zone", "name", "fifteen_bytes_x", true},
    {"zone", "name", "fifteen_bytes_", false},
    {"zone", "name", "fifteen_bytes_xy", false},
    {"zone", "network", "sixteen_bytes_xy", true},
    {"zone", "network", "sixteen_bytes_x", false},
    {"zone", "network", "sixteen_bytes_xyz", false},
    {"zone", "network", "a_much_longer_text_of_forty_bytes_______", true},
    {"zone", "network", "a_much_longer_text_of_forty_bytes______", false},
    {"zone", "network", "a_much_longer_text_of_forty_bytes________", false},
    {"zone", "network", "a_much_longer_text_of_forty_bytes______x", false},
    {"zone", nullptr, "long_names_are_fine_here_too", true},
    {"zone", nullptr, "long_names_are_fine_here_to", false},
    {"zone", "name", "", false},
    {"zone", "nothing", "lan", false},
    {"nothing", "name", "lan", false},
    {"zone[0]", "name", "lan", false},
    {"", "name", "lan", false},
    {"zone", "", "lan", false},
    // By name.
    {"zone", nullptr, "lan", true},
    {"zone", nullptr, "dmz", true},
    {"zone", nullptr, "extra", true},
    {"rule", nullptr, "lan", false},
    {"zone", nullptr, "#0", true},
    {"rule", nullptr, "#1", true},
    {"zone", nullptr, "#1", false},
    {"rule", nullptr, "#0", false},
    {"zone", nullptr, "cfg", false},
    {"zone", nullptr, "LAN", false},
    {"zone", nullptr, "", false},
    {"", nullptr, "lan", false},
};

// The fixture, and the fixture followed by sections of another type, so
// that a section is found by its hashed name rather than by a walk.
std::string grown(bool large) {
  std::string text = fixture;
  if (large)
    for (int i = 0; i < 40; ++i) text += "config pad 'pad" + std::to_string(i) + "'\n\toption name 'p'\n";
  return text;
}

std::string value_of(const parsed &p, const typed_case &c) {
  return c.value[0] == '#' ? p.anonymous(c.value[1] - '0') : c.value;
}

std::string describe(const typed_case &c, bool large) {
  return std::string(large ? "large: " : "small: ") + c.type + "." + (c.option ? c.option : "(name)") + " = '" +
         c.value + "'";
}

TEST(StoreTyped, CasesAskedAgainAndAgain) {
  for (bool large : {false, true}) {
    // Each case in a package of its own: the first question walks, the
    // second indexes, the third reads the index.
    for (const typed_case &c : typed_cases) {
      SCOPED_TRACE(describe(c, large));
      parsed p(grown(large));
      ASSERT_NE(p.package, nullptr);
      const std::string value = value_of(p, c);
      ASSERT_EQ(typed_walk(p.package, c.type, c.option, value.c_str()), c.held);
      for (int ask = 1; ask <= 3; ++ask)
        EXPECT_EQ(uci_typed_lookup(p.package, c.type, c.option, value.c_str()), c.held) << "question " << ask;
    }
    // The whole table three times in one package, so that a key indexed by
    // an earlier case answers the later ones.
    parsed p(grown(large));
    ASSERT_NE(p.package, nullptr);
    for (int pass = 0; pass < 3; ++pass)
      for (const typed_case &c : typed_cases) {
        SCOPED_TRACE(describe(c, large));
        EXPECT_EQ(uci_typed_lookup(p.package, c.type, c.option, value_of(p, c).c_str()), c.held) << "pass " << pass;
      }
  }
}

TEST(StoreTyped, NullArgumentsAreNotHeld) {
  parsed p(fixture);
  ASSERT_NE(p.package, nullptr);
  EXPECT_FALSE(uci_typed_lookup(nullptr, "zone", "name", "lan"));
  EXPECT_FALSE(uci_typed_lookup(p.package, nullptr, "name", "lan"));
  EXPECT_FALSE(uci_typed_lookup(p.package, "zone", "name", nullptr));
  EXPECT_FALSE(uci_typed_lookup(p.package, "zone", nullptr, nullptr));
  EXPECT_TRUE(uci_typed_lookup(p.package, "zone", "name", "lan"));
}

// A package drawn at random: few types, names that come again (continuing
// their section), anonymous sections, plain options and lists over a small
// set of values so that questions hit, and some sections with more options
// than the store walks before it hashes their names.
std::string random_package(splitmix &rng, std::vector<std::string> *names) {
  static const char *const types[] = {"a", "b", "c-d"};
  static const char *const values[] = {"v0", "v1", "v2", "v 3", "", "a", "cfg", "x_y", "sixteen_bytes_xy",
                                       "sixteen_bytes_xz", "a_text_longer_than_any_slot_holds_1",
                                       "a_text_longer_than_any_slot_holds_2"};
  std::map<std::string, const char *> type_of;
  std::string text;
  const uint32_t sections = rng.below(4) == 0 ? rng.below(200) : rng.below(12);
  for (uint32_t s = 0; s < sections; ++s) {
    const char *type = types[rng.below(3)];
    text += "config ";
    if (rng.chance(30)) {
      text += type;
    } else {
      const std::string name = "n" + std::to_string(rng.below(sections + 1));
      auto [at, fresh] = type_of.emplace(name, type);
      if (fresh) names->push_back(name);
      text += std::string(at->second) + " '" + name + "'";
    }
    text += "\n";
    const uint32_t options = rng.chance(10) ? 16 + rng.below(10) : rng.below(5);
    for (uint32_t o = 0; o < options; ++o) {
      const std::string option = "o" + std::to_string(rng.below(options + 2));
      text += std::string(rng.chance(40) ? "\tlist " : "\toption ") + option + " '" + values[rng.below(12)] + "'\n";
    }
  }
  return text;
}

TEST(StoreTyped, RandomPackagesAnswerAsAWalk) {
  static const char *const types[] = {"a", "b", "c-d", "e"};
  static const char *const values[] = {"v0", "v1", "v2", "v 3", "", "a", "cfg", "x_y", "v", "sixteen_bytes_xy",
                                       "sixteen_bytes_xz", "a_text_longer_than_any_slot_holds_1",
                                       "a_text_longer_than_any_slot_holds_2", "a_text_longer_than_any_slot_holds_"};
  splitmix rng{0x7e57ed};
  long held = 0, asked = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> names;
    const std::string text = random_package(rng, &names);
    parsed p(text);
    ASSERT_NE(p.package, nullptr);
    std::vector<std::string> anonymous;
    for (const uci_element *e = p.package->sections.first; e != nullptr; e = e->next)
      if (reinterpret_cast<const uci_section *>(e)->anonymous) anonymous.push_back(e->name);
    for (int q = 0; q < 200; ++q) {
      const char *type = types[rng.below(4)];
      std::string option = "o" + std::to_string(rng.below(12));
      const bool by_name = rng.chance(25);
      std::string value = values[rng.below(14)];
      if (by_name) {
        const uint32_t pick = rng.below(3);
        if (pick == 0 && !names.empty()) value = names[rng.below(static_cast<uint32_t>(names.size()))];
        if (pick == 1 && !anonymous.empty()) value = anonymous[rng.below(static_cast<uint32_t>(anonymous.size()))];
      }
      const char *o = by_name ? nullptr : option.c_str();
      const bool expected = typed_walk(p.package, type, o, value.c_str());
      held += expected;
      ++asked;
      ASSERT_EQ(uci_typed_lookup(p.package, type, o, value.c_str()), expected)
          << "round " << round << ", question " << q << ": " << type << "." << (o ? o : "(name)") << " = '"
          << value << "'\n"
          << text;
    }
  }
  // The questions must hit often enough to mean something.
  EXPECT_GT(held, asked / 20);
  EXPECT_LT(held, asked - asked / 10);
}

int count_values(void *data, const dts_violation *v) {
  if (v->kind == DTS_VALUE) ++*static_cast<long *>(data);
  return 0;
}

// A package whose every section refers into the package itself, by type and
// by an option's value, half of the references to nothing: the check reads
// it once and looks each value up, and explains each rejection, in time
// linear in its size (walking the package per value, or per rejection,
// takes minutes at this size rather than the seconds allowed).
TEST(StoreTyped, ReferencesIntoTheirOwnLargePackage) {
  const char *set = getenv("DTCHECK_HOSTILE_RULES");
  const int count = set != nullptr && atoi(set) > 0 ? atoi(set) : 100000;
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i), to = std::to_string(i % 2 == 0 ? (i * 7) % count : count + i);
    text += "config s 's" + n + "'\n\toption name 'n" + n + "'\n\toption p 's" + to + "'\n\toption q 'n" + to + "'\n";
  }
  fixture_tree tree;
  tree.dir("c");
  tree.write("c/pkg", text);
  const std::string rules = "pkg.@s.p uci('pkg', '@s')\npkg.@s.q uci('pkg', '@s', 'name')\n";
  dts_schema *schema = nullptr;
  ASSERT_EQ(dts_load_buffer("s", rules.data(), rules.size(), &schema, nullptr, nullptr), DTS_OK);
  const auto start = std::chrono::steady_clock::now();
  long rejected = 0;
  EXPECT_EQ(dts_check(schema, tree.path("c").c_str(), nullptr, 0, 0, count_values, &rejected, nullptr, nullptr),
            DTS_OK);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 20.0);
  // Each odd section's two references name nothing.
  EXPECT_EQ(rejected, 2L * (count / 2));
  dts_free(schema);
}

}  // namespace
