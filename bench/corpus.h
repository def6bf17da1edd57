// Before editing anything here, read CONTRIBUTING.md at the project root.
// Fixed corpora for the benchmark: per datatype, values drawn from one
// seeded generator, about 70% valid, the rest from the mistakes people make.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// A deterministic generator (splitmix64): the same seed gives the same corpus
// on every machine.
struct bench_rng {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  bool chance(uint32_t percent) { return below(100) < percent; }
};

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
