// Before editing anything here, read CONTRIBUTING.md at the project root.
// "uci" into a large package: many values checked in one store context, as
// the schema walk checks them, each referring into a package of many
// sections, against the same values referring into a package of a few.
// The time includes reading the target package. Each row prints the time
// per value of both and their ratio, the median over the rounds, both timed
// back to back in every round; every answer is checked against what the
// generator planted.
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
  printf("\n(median of %d rounds; the large firewall's %zu values: %.1f ms)\n", rounds, rules,
         r.large_ns * static_cast<double>(rules) / 1e6);
  return 0;
}
