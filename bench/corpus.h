// Before editing anything here, read CONTRIBUTING.md at the project root.
// Fixed corpora for the benchmark: per datatype, values drawn from one
// seeded generator, about 70% valid, the rest from the mistakes people make.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tests/splitmix.h"

using bench_rng = splitmix;

// Corpus generators, one per kind of value. Each draws one value.
std::string make_ip4addr(bench_rng &rng);
std::string make_ip6addr(bench_rng &rng);
std::string make_macaddr(bench_rng &rng);
std::string make_port(bench_rng &rng);
std::string make_portrange(bench_rng &rng);
std::string make_port_or_range(bench_rng &rng);
std::string make_integer(bench_rng &rng);
std::string make_float(bench_rng &rng);
std::string make_hostname(bench_rng &rng);
std::string make_cidr4(bench_rng &rng);
std::string make_bool(bench_rng &rng);
std::string make_bounded(bench_rng &rng);
// Setting names for regex('[a-z][a-z0-9_]*') and versions for
// regex('[0-9]+(\.[0-9]+)*').
std::string make_setting_name(bench_rng &rng);
std::string make_version(bench_rng &rng);
// A space-separated list of `count` IPv4 addresses; about 70% of the lists
// hold only valid ones, the others one mistake at a random position.
std::string make_ip4_list(bench_rng &rng, int count);

// `count` values from `make`, seeded by `seed`.
template <typename Make>
std::vector<std::string> make_corpus(uint64_t seed, size_t count, Make make) {
  bench_rng rng{seed};
  std::vector<std::string> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out.push_back(make(rng));
  return out;
}
