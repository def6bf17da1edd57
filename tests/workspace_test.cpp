// Checks in a workspace against checks without one: the same violations,
// byte for byte, whatever the workspace held from the checks before it
// (larger trees, smaller ones, malformed and missing packages, "uci"
// references, a package rewritten between checks), alone, in a run, and
// in threads that each have their own.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <vector>

#include <dtcheck-schema.h>

#include "tests/fixture_tree.h"
#include "tests/splitmix.h"
#include "tests/violation_text.h"

namespace {

// The uci() entries point at other packages of the same tree, so rewriting or removing one package
// can change what is told about another.
const char *const expressions[] = {
    "integer", "range(0, 5)", "or('a', 'b')", "bool", "port", "ip4addr", "list(integer)", "maxlength(2)",
    "or(integer, 'x')", "and(uinteger, range(0, 50))", "not(integer)", "regex('^[ab]+$')",
    "or(port, portrange)", "uci('pk1', '@t1')", "uci('pk2', 's1')", "uci('pk3', '@t0', 'o1')", "cidr4",
};
const char *const values[] = {"0", "1", "7", "42", "-3", "a", "b", "ab", "x", "yes", "10.0.0.1", "10.0.0.0/8",
                              "a b", "1 2 3", "s1", "s2", "80", "8000-8080", "9000-80", "10.0.0.300"};
constexpr int PACKAGES = 4;  // pk0..pk3; the schema also names pk4, which never has a file
constexpr int TYPES = 3;
constexpr int OPTIONS = 5;

// N is deduced from the array, so a table can grow or shrink without a count to keep in step. The
// reference points into the table itself.
template <typename T, size_t N>
const T &pick(splitmix &rng, const T (&items)[N]) {
  return items[rng.below(N)];
}

// A package of up to `most` sections, now and then one that does not parse.
std::string make_package(splitmix &rng, int most) {
  // Two ways to be malformed: a quote that is never closed, and, on the next line, an option that
  // comes before any section.
  if (rng.chance(8)) return "config t0\n\toption o0 'open quote\n";
  if (rng.chance(5)) return "option o1 'outside'\n";
  std::string text;
  // The + 1 makes `most` itself reachable. Zero sections gives an empty file, which is not the
  // same case as a missing one.
  const int sections = static_cast<int>(rng.below(static_cast<uint32_t>(most) + 1));
  for (int s = 0; s < sections; ++s) {
    text += "config t" + std::to_string(rng.below(TYPES));
    if (rng.chance(30)) text += " 's" + std::to_string(rng.below(8)) + "_" + std::to_string(s) + "'";
    // Only the first three sections can get the plain names s0 to s2, each at most once in a
    // package. These are the names that make_schema's rules use, while the names above carry the
    // section's index and look like s5_12.
    if (s < 3 && rng.chance(50)) text += " 's" + std::to_string(s) + "'";
    text += "\n";
    const int options = static_cast<int>(rng.below(OPTIONS + 1));
    for (int o = 0; o < options; ++o) {
      const std::string option = "o" + std::to_string(rng.below(OPTIONS + 1));  // o5: no rule names it
      std::string value = pick(rng, values);
      // Now and then a value of 300 to 2299 bytes, far longer than the table's, so that text sizes
      // vary between checks as well as section counts.
      if (rng.chance(3)) value = std::string(300 + rng.below(2000), 'a');
      if (rng.chance(20)) {
        // One to three list items, each drawn anew; the value picked above is then left unused.
        // The option number may repeat within a section, so lists and options of one name can
        // meet.
        for (int i = 0, items = 1 + static_cast<int>(rng.below(3)); i < items; ++i)
          text += "\tlist " + option + " '" + pick(rng, values) + "'\n";
      } else {
        text += "\toption " + option + " '" + value + "'\n";
      }
    }
  }
  return text;
}

std::string make_schema(splitmix &rng) {
  std::string text;
  // From 2 to 25 rules. Nothing keeps them distinct, so several may name the same option.
  const int rules = 2 + static_cast<int>(rng.below(24));
  for (int r = 0; r < rules; ++r) {
    const std::string package = "pk" + std::to_string(rng.below(PACKAGES + 1));
    // Either every section of a type, as @t1, or one section by its name, as s1.
    const std::string section = rng.chance(70) ? "@t" + std::to_string(rng.below(TYPES)) : "s" + std::to_string(rng.below(3));
    if (rng.chance(6)) {
      text += package + "." + section + " required\n";
      // A rule on the section itself has no option or expression, so the rest of the line is
      // skipped.
      continue;
    }
    text += package + "." + section + ".o" + std::to_string(rng.below(OPTIONS)) + (rng.chance(25) ? " required " : " ") +
            pick(rng, expressions);
    if (rng.chance(15)) text += " when o" + std::to_string(rng.below(OPTIONS)) + " integer";
    text += "\n";
  }
  return text;
}

// The tree's files: each package written anew, or removed.
void write_tree(const fixture_tree &tree, splitmix &rng, int most) {
  for (int p = 0; p < PACKAGES; ++p) {
    const std::string file = "c/pk" + std::to_string(p);
    // Removed first, so that a package which is not rewritten below is really gone and not left
    // over from the last round. On the first round there is nothing to remove, and the result is
    // not looked at.
    unlink(tree.path(file).c_str());
    if (!rng.chance(10)) tree.write(file, make_package(rng, most));
  }
  // A file no rule names. It is not among those removed above, so once written it stays for the
  // tree's later rounds.
  if (rng.chance(30)) tree.write("c/stray", "config t0\n");
}

std::vector<std::string> fresh_check(const dts_schema *schema, const std::string &dir, unsigned flags,
                                     const char *const *packages = nullptr, size_t count = 0) {
  std::vector<std::string> told;
  const int status = dts_check(schema, dir.c_str(), packages, count, flags, keep_violation_text, &told, nullptr, nullptr);
  // The status goes in as the last entry, so comparing two vectors compares the outcomes too, and
  // a check that tells nothing still gives one entry.
  told.push_back("status " + std::to_string(status));
  return told;
}

std::vector<std::string> check_in(dts_workspace *space, const dts_schema *schema, const std::string &dir,
                                  unsigned flags, const char *const *packages = nullptr, size_t count = 0) {
  std::vector<std::string> told;
  size_t found = 0;
  const int status =
      dts_check_in(space, schema, dir.c_str(), packages, count, flags, keep_violation_text, &told, &found, nullptr);
  // Compared before the status is added, while the vector holds violations alone. It is an EXPECT
  // because gtest's ASSERT macros need a function that returns void.
  EXPECT_EQ(found, told.size());
  told.push_back("status " + std::to_string(status));
  return told;
}

int case_count() {
  const char *slowdown = getenv("DTCHECK_SLOWDOWN");
  // atoi gives 0 for text that is not a number, so unset, 1 or a word all mean 60 cases, and 2 or
  // more means 8.
  return slowdown != nullptr && atoi(slowdown) > 1 ? 8 : 60;
}

// Run one after another in the same workspace, so anything a flag left behind would show in the
// next check, which has other flags.
const unsigned flag_sets[] = {0, DTS_STRICT, DTS_FOLLOW_LINKS, DTS_TRACE, DTS_STRICT | DTS_TRACE};

TEST(Workspace, RepeatedChecksTellWhatFreshChecksTell) {
  // One workspace serves all seeds, so it also passes from one schema to the next after the
  // earlier one has been freed.
  dts_workspace *space = nullptr;
  ASSERT_EQ(dts_workspace_start(&space), DTS_OK);
  long violations = 0;
  for (int seed = 1; seed <= case_count(); ++seed) {
    // Schema and trees are drawn from this one generator in a fixed order. The seed printed on a
    // failure is enough to get the case again, as long as no draw is added or moved.
    splitmix rng{static_cast<uint64_t>(seed) * 0x9e1f5ull};
    const std::string text = make_schema(rng);
    dts_schema *schema = nullptr;
    ASSERT_EQ(dts_load_buffer("s", text.data(), text.size(), &schema, nullptr, nullptr), DTS_OK) << text;
    fixture_tree tree;
    tree.dir("c");
    const std::string dir = tree.path("c");
    // Large, small, large again, then sizes at random: the same directory
    // rewritten, its packages shrinking and growing under the workspace.
    const int sizes[] = {300, 2, 300, 0, 40, static_cast<int>(rng.below(400)), 1};
    for (const int most : sizes) {
      write_tree(tree, rng, most);
      for (const unsigned flags : flag_sets) {
        const std::vector<std::string> fresh = fresh_check(schema, dir, flags);
        ASSERT_EQ(check_in(space, schema, dir, flags), fresh) << "seed " << seed << " flags " << flags << "\n" << text;
        // Less one for the status entry.
        violations += static_cast<long>(fresh.size()) - 1;
      }
      // Out of order and with pk2 named twice, so that order and duplicates must be handled alike
      // on both sides.
      const char *some[] = {"pk2", "pk0", "pk2"};
      ASSERT_EQ(check_in(space, schema, dir, 0, some, 3), fresh_check(schema, dir, 0, some, 3)) << "seed " << seed;
    }
    // A directory that is not there, and a package no rule names.
    const char *unknown[] = {"pk9"};
    EXPECT_EQ(check_in(space, schema, tree.path("none"), 0), fresh_check(schema, tree.path("none"), 0));
    EXPECT_EQ(check_in(space, schema, dir, 0, unknown, 1), fresh_check(schema, dir, 0, unknown, 1));
    dts_free(schema);
  }
  dts_workspace_free(space);
  // Keeps the test from passing on empty lists. The floor is the same for the short run of 8
  // seeds, so it has to hold there too.
  EXPECT_GT(violations, 1000);
}

// The rules a run saw, as dts_run_finish tells them.
std::vector<std::string> finish(dts_run *run, unsigned flags) {
  // No status entry here, so the size is the number of rules told. The run is not freed; that
  // stays with the caller.
  std::vector<std::string> told;
  EXPECT_EQ(dts_run_finish(run, flags, keep_violation_text, &told, nullptr), DTS_OK);
  return told;
}

TEST(Workspace, RunsInAWorkspaceTellWhatRunsWithoutTell) {
  dts_workspace *space = nullptr;
  ASSERT_EQ(dts_workspace_start(&space), DTS_OK);
  long unused = 0;
  for (int seed = 1; seed <= case_count(); ++seed) {
    splitmix rng{static_cast<uint64_t>(seed) * 0x7a3c1ull};
    // Two schemas in a row make 4 to 50 rules, leaving more of them that no tree may use.
    const std::string text = make_schema(rng) + make_schema(rng);
    dts_schema *schema = nullptr;
    ASSERT_EQ(dts_load_buffer("s", text.data(), text.size(), &schema, nullptr, nullptr), DTS_OK);
    fixture_tree tree;
    std::vector<std::string> dirs;
    // The first directory may have up to 200 sections in a package and the others up to 6, so the
    // workspace goes from a large tree to small ones within each run.
    for (int d = 0; d < 4; ++d) {
      const std::string name = "d" + std::to_string(d);
      tree.dir(name);
      for (int p = 0; p < PACKAGES; ++p)
        if (!rng.chance(15)) tree.write(name + "/pk" + std::to_string(p), make_package(rng, d == 0 ? 200 : 6));
      dirs.push_back(tree.path(name));
    }
    // The u suffix is needed: a braced list in a range-for must have elements of one type.
    for (const unsigned flags : {0u, DTS_STRICT}) {
      dts_run *plain = nullptr, *kept = nullptr;
      ASSERT_EQ(dts_run_start(schema, &plain), DTS_OK);
      ASSERT_EQ(dts_run_start(schema, &kept), DTS_OK);
      for (const std::string &dir : dirs) {
        std::vector<std::string> a, b;
        // Both runs see the same directories in the same order, one with the workspace and one
        // without. The vectors are new for each directory, so a difference is caught at the
        // directory where it arises.
        EXPECT_EQ(dts_run_check(plain, dir.c_str(), nullptr, 0, flags, keep_violation_text, &a, nullptr, nullptr),
                  dts_run_check_in(space, kept, dir.c_str(), nullptr, 0, flags, keep_violation_text, &b, nullptr,
                                   nullptr));
        ASSERT_EQ(b, a) << "seed " << seed;
      }
      // Only after the last directory, since what the run tells depends on everything it has
      // checked.
      const std::vector<std::string> told = finish(plain, flags);
      ASSERT_EQ(finish(kept, flags), told) << "seed " << seed << "\n" << text;
      unused += static_cast<long>(told.size());
      dts_run_free(plain);
      dts_run_free(kept);
    }
    dts_free(schema);
  }
  dts_workspace_free(space);
  EXPECT_GT(unused, 50);
}

// What one thread works on. The pointers are borrowed and shared by all tasks, and the vectors are
// only read while the threads run. offset and mismatches belong to the one task. expected has the
// same indexes as dirs.
struct worker_task {
  const dts_schema *schema;
  dts_run *run;
  const std::vector<std::string> *dirs;
  const std::vector<std::vector<std::string>> *expected;
  int offset;
  int mismatches;
};

void *check_trees(void *data) {
  auto &task = *static_cast<worker_task *>(data);
  dts_workspace *space = nullptr;
  if (dts_workspace_start(&space) != DTS_OK) {
    // A count can't be negative, so -1 marks a thread that never got a workspace, and the test's
    // comparison with 0 fails.
    task.mismatches = -1;
    return nullptr;
  }
  const size_t count = task.dirs->size();
  for (size_t round = 0; round < 3 * count; ++round) {
    // 7 and the 12 directories share no factor, so the 36 rounds visit each directory three times.
    // With offset 5 the order starts 5, 0, 7, 2. A directory count divisible by 7 would leave some
    // unvisited.
    const size_t at = (round * 7 + static_cast<size_t>(task.offset)) % count;
    std::vector<std::string> told;
    const int status = dts_run_check_in(space, task.run, (*task.dirs)[at].c_str(), nullptr, 0, 0, keep_violation_text,
                                        &told, nullptr, nullptr);
    told.push_back("status " + std::to_string(status));
    // Counted here and judged by the test after the join, so the threads make no gtest assertions
    // themselves.
    if (told != (*task.expected)[at]) ++task.mismatches;
  }
  dts_workspace_free(space);
  return nullptr;
}

TEST(Workspace, ThreadsEachWithTheirOwnAgreeWithFreshChecks) {
  splitmix rng{0x5eedull};
  // The added rule makes sure that at least one reference leads from one package to another,
  // whatever the random rules hold.
  const std::string text = make_schema(rng) + make_schema(rng) + "pk1.@t1.o2 uci('pk0', '@t0', 'o1')\n";
  dts_schema *schema = nullptr;
  ASSERT_EQ(dts_load_buffer("s", text.data(), text.size(), &schema, nullptr, nullptr), DTS_OK);
  fixture_tree tree;
  std::vector<std::string> dirs;
  std::vector<std::vector<std::string>> expected;
  for (int d = 0; d < 12; ++d) {
    const std::string name = "d" + std::to_string(d);
    tree.dir(name);
    // Every third directory is large, so each thread's workspace keeps moving between large and
    // small trees.
    for (int p = 0; p < PACKAGES; ++p) tree.write(name + "/pk" + std::to_string(p), make_package(rng, d % 3 == 0 ? 150 : 8));
    dirs.push_back(tree.path(name));
    // Worked out before any thread starts, with no workspace, so the threads only read it.
    expected.push_back(fresh_check(schema, dirs.back(), 0));
  }
  dts_run *run = nullptr;
  ASSERT_EQ(dts_run_start(schema, &run), DTS_OK);
  constexpr int threads = 4;
  worker_task tasks[threads];
  pthread_t ids[threads];
  for (int t = 0; t < threads; ++t) {
    // Offsets 0, 5, 10 and 15 start the threads at directories 0, 5, 10 and 3. Each thread keeps a
    // pointer to its entry, so the array must stay in place until the joins.
    tasks[t] = worker_task{schema, run, &dirs, &expected, t * 5, 0};
    ASSERT_EQ(pthread_create(&ids[t], nullptr, check_trees, &tasks[t]), 0);
  }
  // All threads are joined before the counts are read and before the run is finished, since they
  // write to both.
  for (int t = 0; t < threads; ++t) pthread_join(ids[t], nullptr);
  for (int t = 0; t < threads; ++t) EXPECT_EQ(tasks[t].mismatches, 0) << "thread " << t;
  // The run saw what one without workspaces sees.
  dts_run *serial = nullptr;
  ASSERT_EQ(dts_run_start(schema, &serial), DTS_OK);
  std::vector<std::string> ignored;
  // Each directory once and in order, while the shared run had each one twelve times in a mixed
  // order. The two must still tell the same rules.
  for (const std::string &dir : dirs)
    dts_run_check(serial, dir.c_str(), nullptr, 0, 0, keep_violation_text, &ignored, nullptr, nullptr);
  EXPECT_EQ(finish(run, 0), finish(serial, 0));
  dts_run_free(serial);
  dts_run_free(run);
  dts_free(schema);
}

// State for a callback that starts a second check in the workspace its own caller is using. A
// status of -1 means that the inner check has not been tried yet.
struct nested {
  dts_workspace *space;
  const dts_schema *schema;
  const char *dir;
  int status = -1;
  dts_message failure{};
  std::vector<std::string> inner;
};

int check_again_inside(void *data, const dts_violation *) {
  auto &n = *static_cast<nested *>(data);
  // Only the first violation tries it: the status returned is then no longer negative, so later
  // violations leave the stored result alone.
  if (n.status < 0)
    n.status = dts_check_in(n.space, n.schema, n.dir, nullptr, 0, 0, keep_violation_text, &n.inner, nullptr,
                            &n.failure);
  return 0;
}

// One check at a time: a workspace in use is refused, and the check that
// has it goes on as it was.
TEST(Workspace, OneCheckAtATime) {
  fixture_tree tree;
  tree.dir("c");
  // Neither x nor y is an integer, so the two rules below give one violation each.
  tree.write("c/pk0", "config t0\n\toption o0 'x'\n\toption o1 'y'\n");
  const std::string text = "pk0.@t0.o0 integer\npk0.@t0.o1 integer\n";
  dts_schema *schema = nullptr;
  ASSERT_EQ(dts_load_buffer("s", text.data(), text.size(), &schema, nullptr, nullptr), DTS_OK);
  const std::string dir = tree.path("c");
  dts_workspace *space = nullptr;
  ASSERT_EQ(dts_workspace_start(&space), DTS_OK);
  nested n{space, schema, dir.c_str(), -1, {}, {}};
  size_t found = 0;
  EXPECT_EQ(dts_check_in(space, schema, dir.c_str(), nullptr, 0, 0, check_again_inside, &n, &found, nullptr), DTS_OK);
  // Two means that the outer check went on to the second violation after the inner one was refused
  // during the first.
  EXPECT_EQ(found, 2u);
  EXPECT_EQ(n.status, DTS_ERR_ARGUMENT);
  EXPECT_STREQ(n.failure.text, "workspace in use");
  // Free again: the next check has it.
  EXPECT_EQ(check_in(space, schema, dir, 0), fresh_check(schema, dir, 0));
  // With no workspace, the call is dts_check's.
  EXPECT_EQ(check_in(nullptr, schema, dir, 0), fresh_check(schema, dir, 0));
  // With nowhere to put the workspace, starting is refused, while freeing a null one is allowed
  // and does nothing.
  EXPECT_EQ(dts_workspace_start(nullptr), DTS_ERR_ARGUMENT);
  dts_workspace_free(nullptr);
  dts_workspace_free(space);
  dts_free(schema);
}

}  // namespace
