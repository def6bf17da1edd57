// Before editing anything here, read CONTRIBUTING.md at the project root.
// "uci" into a large package: many values checked in one store context, as
// the schema walk checks them, each referring into a package of many
// sections, against the same values referring into a package of a few.
// The first table times the values alone (dt_run_in in one context), the
// target's reading included and then again without it; the second the
// whole check through the schema library (dts_check), the file of the
// values read too. Each row prints the median of both and of their ratio
// per round, both timed back to back in every round; every answer is
// checked against what the generator planted.
//
//   uci_bench [--rounds N] [--values N] [--large N] [--small N] [--rules N]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/store_tree.h"
#include <dtcheck-schema.h>
#include "engine/entry.h"
#include "platform/uci/uci.h"
#include "tests/scratch.h"

namespace {

double now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One store directory and the values checked against it.
struct target {
  scratch_dir dir;
  references refs{{}, 0};
};

size_t accepted_in(dt_program *program, const target &t, uci_context *store) {
  size_t accepted = 0;
  for (const std::string &value : t.refs.values) accepted += dt_run_in(program, value.c_str(), store) != DTR_NONE;
  return accepted;
}

struct timing {
  double whole_ns;   // per value, a fresh context: the target's reading included
  double lookup_ns;  // per value, again in the same context: lookups alone
};

// Checks every value in one fresh context, then again in it; exits when the
// answers are not the planted ones.
timing time_values(dt_program *program, const target &t) {
  setenv("UCI_CONFDIR", t.dir.path().c_str(), 1);
  const double n = static_cast<double>(t.refs.values.size());
  const double start = now_ns();
  uci_context *store = uci_alloc_context();
  const size_t accepted = accepted_in(program, t, store);
  const double whole = (now_ns() - start) / n;
  const double again_start = now_ns();
  const size_t again = accepted_in(program, t, store);
  const double lookup = (now_ns() - again_start) / n;
  uci_free_context(store);
  if (accepted != t.refs.existing || again != accepted) {
    fprintf(stderr, "uci_bench: %zu (then %zu) accepted of %zu values, %zu planted\n", accepted, again,
            t.refs.values.size(), t.refs.existing);
    exit(1);
  }
  return {whole, lookup};
}

struct row_result {
  double large_ns, small_ns, ratio;                // whole
  double large_lookup_ns, small_lookup_ns, lookup_ratio;
};

row_result time_row(const char *expression, const target &large, const target &small, int rounds) {
  dt_program program;
  if (!dt_prepare(&program, expression)) exit(1);
  std::vector<double> l_ns, s_ns, ratios, l_lookup, s_lookup, lookup_ratios;
  for (int round = -1; round < rounds; ++round) {  // round -1 untimed: warms caches and files
    const bool large_first = round % 2 == 0;
    const timing a = time_values(&program, large_first ? large : small);
    const timing b = time_values(&program, large_first ? small : large);
    if (round < 0) continue;
    const timing &l = large_first ? a : b, &s = large_first ? b : a;
    l_ns.push_back(l.whole_ns);
    s_ns.push_back(s.whole_ns);
    ratios.push_back(l.whole_ns / s.whole_ns);
    l_lookup.push_back(l.lookup_ns);
    s_lookup.push_back(s.lookup_ns);
    lookup_ratios.push_back(l.lookup_ns / s.lookup_ns);
  }
  return {median(l_ns), median(s_ns), median(ratios), median(l_lookup), median(s_lookup), median(lookup_ratios)};
}

void print_row(const char *expression, const char *note, size_t values, size_t sections, const row_result &r) {
  printf("| `%s`%s | %zu | %zu | %.1f / %.1f | %.2fx | %.1f / %.1f | %.2fx |\n", expression, note, values, sections,
         r.large_ns, r.small_ns, r.ratio, r.large_lookup_ns, r.small_lookup_ns, r.lookup_ratio);
}

// The whole check through the schema library: a package of `values`
// references, read and walked, each value against its rule.
struct whole_tree {
  scratch_dir dir;
  dts_schema *rules = nullptr;
  size_t expected = 0;  // violations planted
};

int count_value(void *data, const dts_violation *v) {
  if (v->kind == DTS_VALUE) ++*static_cast<size_t *>(data);
  return 0;
}

double time_whole(const whole_tree &t) {
  size_t violations = 0;
  const double start = now_ns();
  if (dts_check(t.rules, t.dir.path().c_str(), nullptr, 0, 0, count_value, &violations, nullptr, nullptr) != DTS_OK)
    exit(1);
  const double ns = now_ns() - start;
  if (violations != t.expected) {
    fprintf(stderr, "uci_bench: %zu violations, %zu planted\n", violations, t.expected);
    exit(1);
  }
  return ns;
}

// Values in package pkg refer into `into_sections` sections: of pkg itself
// (own) or of a package target; the rule's expression names which.
void make_whole(whole_tree *t, size_t values, size_t into_sections, bool own, const char *option, bool into_own) {
  const references refs = make_references(values, into_sections, "", 0x5eed);
  t->expected = values - refs.existing;
  t->dir.write("pkg", make_referring_package(refs, own));
  if (!into_own) t->dir.write("target", make_target_package(into_sections, 0));
  const std::string rule = std::string("pkg.@s.") + (option ? "q" : "p") + " uci('" + (into_own ? "pkg" : "target") +
                           "', '@s'" + (option ? std::string(", '") + option + "'" : std::string()) + ")\n";
  if (dts_load_buffer("bench.schema", rule.data(), rule.size(), &t->rules, nullptr, nullptr) != DTS_OK) exit(1);
}

// Large against small, back to back in every round; the median of the
// per-round ratios.
void whole_row(const char *what, size_t values, size_t large, size_t small, bool own, const char *option, int rounds) {
  whole_tree big, few;
  make_whole(&big, values, large, own, option, own);
  make_whole(&few, values, small, own, option, false);
  std::vector<double> big_ns, few_ns, ratios;
  for (int round = -1; round < rounds; ++round) {
    const bool big_first = round % 2 == 0;
    const double a = time_whole(big_first ? big : few);
    const double b = time_whole(big_first ? few : big);
    if (round < 0) continue;
    const double l = big_first ? a : b, s = big_first ? b : a;
    big_ns.push_back(l);
    few_ns.push_back(s);
    ratios.push_back(l / s);
  }
  dts_free(big.rules);
  dts_free(few.rules);
  printf("| %s | %zu | %zu | %.1f / %.1f | %.2fx |\n", what, values, large, median(big_ns) / 1e6, median(few_ns) / 1e6,
         median(ratios));
}

}  // namespace

