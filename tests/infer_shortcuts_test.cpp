// Before editing anything here, read CONTRIBUTING.md at the project root.
// --infer's shortcuts against the full computations they stand for: the
// same bytes of schema and of outlier report on varied fleets (hostile
// values, many options, references, faults), and counts that bound the
// work of a package of many options.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <tuple>
#include <vector>

#include "infer/infer.h"
#include "tests/device_trees.h"
#include "tests/scratch.h"
#include "tests/splitmix.h"

namespace {

struct probed {
  std::string schema, errors;
  infer_status status;
  infer_probe probe;
};

probed infer_probed(const std::vector<std::string> &dirs, bool plain_ways, bool json = false) {
  std::vector<const char *> d;
  for (const std::string &dir : dirs) d.push_back(dir.c_str());
  char *out_text = nullptr, *error_text = nullptr;
  size_t out_length = 0, error_length = 0;
  FILE *out = open_memstream(&out_text, &out_length);
  FILE *errors = open_memstream(&error_text, &error_length);
  probed got{};
  got.probe.plain_ways = plain_ways;
  infer_request request{d.data(), static_cast<int32_t>(d.size()), nullptr, 0, infer_default_min_sections, out, errors};
  request.json = json;
  request.probe = &got.probe;
  got.status = infer_schema(request);
  fclose(out);
  fclose(errors);
  got.schema.assign(out_text, out_length);
  got.errors.assign(error_text, error_length);
  free(out_text);
  free(error_text);
  return got;
}

// Trees of one package "kind": `options` options of sections of one type,
// each option's values drawn from three words, and a few options of six
// words that hold those three, which the others' vocabularies widen to.
std::vector<std::string> many_options(const scratch_dir &root, int options, int wide) {
  std::vector<std::string> dirs;
  for (int t = 0; t < 3; ++t) {
    std::string text;
    for (int s = 0; s < 12; ++s) {
      text += "config kind\n";
      for (int n = 0; n < options; ++n) text += "\toption o" + std::to_string(n) + " 'w" + std::to_string((n + s) % 3) + "'\n";
      for (int n = 0; n < wide; ++n) text += "\toption wide" + std::to_string(n) + " 'w" + std::to_string((s + t) % 6) + "'\n";
    }
    const std::string name = "t" + std::to_string(t);
    root.mkdir(name);
    root.write(name + "/kind", text);
    dirs.push_back(root.at(name));
  }
  return dirs;
}

// Widening a vocabulary to a larger one of its package weighs the
// package's vocabularies in order, most words first, and stops at the
// first that holds it or has no more words: a few steps an option, not one
// for every other option of the package.
TEST(InferShortcuts, WideningWeighsAFewVocabulariesAnOption) {
  struct widening_case {
    int options, wide;
  };
  for (const widening_case c : {widening_case{2000, 0}, widening_case{2000, 1}, widening_case{2000, 3}, widening_case{300, 2}}) {
    scratch_dir root;
    const std::vector<std::string> dirs = many_options(root, c.options, c.wide);
    const probed got = infer_probed(dirs, false);
    ASSERT_EQ(got.status, INFER_DONE) << got.errors;
    const std::string widened = "kind.@kind.o7 required or('w0', 'w1', 'w2', 'w3', 'w4', 'w5')\n";
    const std::string own = "kind.@kind.o7 required or('w0', 'w1', 'w2')\n";
    EXPECT_NE(got.schema.find(c.wide > 0 ? widened : own), std::string::npos) << c.options << " " << c.wide;
    // The widest come first and hold every narrow one's words: one step
    // each; the wide ones themselves find none wider.
    EXPECT_LE(got.probe.widen_steps, static_cast<int64_t>(c.options + c.wide) * (c.wide > 0 ? 1 : 0) + c.wide)
        << c.options << " " << c.wide;
    // The full scan gives the same bytes, at a step for every other option.
    const probed plain = infer_probed(dirs, true);
    EXPECT_EQ(plain.schema, got.schema);
    EXPECT_EQ(plain.errors, got.errors);
    EXPECT_GE(plain.probe.widen_steps, static_cast<int64_t>(c.options) * (c.options - 1));
  }
}

// Trees of one package "kind": `options` narrow options of three words
// and `wide` options of six, none holding all three of a narrow one's.
enum unheld_words {
  OWN_WORDS,   // each narrow option has words of its own
  SAME_WORDS,  // every narrow one has na, nb and nc, each wide one two of them
  ONE_COMMON,  // each narrow one has ab, which every wide one holds, and two of its own
};
std::vector<std::string> unheld_options(const scratch_dir &root, int options, int wide, unheld_words words,
                                        const std::string &prefix = "") {
  const auto letters = [](int n) {
    std::string word;
    for (n += 26 * 26; n > 0; n /= 26) word.insert(word.begin(), static_cast<char>('a' + n % 26));
    return word;
  };
  std::vector<std::string> dirs;
  for (int t = 0; t < 3; ++t) {
    std::string text;
    for (int s = 0; s < 12; ++s) {
      text += "config kind\n";
      for (int n = 0; n < options; ++n) {
        const char last = "xyz"[(n + s) % 3];
        const std::string mine = words == SAME_WORDS               ? std::string("n") + "abc"[last - 'x']
                                 : words == ONE_COMMON && last == 'x' ? std::string("ab")
                                                                      : letters(n) + last;
        text += "\toption o" + std::to_string(n) + " '" + mine + "'\n";
      }
      for (int n = 0; n < wide; ++n) {
        const int word = (s + t + n) % 6;
        // Two of na, nb and nc by n % 3, then four words of the wide ones.
        const std::string pair[3] = {"na nb", "nb nc", "na nc"};
        const std::string mine = words == ONE_COMMON ? (word == 0 ? std::string("ab") : std::string("wd") + "abcde"[word - 1])
                                 : word < 2          ? std::string("n") + pair[n % 3][word * 3 + 1]
                                                     : std::string("wd") + "abcd"[word - 2];
        text += "\toption wide" + std::to_string(n) + " '" + mine + "'\n";
      }
    }
    const std::string name = prefix + "t" + std::to_string(t);
    root.mkdir(name);
    root.write(name + "/kind", text);
    dirs.push_back(root.at(name));
  }
  return dirs;
}

// Widening weighs only the vocabularies that hold a word set's rarest
// word, and a word set once: however many wider vocabularies there are,
// a few steps an option when none of them holds the narrow words.
TEST(InferShortcuts, WideningWeighsFewWhenNoneHoldsTheWords) {
  struct unheld_case {
    int options, wide;
    unheld_words words;
  };
  for (const unheld_case c : {unheld_case{1000, 1000, OWN_WORDS}, unheld_case{1000, 1000, SAME_WORDS},
                              unheld_case{1000, 1000, ONE_COMMON}, unheld_case{200, 30, SAME_WORDS}}) {
    scratch_dir root;
    const std::vector<std::string> dirs = unheld_options(root, c.options, c.wide, c.words);
    const probed got = infer_probed(dirs, false);
    ASSERT_EQ(got.status, INFER_DONE) << got.errors;
    const char *own[] = {"kind.@kind.o7 required or('bahx', 'bahy', 'bahz')\n", "kind.@kind.o7 required or('na', 'nb', 'nc')\n",
                         "kind.@kind.o7 required or('ab', 'bahy', 'bahz')\n"};
    EXPECT_NE(got.schema.find(own[c.words]), std::string::npos) << c.options << " " << c.words;
    EXPECT_LE(got.probe.widen_steps, static_cast<int64_t>(c.options + c.wide)) << c.options << " " << c.words;
    const probed plain = infer_probed(dirs, true);
    EXPECT_EQ(plain.schema, got.schema);
    EXPECT_EQ(plain.errors, got.errors);
    EXPECT_GE(plain.probe.widen_steps, static_cast<int64_t>(c.options) * c.wide);
  }
}

// Trees of one package "kind": `options` key options of zones, each named
// by an option of rules. Every key holds the same `common` of its four
// values: two make each key's values a policy vocabulary (half shared
// with another option of its type) and no target; one does not.
std::vector<std::string> keyed_options(const scratch_dir &root, int options, int common, const std::string &prefix = "") {
  std::vector<std::string> dirs;
  const auto value = [&](int n, int s) {
    return s < common ? "c" + std::to_string(s) : "v" + std::to_string(n) + "x" + std::to_string(s);
  };
  for (int t = 0; t < 3; ++t) {
    std::string text;
    for (int s = 0; s < 4; ++s) {
      text += "config zone\n";
      for (int n = 0; n < options; ++n) text += "\toption k" + std::to_string(n) + " '" + value(n, s) + "'\n";
    }
    for (int s = 0; s < 8; ++s) {
      text += "config rule\n";
      for (int n = 0; n < options; ++n) text += "\toption r" + std::to_string(n) + " '" + value(n, (s + t) % 4) + "'\n";
    }
    const std::string name = prefix + "t" + std::to_string(t);
    root.mkdir(name);
    root.write(name + "/kind", text);
    dirs.push_back(root.at(name));
  }
  return dirs;
}

// Whether a target's values are a policy vocabulary weighs only the
// options of its type that hold one of its rarest values: a few options a
// target, not every option of its type.
TEST(InferShortcuts, PolicyWeighsAFewOptionsATarget) {
  struct policy_case {
    int options, common;
  };
  for (const policy_case c : {policy_case{1000, 0}, policy_case{1000, 1}, policy_case{300, 2}, policy_case{40, 2}}) {
    scratch_dir root;
    const std::vector<std::string> dirs = keyed_options(root, c.options, c.common);
    const probed got = infer_probed(dirs, false);
    ASSERT_EQ(got.status, INFER_DONE) << got.errors;
    const std::string reference = "kind.@rule.r7 required uci('kind', '@zone', 'k7')\n";
    EXPECT_EQ(got.schema.find(reference) != std::string::npos, c.common < 2) << c.options << " " << c.common;
    EXPECT_NE(got.schema.find("kind.@rule.r7 required"), std::string::npos) << c.options;
    EXPECT_LE(got.probe.policy_steps, static_cast<int64_t>(c.options)) << c.options;
    const probed plain = infer_probed(dirs, true);
    EXPECT_EQ(plain.schema, got.schema);
    EXPECT_EQ(plain.errors, got.errors);
    // The full scan weighs every other option of the type for each key
    // while none shares half its values.
    if (c.common < 2) {
      EXPECT_GE(plain.probe.policy_steps, static_cast<int64_t>(c.options) * (c.options - 1));
    }
  }
}

// Trees of one package "kind": `options` key options of each of `types`
// section types that all hold the same four values, and one option of
// rules naming them. The types come last first by name (zone9 before
// zone0), so that the first by name is the last target met.
std::vector<std::string> alike_keys(const scratch_dir &root, int options, int types, const std::string &prefix = "") {
  std::vector<std::string> dirs;
  for (int t = 0; t < 3; ++t) {
    std::string text;
    for (int z = types - 1; z >= 0; --z)
      for (int s = 0; s < 4; ++s) {
        text += "config zone" + std::to_string(z) + "\n";
        for (int n = 0; n < options; ++n) text += "\toption k" + std::to_string(n) + " 'v" + "pqrs"[s] + "'\n";
      }
    for (int s = 0; s < 8; ++s) text += std::string("config rule\n\toption r 'v") + "pqrs"[(s + t) % 4] + "'\n";
    const std::string name = prefix + "t" + std::to_string(t);
    root.mkdir(name);
    root.write(name + "/kind", text);
    dirs.push_back(root.at(name));
  }
  return dirs;
}

// A text that many keys of one type hold: the keys' own values pass over
// the targets of their own type as one run, and the facet naming them all
// finds each target without a scan of the others. The work grows with the
// options, not with their square.
TEST(InferShortcuts, ReferencesWeighAFewTargetsAText) {
  int64_t steps[2] = {0, 0};
  const int sizes[2] = {500, 2000};
  for (int i = 0; i < 2; ++i) {
    scratch_dir root;
    const probed got = infer_probed(alike_keys(root, sizes[i], 1), false);
    ASSERT_EQ(got.status, INFER_DONE) << got.errors;
    // Every key holds the rule's values: a policy vocabulary, no reference.
    EXPECT_NE(got.schema.find("kind.@rule.r required or('vp', 'vq', 'vr', 'vs')\n"), std::string::npos);
    EXPECT_EQ(got.schema.find("uci("), std::string::npos);
    steps[i] = got.probe.reference_steps;
    // Per tree: 4 values of each key, 8 of the rule naming every key.
    EXPECT_LE(steps[i], static_cast<int64_t>(sizes[i]) * 3 * (4 * 12 + 8 * 12)) << sizes[i];
  }
  EXPECT_GE(steps[0], 500 * 3 * 8);
  EXPECT_LE(steps[1], steps[0] * 5) << steps[0] << " " << steps[1];
  // Keys of many types, one each: no policy, and the rule's values name
  // each of them; the reference takes the first by name, met last.
  scratch_dir root;
  const probed got = infer_probed(alike_keys(root, 1, 12), false);
  ASSERT_EQ(got.status, INFER_DONE) << got.errors;
  EXPECT_NE(got.schema.find("4 distinct: 'vp', 'vq', 'vr', 'vs'; each is a value of the option in its tree; decided: reference texts\n"
                            "kind.@rule.r required uci('kind', '@zone0', 'k0')\n"),
            std::string::npos)
      << got.schema;
}

// Varied fleets: generated devices (clean and faulty, in the cost's large
// form too), the package of many options, and hostile values beside
// references. The shortcuts give the bytes of the full computations.
TEST(InferShortcuts, TheSameBytesAsTheFullComputations) {
  scratch_dir root;
  std::vector<std::vector<std::string>> fleets;
  for (const auto &[count, seed, faulty] : {std::tuple{20, 7u, true}, std::tuple{40, 3u, false}, std::tuple{60, 11u, true}}) {
    std::vector<std::string> dirs;
    const std::vector<fleet_device> fleet = make_fleet(count, seed, faulty);
    for (int i = 0; i < count; ++i) {
      const std::string name = "f" + std::to_string(seed) + "-" + std::to_string(i);
      root.mkdir(name);
      fleet[static_cast<size_t>(i)].tree.write(root.at(name));
      dirs.push_back(root.at(name));
    }
    fleets.push_back(dirs);
  }
  {
    std::vector<std::string> dirs;
    for (int i = 0; i < 12; ++i) {
      const std::string name = "large-" + std::to_string(i);
      root.mkdir(name);
      make_device_tree(5 * 7919 + static_cast<uint64_t>(i), 30).write(root.at(name));
      dirs.push_back(root.at(name));
    }
    fleets.push_back(dirs);
  }
  fleets.push_back(many_options(root, 400, 2));
  fleets.push_back(keyed_options(root, 60, 1, "keyed-"));
  fleets.push_back(unheld_options(root, 40, 30, SAME_WORDS, "unheld-"));
  fleets.push_back(alike_keys(root, 40, 1, "alike-"));
  fleets.push_back(alike_keys(root, 1, 12, "types-"));
  fleets.push_back(unheld_options(root, 40, 30, ONE_COMMON, "common-words-"));
  fleets.push_back(keyed_options(root, 60, 2, "common-"));
  {
    // Names that sections of another type hold, values that name them,
    // some naming nothing; hostile bytes, empty values and lists of pieces.
    splitmix random{99};
    std::vector<std::string> dirs;
    const char *hostile[] = {" ", "a b", "\\", "x\ty", "..", "0x1F", "-1", "65536", "1e3", "fe80::1%lan", "lan",
                             "\"quoted\"", "\xc3\xa9t\xc3\xa9", "a\\nb", "10.0.0.300", "::", "1-2", "on", "off"};
    for (int t = 0; t < 9; ++t) {
      std::string net, fw;
      // A list's item of two addresses is taken by list(ip4addr), whole.
      for (int z = 0; z < 6; ++z)
        net += "config interface 'net" + std::to_string(z) + "'\n\toption proto 'static'\n\tlist dns '10.0.0." +
               std::to_string(z + t) + (z == 0 && t % 3 == 0 ? " 10.0.1.1" : "") + "'\n";
      for (int r = 0; r < 6; ++r) {
        const std::string zone = t == 4 && r == 2 ? "nowhere" : "net" + std::to_string(random.below(6));
        fw += "config zone\n\toption name 'z" + std::to_string(r) + "'\n\tlist network '" + zone + "'\n\tlist network 'net" +
              std::to_string((r + t) % 6) + " " + zone + "'\n";
      }
      // 12 rules a tree, over 100 in all: one may lack a required option.
      // The one named 'again' is given twice, its port in the second part,
      // whose lines stand after those of the sections between.
      for (int r = 0; r < 12; ++r) {
        const bool missing = t == 5 && r == 0;
        const std::string src = (t == 2 && r == 3) || ((t == 5 || t == 7) && r == 4) ? "z9" : "z" + std::to_string(random.below(6));
        const std::string port = t == 6 && r == 0 ? "abc" : missing ? "bad5" : std::to_string(1000 + random.below(9));
        fw += "config rule" + std::string(r == 1 ? " 'again'" : "") + "\n" + (missing ? "" : "\toption src '" + src + "'\n") +
              "\toption odd '" + hostile[random.below(sizeof hostile / sizeof hostile[0])] + "'\n" +
              (r == 1 ? "" : "\toption port '" + port + "'\n");
      }
      fw += "config rule 'again'\n\toption port '" + std::string(t == 5 || t == 7 ? "zzz" : "1001") + "'\n";
      const std::string name = "h" + std::to_string(t);
      root.mkdir(name);
      root.write(name + "/network", net);
      root.write(name + "/firewall", fw);
      dirs.push_back(root.at(name));
    }
    fleets.push_back(dirs);
  }
  int with_outliers = 0;
  for (const std::vector<std::string> &dirs : fleets) {
    for (bool json : {false, true}) {
      const probed quick = infer_probed(dirs, false, json);
      const probed plain = infer_probed(dirs, true, json);
      EXPECT_EQ(quick.status, plain.status);
      EXPECT_EQ(quick.schema, plain.schema) << dirs[0];
      EXPECT_EQ(quick.errors, plain.errors) << dirs[0];
      if (quick.errors.find("outlier") != std::string::npos) ++with_outliers;
      // A row runs on a text when a decision asks, not on every text.
      EXPECT_LT(quick.probe.row_runs, plain.probe.row_runs) << dirs[0];
    }
  }
  // The report is compared where it says something.
  EXPECT_GE(with_outliers, 6);
}

}  // namespace
