// Before editing anything here, read CONTRIBUTING.md at the project root.
// How good --infer is and what it costs, on generated device trees
// (tests/device_trees.h):
// - a schema inferred from 40 trees, from 1 and from all 50, each checked
//   against 10 clean trees (violations: a false positive each) and against
//   the same 10 with one fault of each kind planted, one at a time (the
//   share of plantings reported);
// - the inference over 250, 500 and 1,000 trees of some 500 values each, per
//   value, against --schema's check of the same trees with the schema
//   inferred, timed back to back in one run.
//
//   infer_bench [--trees N] [--large N] [--seed N]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

#include <dtcheck-schema.h>

#include "infer/infer.h"
#include "tests/device_trees.h"
#include "tests/scratch.h"

namespace {

// Measures schema inference on generated device trees written to a scratch directory. infer turns
// a list of directories into schema text, read_rules loads that text, and check counts the
// violations of one directory against it. evaluate uses the three to count false positives and
// reported faults, while cost times them on larger sets. Directory names tie the steps together:
// main has to write the test trees before evaluate looks them up by number. A failing library call
// ends the program with status 1, so no figure is printed from a half-done run.
double now_seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string infer(const std::vector<std::string> &dirs) {
  // Borrows the characters of dirs, so the request must be used up before dirs changes or goes
  // away.
  std::vector<const char *> pointers;
  for (const std::string &d : dirs) pointers.push_back(d.c_str());
  char *text = nullptr;
  size_t length = 0;
  FILE *out = open_memstream(&text, &length);
  const infer_request request{pointers.data(), static_cast<int32_t>(pointers.size()), nullptr, 0,
                              infer_default_min_sections, out, stderr};
  if (infer_schema(request) != INFER_DONE) {
    fputs("infer_bench: the inference failed\n", stderr);
    exit(1);
  }
  // The stream has to be closed before text and length are read, since open_memstream brings them
  // up to date only on a flush or close. The buffer then belongs to this function, which copies
  // and frees it.
  fclose(out);
  std::string schema(text, length);
  free(text);
  return schema;
}

struct counted {
  long violations = 0;
  std::vector<std::string> seen;  // the first few, for the detail
};

int count_violation(void *data, const dts_violation *found) {
  counted &c = *static_cast<counted *>(data);
  // The test sees the count before the increment, so violations 0, 1 and 2 are described while
  // later ones are just counted.
  if (c.violations++ < 3) {
    std::string line = std::string(dts_kind_name(found->kind)) + " " + found->package + ".";
    line += found->section != nullptr ? found->section : "@" + std::string(found->type != nullptr ? found->type : "");
    if (found->option != nullptr) line += "." + std::string(found->option);
    if (found->value != nullptr) line += " '" + std::string(found->value) + "'";
    if (found->expression != nullptr) line += std::string(" not ") + found->expression;
    c.seen.push_back(line);
  }
  return 0;
}

// The violations of the store in `dir` against the rules.
counted check(const dts_schema *rules, const std::string &dir) {
  counted c;
  // The address of c travels through dts_check as the data pointer of count_violation. Exiting on
  // failure keeps a check that did not run from passing as one without violations.
  if (dts_check(rules, dir.c_str(), nullptr, 0, 0, count_violation, &c, nullptr, nullptr) != DTS_OK) {
    fputs("infer_bench: the check failed\n", stderr);
    exit(1);
  }
  return c;
}

// The caller owns the result and hands it to dts_free, as evaluate and cost do.
dts_schema *read_rules(const std::string &text) {
  dts_schema *rules = nullptr;
  if (dts_load_buffer("inferred", text.data(), text.size(), &rules, nullptr, nullptr) != DTS_OK) {
    fputs("infer_bench: the inferred schema does not read back\n", stderr);
    exit(1);
  }
  return rules;
}

std::string tree_dir(const scratch_dir &root, const std::string &name) {
  const std::string dir = root.at(name);
  // The result is not looked at because evaluate runs three times with the same fault names, and
  // the later runs find the directories already there.
  mkdir(dir.c_str(), 0755);
  return dir;
}

struct figures {
  long false_positives = 0;
  int reported[FAULT_COUNT] = {};
  int planted[FAULT_COUNT] = {};
};

// test[i] must be the tree that main wrote to the directory test-i: the undamaged tree is checked
// from disk, while the faults are planted on the copy in memory.
figures evaluate(const char *label, const std::vector<std::string> &from, const std::vector<device_tree> &test,
                 const scratch_dir &root) {
  const std::string text = infer(from);
  dts_schema *rules = read_rules(text);
  figures f;
  for (size_t i = 0; i < test.size(); ++i) {
    const std::string clean = root.at("test-" + std::to_string(i));
    const counted c = check(rules, clean);
    f.false_positives += c.violations;
    for (const std::string &s : c.seen) fprintf(stderr, "  %s: clean tree %zu: %s\n", label, i, s.c_str());
    for (int k = 0; k < FAULT_COUNT; ++k) {
      const std::string dir = tree_dir(root, "fault-" + std::to_string(i) + "-" + std::to_string(k));
      plant_fault(test[i], static_cast<tree_fault>(k)).write(dir);
      const counted faulty = check(rules, dir);
      ++f.planted[k];
      // A planted fault counts once, however many violations it causes, so reported never exceeds
      // planted.
      if (faulty.violations > 0) ++f.reported[k];
    }
  }
  int reported = 0, planted = 0;
  for (int k = 0; k < FAULT_COUNT; ++k) reported += f.reported[k], planted += f.planted[k];
  printf("- Inferred from %s: %d rules; %ld violations on %zu clean trees; %d of %d planted faults reported (%.0f %%):",
         label, static_cast<int>(dts_rule_count(rules)), f.false_positives, test.size(), reported, planted, 100.0 * reported / planted);
  for (int k = 0; k < FAULT_COUNT; ++k)
    printf("%s %s %d/%d", k == 0 ? "" : ",", fault_name(static_cast<tree_fault>(k)), f.reported[k], f.planted[k]);
  printf("\n");
  dts_free(rules);
  return f;
}

void cost(int trees, uint64_t seed, const scratch_dir &root) {
  std::vector<std::string> dirs;
  size_t values = 0;
  for (int i = 0; i < trees; ++i) {
    const std::string dir = tree_dir(root, "large-" + std::to_string(trees) + "-" + std::to_string(i));
    const device_tree t = make_device_tree(seed * 7919 + static_cast<uint64_t>(i), 75);
    values += t.value_count();
    t.write(dir);
    dirs.push_back(dir);
  }
  // The clock starts after the trees are generated and written, so that work stays out of the
  // figures.
  const double start = now_seconds();
  const std::string text = infer(dirs);
  const double inferred = now_seconds();
  dts_schema *rules = read_rules(text);
  long violations = 0;
  for (const std::string &dir : dirs) violations += check(rules, dir).violations;
  // The time since inferred covers loading the schema as well as checking the trees. Half a second
  // over 250,000 values would come out as 2,000 ns a value.
  const double checked = now_seconds();
  dts_free(rules);
  const double infer_ns = (inferred - start) * 1e9 / static_cast<double>(values);
  const double check_ns = (checked - inferred) * 1e9 / static_cast<double>(values);
  printf("- Cost, %d trees of %zu values each on average (%zu values): --infer %.0f ns a value, --schema with "
         "the inferred schema %.0f ns a value (%ld violations), ratio %.2f\n",
         trees, values / static_cast<size_t>(trees), values, infer_ns, check_ns, violations, infer_ns / check_ns);
}

}  // namespace

