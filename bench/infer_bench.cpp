// Before editing anything here, read CONTRIBUTING.md at the project root.
// How good --infer is and what it costs, on generated device trees
// (tests/device_trees.h):
// - fleets of 1, 20 and 200 devices, clean and with 1 device in 20 broken
//   (two planted faults each): the rules judged by the reviewer's table
//   (tests/fixtures/infer/review.tsv) good, too loose and too tight; the
//   planted faults reported when the fleet is checked against the schema
//   inferred from it, and those --infer named as outliers itself; every
//   other report a false alarm;
// - a schema inferred from 40 trees, from 1 and from all 50, each checked
//   against 10 clean trees (violations: a false positive each) and against
//   the same 10 with one fault of each kind planted, one at a time (the
//   share of plantings reported);
// - the inference over 250, 500 and 1,000 trees of some 500 values each, per
//   value, against --schema's check of the same trees with the schema
//   inferred, timed back to back in one run.
//
//   infer_bench [--trees N] [--large N] [--seed N] [--fleet N]  (N in place of 200)
//               [--cost-only]  (the cost rows alone)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <map>
#include <string>
#include <vector>

#include <dtcheck-schema.h>

#include "infer/infer.h"
#include "tests/device_trees.h"
#include "tests/review_table.h"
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

// The schema inferred from `dirs`; the outliers' JSON lines into *report.
std::string infer(const std::vector<std::string> &dirs, std::string *report = nullptr) {
  std::vector<const char *> pointers;
  for (const std::string &d : dirs) pointers.push_back(d.c_str());
  char *text = nullptr, *said = nullptr;
  size_t length = 0, said_length = 0;
  FILE *out = open_memstream(&text, &length);
  FILE *errors = open_memstream(&said, &said_length);
  infer_request request{pointers.data(), static_cast<int32_t>(pointers.size()), nullptr, 0,
                        infer_default_min_sections, out, errors};
  request.json = true;
  if (infer_schema(request) != INFER_DONE) {
    fputs("infer_bench: the inference failed\n", stderr);
    exit(1);
  }
  fclose(out);
  fclose(errors);
  std::string schema(text, length);
  if (report != nullptr) *report = std::string(said, said_length);
  free(text);
  free(said);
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
      // A fault with nothing to apply to (no static lease) is not planted.
      device_tree broken = test[i];
      planted_fault where;
      if (!plant(broken, static_cast<tree_fault>(k), &where)) continue;
      const std::string dir = tree_dir(root, "fault-" + std::to_string(i) + "-" + std::to_string(k));
      broken.write(dir);
      const counted faulty = check(rules, dir);
      ++f.planted[k];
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

// A violation, as the fleet's figures need it.
struct reported {
  std::string package, option, value;
  bool missing;
  bool likely_typo = false;
};

int keep_violation(void *data, const dts_violation *v) {
  static_cast<std::vector<reported> *>(data)->push_back(
      reported{v->package != nullptr ? v->package : "", v->option != nullptr ? v->option : "",
               v->value != nullptr ? std::string(v->value, v->value_length) : "", v->kind == DTS_MISSING_OPTION,
               v->kind == DTS_LIKELY_TYPO});
  return 0;
}

bool matches(const planted_fault &f, const reported &r) {
  if (f.missing) return r.missing && r.package == f.package && r.option == f.option;
  return (f.package.empty() || r.package == f.package) && (f.option.empty() || r.option == f.option) &&
         (f.value.empty() || r.value == f.value);
}

// The value of "key":"..." in a JSON line of the outlier report (no escapes
// in the generated trees' names).
std::string json_field(const std::string &line, const std::string &key) {
  const std::string start = "\"" + key + "\":\"";
  const size_t at = line.find(start);
  if (at == std::string::npos) return "";
  const size_t from = at + start.size();
  return line.substr(from, line.find('"', from) - from);
}

void fleet_quality(int count, bool faulty, uint64_t seed, const std::map<std::string, review_row> &review,
                   const scratch_dir &root) {
  const std::vector<fleet_device> fleet = make_fleet(count, seed, faulty);
  std::vector<std::string> dirs;
  for (size_t i = 0; i < fleet.size(); ++i) {
    dirs.push_back(tree_dir(root, std::string(faulty ? "faulty-" : "clean-") + std::to_string(count) + "-" + std::to_string(i)));
    fleet[i].tree.write(dirs.back());
  }
  std::string report;
  const std::string text = infer(dirs, &report);
  // The rules, judged.
  const std::map<std::string, std::string> rules = rules_of_text(text);
  int verdicts[3] = {};
  std::vector<std::string> bad;
  for (const auto &[path, rule] : rules) {
    const auto row = review.find(path);
    if (row == review.end()) {
      bad.push_back(path + " (not in the review table)");
      continue;
    }
    const review_verdict v = judge_rule(row->second, rule);
    ++verdicts[v];
    if (v != REVIEW_GOOD) bad.push_back(path + " " + rule + ": " + review_verdict_name(v));
  }
  // The fleet checked against its own schema.
  dts_schema *schema = read_rules(text);
  int planted = 0, found = 0, named = 0;
  long false_alarms = 0, likely_typos = 0;
  std::vector<std::string> missed, alarms;
  for (size_t i = 0; i < fleet.size(); ++i) {
    std::vector<reported> violations;
    if (dts_check(schema, dirs[i].c_str(), nullptr, 0, 0, keep_violation, &violations, nullptr, nullptr) != DTS_OK) {
      fputs("infer_bench: the check failed\n", stderr);
      exit(1);
    }
    for (const planted_fault &f : fleet[i].faults) {
      ++planted;
      bool hit = false;
      for (const reported &r : violations) hit = hit || matches(f, r);
      if (hit) ++found;
      else missed.push_back(std::string(fault_name(f.kind)));
    }
    for (const reported &r : violations) {
      bool planted_here = false;
      for (const planted_fault &f : fleet[i].faults) planted_here = planted_here || matches(f, r);
      if (!planted_here) {
        ++false_alarms;
        likely_typos += r.likely_typo;
        if (alarms.size() < 4) alarms.push_back(r.package + " " + r.option + " '" + r.value + "'");
      }
    }
    // Named by --infer: an outlier line of this device's directory.
    for (const planted_fault &f : fleet[i].faults) {
      size_t at = 0;
      bool hit = false;
      while (!hit && at < report.size()) {
        const size_t end = report.find('\n', at);
        const std::string line = report.substr(at, end - at);
        at = end == std::string::npos ? report.size() : end + 1;
        const std::string file = json_field(line, "file");
        if (file.compare(0, dirs[i].size() + 1, dirs[i] + "/") != 0) continue;
        const reported r{json_field(line, "package"), json_field(line, "option"), json_field(line, "value"),
                         line.find("\"missing\"") != std::string::npos};
        hit = matches(f, r);
      }
      if (hit) ++named;
    }
  }
  dts_free(schema);
  const int judged = verdicts[0] + verdicts[1] + verdicts[2];
  printf("- %d %s device%s: %d rules judged, %d good (%.0f %%), %d too loose, %d too tight; ", count,
         faulty ? "faulty" : "clean", count == 1 ? "" : "s", judged, verdicts[REVIEW_GOOD],
         judged == 0 ? 0.0 : 100.0 * verdicts[REVIEW_GOOD] / judged, verdicts[REVIEW_LOOSE], verdicts[REVIEW_TIGHT]);
  if (faulty) printf("%d of %d planted faults reported, %d named as outliers by --infer; ", found, planted, named);
  printf("%ld false alarms (%.2f per 20 devices), %ld of them likely typos\n", false_alarms,
         20.0 * static_cast<double>(false_alarms) / count, likely_typos);
  for (const std::string &m : missed) fprintf(stderr, "    %d %s: missed: %s\n", count, faulty ? "faulty" : "clean", m.c_str());
  for (const std::string &a : alarms) fprintf(stderr, "    false alarm: %s\n", a.c_str());
  if (getenv("INFER_BENCH_RULES") != nullptr)
    for (const std::string &b : bad) fprintf(stderr, "    rule: %s\n", b.c_str());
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
  int fleet_sizes[3] = {1, 20, 200};
  int large = 1000;
  uint64_t seed = 1;
  bool cost_only = false;  // --cost-only: the cost rows alone (for a profiler)
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--trees") == 0) tree_count = atoi(argv[i + 1]);
    if (strcmp(argv[i], "--large") == 0) large = atoi(argv[i + 1]);
    if (strcmp(argv[i], "--seed") == 0) seed = strtoull(argv[i + 1], nullptr, 10);
    if (strcmp(argv[i], "--fleet") == 0) fleet_sizes[2] = atoi(argv[i + 1]);
  }
  for (int i = 1; i < argc; ++i)
    if (strcmp(argv[i], "--cost-only") == 0) cost_only = true;
  if (tree_count < 11) tree_count = 11;
  scratch_dir root;
  const std::map<std::string, review_row> review = read_review(std::string(DTCHECK_FIXTURES) + "/infer/review.tsv");
  if (review.empty()) {
    fputs("infer_bench: no review table\n", stderr);
    return 1;
  }
  if (cost_only) {
    for (int trees : {large / 4, large / 2, large})
      if (trees > 0) cost(trees, seed, root);
    return 0;
  }
  for (int count : fleet_sizes)
    for (bool faulty : {false, true})
      if (count > 0) fleet_quality(count, faulty, seed, review, root);
  std::vector<std::string> dirs;
  std::vector<device_tree> test;
  for (int i = 0; i < tree_count; ++i) {
    const device_tree t = make_device_tree(seed * 1000 + static_cast<uint64_t>(i + 1));
    const bool testing = i >= tree_count - 10;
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