int main(int argc, char **argv) {
  int rounds = 11;
  size_t values = 100000, large = 100000, small = 50, rules = 20000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--rounds") == 0) rounds = atoi(argv[i + 1]);
    else if (strcmp(argv[i], "--values") == 0) values = strtoul(argv[i + 1], nullptr, 10);
    else if (strcmp(argv[i], "--large") == 0) large = strtoul(argv[i + 1], nullptr, 10);
    else if (strcmp(argv[i], "--small") == 0) small = strtoul(argv[i + 1], nullptr, 10);
    else if (strcmp(argv[i], "--rules") == 0) rules = strtoul(argv[i + 1], nullptr, 10);
  }
  if (rounds < 1 || values == 0 || large == 0 || small == 0 || rules == 0) {
    fputs("usage: uci_bench [--rounds N] [--values N] [--large N] [--small N] [--rules N]\n", stderr);
    return 2;
  }
  struct form {
    const char *expression, *prefix;
  };
  const form forms[] = {
      {"uci('target', '@s')", "s"},
      {"uci('target', '@s', 'name')", "n"},
      {"uci('target', '@s', 'member')", "m"},
  };
  printf("| expression | values | sections | ns/value, large / %zu sections | ratio | lookups alone, ns/value"
         " | ratio |\n",
         small);
  printf("|---|---|---|---|---|---|---|\n");
  for (const form &f : forms) {
    target big, few;
    big.dir.write("target", make_target_package(large, 10));
    few.dir.write("target", make_target_package(small, 10));
    big.refs = make_references(values, large, f.prefix, 0x5eed);
    few.refs = make_references(values, small, f.prefix, 0x5eed);
    const row_result r = time_row(f.expression, big, few, rounds);
    print_row(f.expression, "", values, large, r);
  }
  // A firewall's rules naming their zones: few sections of the type asked
  // for among many of another.
  // The same src values against a firewall of a few rules: the zones are
  // the same five.
  target big, few;
  references unused{{}, 0};
  big.dir.write("firewall", make_firewall(rules, 0xf12e, &big.refs));
  few.dir.write("firewall", make_firewall(small, 0xf12e, &unused));
  few.refs = big.refs;
  const char *zone = "uci('firewall', '@zone', 'name')";
  const row_result r = time_row(zone, big, few, rounds);
  print_row(zone, " (rules' src)", rules, rules + 5, r);
  printf("\n(median of %d rounds; the large firewall's %zu values: %.1f ms)\n\n", rounds, rules,
         r.large_ns * static_cast<double>(rules) / 1e6);

  printf("The whole check (dts_check: read, walk, every value against its rule) of a package of %zu values\n"
         "referring into a package of %zu sections, against the same into one of %zu:\n\n",
         values, large, small);
  printf("| rule | values | sections | ms, large / %zu sections | ratio |\n|---|---|---|---|---|\n", small);
  const size_t own_sections = values;  // a package referring into itself has as many sections as values
  whole_row("`pkg.@s.p uci('pkg', '@s')` (into its own package)", values, own_sections, small, true, nullptr, rounds);
  whole_row("`pkg.@s.q uci('pkg', '@s', 'name')` (into its own package)", values, own_sections, small, true, "name",
            rounds);
  whole_row("`pkg.@s.p uci('target', '@s')`", values, large, small, false, nullptr, rounds);
  whole_row("`pkg.@s.q uci('target', '@s', 'name')`", values, large, small, false, "name", rounds);
  return 0;
}
