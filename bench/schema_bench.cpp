// Before editing anything here, read CONTRIBUTING.md at the project root.
// The schema check's cost per value: a generated package of 1,000 and of
// 100,000 option values, a dozen rules, the whole check (reading the file,
// the walk, every value against its prepared rule) against a bare dt_parse
// of the same expression and value pairs, timed back to back.
//
//   schema_bench [--rounds N] [--small N] [--large N] [--bad PERCENT] [--shuffled]
//   schema_bench --write-fleet DIR COUNT VALUES [PERCENT]
//   schema_bench --check-fleet DIR [ROUNDS]
//
// --bad makes exactly that share of the values ones their rule rejects
// (dt_parse tells which); without it the corpus's own mix holds about 30 %.
// --shuffled spreads the values over sections of several types whose
// options come in a shuffled order, a third of them named, each named one
// with options of its own rules.
//
// The second form writes COUNT trees of VALUES values each, the schema and
// the list of the trees' directories into DIR, for bench/fleet.sh. The
// third checks such a fleet with the library alone, dts_check_in in one
// workspace over every tree, each violation only counted: the floor the
// tool's --jobs 1 is held to. It prints the median seconds of ROUNDS rounds
// (5), after one round that warms the workspace, and the violations.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include <dtcheck-schema.h>
#include <dtcheck.h>

#include "bench/corpus.h"
#include "schema/rules.h"
#include "schema/walk.h"
#include "tests/scratch.h"
#include "platform/uci/uci.h"