int main(int argc, char **argv) {
  int tree_count = 50;
  int large = 1000;
  uint64_t seed = 1;
  // Options come in pairs; a last one without a value is ignored, and so is an unknown pair.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--trees") == 0) tree_count = atoi(argv[i + 1]);
    if (strcmp(argv[i], "--large") == 0) large = atoi(argv[i + 1]);
    if (strcmp(argv[i], "--seed") == 0) seed = strtoull(argv[i + 1], nullptr, 10);
  }
  // The last 10 trees are kept for testing, so 11 is the least that leaves one to infer from.
  if (tree_count < 11) tree_count = 11;
  scratch_dir root;
  std::vector<std::string> dirs;
  std::vector<device_tree> test;
  for (int i = 0; i < tree_count; ++i) {
    // The same seed formula as in bench/device_trees_main.cpp: seed 1 gives 1001, 1002 and so on,
    // so one tree can be written out and looked at with that tool.
    const device_tree t = make_device_tree(seed * 1000 + static_cast<uint64_t>(i + 1));
    const bool testing = i >= tree_count - 10;
    // With 50 trees, 0 to 39 become train-0 to train-39, and 40 to 49 become test-0 to test-9, the
    // numbers that evaluate counts through.
    const std::string dir = tree_dir(root, testing ? "test-" + std::to_string(i - (tree_count - 10)) : "train-" + std::to_string(i));
    t.write(dir);
    dirs.push_back(dir);
    if (testing) test.push_back(t);
  }
  const std::vector<std::string> train(dirs.begin(), dirs.end() - 10);
  const std::string label = std::to_string(train.size()) + " trees";
  evaluate(label.c_str(), train, test, root);
  evaluate("1 tree", {dirs[0]}, test, root);
  const std::string all = "all " + std::to_string(dirs.size()) + " trees (the 10 among them)";
  evaluate(all.c_str(), dirs, test, root);
  for (int trees : {large / 4, large / 2, large})
    if (trees > 0) cost(trees, seed, root);
  return 0;
}