namespace {

struct rule_kind {
  const char *expression;
  std::string (*make)(bench_rng &);
};

const rule_kind kinds[] = {
    {"ip4addr", make_ip4addr},     {"ip6addr", make_ip6addr},   {"macaddr", make_macaddr},
    {"port", make_port},           {"portrange", make_portrange}, {"or(port, portrange)", make_port_or_range},
    {"integer", make_integer},     {"float", make_float},       {"hostname", make_hostname},
    {"cidr4", make_cidr4},         {"bool", make_bool},         {"range(1, 65535)", make_bounded},
};
constexpr size_t kind_count = sizeof kinds / sizeof kinds[0];

double now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Page faults of this process so far that took no I/O: fresh memory.
double minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Values only: the last section of a tree whose size is no multiple of
// twelve lacks required options too.
int count_violation(void *data, const dts_violation *found) {
  if (found->kind == DTS_VALUE) ++*static_cast<long *>(data);
  return 0;
}

// A package `name` of `values` options in sections of twelve, one per rule,
// and the pairs dt_parse is given, in the walk's order.
struct tree {
  std::string text;
  std::vector<const char *> expressions;
  std::vector<std::string> values;
  std::string schema;  // its rules
};

// A value of the kind, written single-quoted, which holds every byte but
// these.
std::string make_value(const rule_kind &k, bench_rng &rng) {
  std::string value = k.make(rng);
  for (char &c : value)
    if (c == '\'' || c == '\n' || c == '\0') c = '_';
  return value;
}

// A value of the kind, rejected or not as `bad_percent` draws it
// (bad_percent < 0: the corpus's own mix), written into `out`.
void add_value(tree *out, const rule_kind &k, const std::string &option, bench_rng &rng, int bad_percent) {
  std::string value = make_value(k, rng);
  if (bad_percent >= 0) {
    const bool bad = rng.chance(static_cast<uint32_t>(bad_percent));
    while ((dt_parse(k.expression, value.c_str()) == DTR_NONE) != bad) value = make_value(k, rng);
  }
  out->text += "\toption " + option + " '" + value + "'\n";
  out->expressions.push_back(k.expression);
  out->values.push_back(value);
}

// One type of sections, "kind", each with the twelve options in order.
tree make_tree(size_t values, uint64_t seed, int bad_percent = -1) {
  tree out;
  bench_rng rng{seed};
  for (size_t i = 0; i < values; ++i) {
    if (i % kind_count == 0) out.text += "config kind\n";
    add_value(&out, kinds[i % kind_count], "o" + std::to_string(i % kind_count), rng, bad_percent);
  }
  for (size_t k = 0; k < kind_count; ++k)
    out.schema += "bench.@kind.o" + std::to_string(k) + " required " + kinds[k].expression + "\n";
  return out;
}

constexpr int shuffled_types = 6;
constexpr int named_options = 2;

// Sections of `shuffled_types` types, each option o<k> of type t ruled by
// its own kind (k + t), in a shuffled order; every third section named,
// with options x0 and x1 that only its name's rules know.
tree make_shuffled_tree(size_t values, uint64_t seed, int bad_percent) {
  tree out;
  bench_rng rng{seed};
  for (size_t t = 0; t < shuffled_types; ++t)
    for (size_t k = 0; k < kind_count; ++k)
      out.schema += "bench.@t" + std::to_string(t) + ".o" + std::to_string(k) + " required " +
                    kinds[(k + t) % kind_count].expression + "\n";
  for (size_t section = 0; out.values.size() < values; ++section) {
    const size_t type = rng.below(shuffled_types);
    const bool named = section % 3 == 0;
    const std::string name = "n" + std::to_string(section / 3);
    out.text += "config t" + std::to_string(type) + (named ? " '" + name + "'" : "") + "\n";
    // Indices below kind_count are the type's options, the rest the name's.
    size_t order[kind_count + named_options];
    const size_t count = kind_count + (named ? named_options : 0);
    for (size_t o = 0; o < count; ++o) order[o] = o;
    for (size_t o = count - 1; o > 0; --o) std::swap(order[o], order[rng.below(static_cast<uint32_t>(o + 1))]);
    for (size_t o = 0; o < count && out.values.size() < values; ++o) {
      if (order[o] < kind_count) {
        add_value(&out, kinds[(order[o] + type) % kind_count], "o" + std::to_string(order[o]), rng, bad_percent);
        continue;
      }
      const size_t x = order[o] - kind_count;
      const rule_kind &k = kinds[(section / 3 + x) % kind_count];
      add_value(&out, k, "x" + std::to_string(x), rng, bad_percent);
    }
    if (named)
      for (size_t x = 0; x < named_options; ++x)
        out.schema += "bench." + name + ".x" + std::to_string(x) + " " +
                      kinds[(section / 3 + x) % kind_count].expression + "\n";
  }
  return out;
}

struct timing {
  double schema_ns;  // per value
  double space_ns;   // per value, the same call in a workspace that checked the tree before
  double faults, space_faults;  // page faults of each of the two calls
  double walk_ns;    // per value, again in the same store: the file already read
  double parse_ns;
  long violations;
  long rejected;
};

volatile long sink;

// The floor: dt_parse of each pair. Out of line, so that callgrind's
// --toggle-collect=*bare_parse_loop* counts these calls alone, not the ones
// that made the tree.
__attribute__((noinline)) long bare_parse_loop(const tree &t) {
  long rejected = 0;
  for (size_t i = 0; i < t.values.size(); ++i) rejected += dt_parse(t.expressions[i], t.values[i].c_str()) == DTR_NONE;
  return rejected;
}

timing time_once(const schema &rules, const tree &t, const char *dir, bool schema_first, dts_workspace *space) {
  timing out{};
  const size_t n = t.values.size();
  for (int pass = 0; pass < 2; ++pass) {
    if ((pass == 0) == schema_first) {
      // The library's call: the directory checked, a store context, the
      // file read, the walk.
      const double faults_before = minor_faults();
      const double start = now_ns();
      if (dts_check(&rules, dir, nullptr, 0, 0, count_violation, &out.violations, nullptr, nullptr) != DTS_OK)
        abort();
      out.schema_ns = (now_ns() - start) / static_cast<double>(n);
      out.faults = minor_faults() - faults_before;
      // The same check in a workspace, which the round before warmed.
      long in_space = 0;
      const double space_faults_before = minor_faults();
      const double space_start = now_ns();
      if (dts_check_in(space, &rules, dir, nullptr, 0, 0, count_violation, &in_space, nullptr, nullptr) != DTS_OK)
        abort();
      out.space_ns = (now_ns() - space_start) / static_cast<double>(n);
      out.space_faults = minor_faults() - space_faults_before;
      if (in_space != out.violations) abort();
      // The walk again in a store that already read the file.
      uci_context *store = uci_alloc_context();
      if (store == nullptr || uci_set_confdir(store, dir) != UCI_OK) abort();
      int32_t package = 0;
      long again = 0;
      // Named members: what the request gains later starts out null.
      check_request read_first{};
      read_first.rules = &rules;
      read_first.store = store;
      read_first.confdir = dir;
      read_first.packages = &package;
      read_first.package_count = 1;
      read_first.sink = count_violation;
      read_first.sink_data = &again;
      if (schema_check(read_first, nullptr) != DTS_OK) abort();
      again = 0;
      const double walk_start = now_ns();
      if (schema_check(read_first, nullptr) != DTS_OK) abort();
      out.walk_ns = (now_ns() - walk_start) / static_cast<double>(n);
      uci_free_context(store);
    } else {
      const double start = now_ns();
      const long rejected = bare_parse_loop(t);
      out.parse_ns = (now_ns() - start) / static_cast<double>(n);
      out.rejected = rejected;
      sink = rejected;
    }
  }
  return out;
}

struct row {
  size_t values;
  double schema_ns, parse_ns, ratio, space_ratio, walk_ratio, faults, space_faults;
  long violations, rejected;
};

struct sized {
  tree t;
  schema rules;  // read from t.schema
  scratch_dir dir;
  std::vector<double> schema_ns, parse_ns, ratios, space_ratios, walk_ratios, faults, space_faults;
  timing last;
  dts_workspace *space;
};

void time_round(sized *s, bool schema_first) {
  s->last = time_once(s->rules, s->t, s->dir.path().c_str(), schema_first, s->space);
  s->schema_ns.push_back(s->last.schema_ns);
  s->parse_ns.push_back(s->last.parse_ns);
  s->ratios.push_back(s->last.schema_ns / s->last.parse_ns);
  s->space_ratios.push_back(s->last.space_ns / s->last.parse_ns);
  s->faults.push_back(s->last.faults);
  s->space_faults.push_back(s->last.space_faults);
  s->walk_ratios.push_back(s->last.walk_ns / s->last.parse_ns);
}

row summary(sized &s) {
  return {s.t.values.size(), median(s.schema_ns), median(s.parse_ns), median(s.ratios), median(s.space_ratios),
          median(s.walk_ratios), median(s.faults), median(s.space_faults), s.last.violations, s.last.rejected};
}

}  // namespace

bool write_file(const std::string &path, const std::string &text) {
  FILE *out = fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool ok = fwrite(text.data(), 1, text.size(), out) == text.size();
  return fclose(out) == 0 && ok;
}

int write_fleet(const char *dir, size_t count, size_t values, int bad) {
  std::string list;
  for (size_t i = 0; i < count; ++i) {
    const std::string tree_dir = std::string(dir) + "/device" + std::to_string(i);
    if (mkdir(tree_dir.c_str(), 0755) != 0 ||
        !write_file(tree_dir + "/bench", make_tree(values, 0x5eed0000 + i, bad).text))
      return perror(tree_dir.c_str()), 1;
    list += tree_dir + "\n";
  }
  if (!write_file(std::string(dir) + "/bench.schema", make_tree(0, 0).schema) || !write_file(std::string(dir) + "/trees", list))
    return perror(dir), 1;
  return 0;
}

int check_fleet(const char *dir, int rounds) {
  const std::string schema_path = std::string(dir) + "/bench.schema";
  const char *paths[] = {schema_path.c_str()};
  dts_schema *rules = nullptr;
  if (dts_load_paths(paths, 1, &rules, nullptr, nullptr) != DTS_OK) return fputs("cannot load the schema\n", stderr), 1;
  FILE *list = fopen((std::string(dir) + "/trees").c_str(), "r");
  if (list == nullptr) return perror(dir), 1;
  std::vector<std::string> trees;
  char line[4096];
  while (fgets(line, sizeof line, list) != nullptr) {
    line[strcspn(line, "\n")] = '\0';
    if (line[0] != '\0') trees.emplace_back(line);
  }
  fclose(list);
  dts_workspace *space = nullptr;
  if (dts_workspace_start(&space) != DTS_OK) abort();
  std::vector<double> seconds;
  long violations = 0;
  for (int round = 0; round <= rounds; ++round) {
    violations = 0;
    const double start = now_ns();
    for (const std::string &tree : trees)
      if (dts_check_in(space, rules, tree.c_str(), nullptr, 0, 0, count_violation, &violations, nullptr, nullptr) !=
          DTS_OK)
        abort();
    if (round > 0) seconds.push_back((now_ns() - start) / 1e9);
  }
  printf("%.6f %ld\n", median(seconds), violations);
  dts_workspace_free(space);
  dts_free(rules);
  return 0;
}

int main(int argc, char **argv) {
  if ((argc == 3 || argc == 4) && strcmp(argv[1], "--check-fleet") == 0)
    return check_fleet(argv[2], argc == 4 ? atoi(argv[3]) : 5);
  if ((argc == 5 || argc == 6) && strcmp(argv[1], "--write-fleet") == 0)
    return write_fleet(argv[2], strtoul(argv[3], nullptr, 10), strtoul(argv[4], nullptr, 10),
                       argc == 6 ? atoi(argv[5]) : -1);
  int rounds = 41;
  size_t small = 1000, large = 100000;
  int bad = -1;
  bool shuffled = false, usage = false;
  for (int i = 1; i < argc; ++i) {
    const bool valued = i + 1 < argc;
    if (strcmp(argv[i], "--shuffled") == 0) shuffled = true;
    else if (valued && strcmp(argv[i], "--rounds") == 0) rounds = atoi(argv[++i]);
    else if (valued && strcmp(argv[i], "--bad") == 0) bad = atoi(argv[++i]);
    else if (valued && strcmp(argv[i], "--small") == 0) small = strtoul(argv[++i], nullptr, 10);
    else if (valued && strcmp(argv[i], "--large") == 0) large = strtoul(argv[++i], nullptr, 10);
    else usage = true;
  }
  if (usage || rounds < 1 || small == 0 || large == 0 || bad > 100) {
    fputs("usage: schema_bench [--rounds N] [--small N] [--large N] [--bad PERCENT] [--shuffled]\n", stderr);
    return 2;
  }
  const auto make = [&](size_t values) {
    return shuffled ? make_shuffled_tree(values, 0x5eed0000 + values, bad) : make_tree(values, 0x5eed0000 + values, bad);
  };
  // Both sizes in every round, back to back, so that their ratio is taken
  // under the same load.
  // Each size its own workspace, as each worker of a fleet has its own.
  sized small_tree{make(small), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, nullptr};
  sized large_tree{make(large), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, nullptr};
  if (dts_workspace_start(&small_tree.space) != DTS_OK || dts_workspace_start(&large_tree.space) != DTS_OK) return 1;
  for (sized *s : {&small_tree, &large_tree}) {
    if (schema_read_text("bench.schema", s->t.schema.data(), s->t.schema.size(), &s->rules, nullptr, nullptr) != DTS_OK)
      return 1;
    s->dir.write("bench", s->t.text);
  }
  std::vector<double> flat;
  for (int round = -1; round < rounds; ++round) {  // round -1 untimed: warms caches and files
    time_round(&small_tree, round % 2 == 0);
    time_round(&large_tree, round % 2 == 0);
    if (round < 0) {
      for (sized *s : {&small_tree, &large_tree})
        s->schema_ns.clear(), s->parse_ns.clear(), s->ratios.clear(), s->space_ratios.clear(), s->walk_ratios.clear(),
            s->faults.clear(), s->space_faults.clear();
      continue;
    }
    flat.push_back(large_tree.last.schema_ns / small_tree.last.schema_ns);
  }
  const row a = summary(small_tree);
  const row b = summary(large_tree);
  const int32_t small_rules = small_tree.rules.rule_count, large_rules = large_tree.rules.rule_count;
  schema_release(&small_tree.rules);
  schema_release(&large_tree.rules);
  dts_workspace_free(small_tree.space);
  dts_workspace_free(large_tree.space);
  for (const row &r : {a, b}) {
    // The check and dt_parse must agree on every value.
    if (r.violations != r.rejected) {
      fprintf(stderr, "schema_bench: %ld violations but dt_parse rejected %ld\n", r.violations, r.rejected);
      return 1;
    }
    fprintf(stderr, "%zu values: schema %.1f ns/value, dt_parse %.1f ns/value, %ld rejected\n", r.values,
            r.schema_ns, r.parse_ns, r.rejected);
    fprintf(stderr, "%zu values: page faults per check %.0f, in a workspace %.0f\n", r.values, r.faults,
            r.space_faults);
  }
  char rule_count[96];
  if (shuffled)
    snprintf(rule_count, sizeof rule_count, "options in shuffled orders, a third of the sections named; %d and %d rules",
             small_rules, large_rules);
  else
    snprintf(rule_count, sizeof rule_count, "%d rules", large_rules);
  printf("- Schema check (dts_check: read the file, walk it, each value against its prepared"
         " rule; %s), per value, median of %d rounds: %zu values / %zu values %.2fx;"
         " over a bare dt_parse of the same pairs %.2fx (%zu values) and %.2fx (%zu values);"
         " in a workspace (dts_check_in) %.2fx and %.2fx;"
         " the walk and the values alone, the file already read, %.2fx and %.2fx;"
         " page faults per check of %zu values %.0f, in a workspace %.0f.\n",
         rule_count, rounds, large, small, median(flat), a.ratio, small, b.ratio, large, a.space_ratio,
         b.space_ratio, a.walk_ratio, b.walk_ratio, large, b.faults, b.space_faults);
  return 0;
}
