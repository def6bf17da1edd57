// Generated packages for the lookups of "uci" into large packages: a
// target package of many sections and the values that refer into it.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "tests/splitmix.h"

// A package of `sections` sections of type `s`, named s0, s1, ..., each
// with an option `name` holding n0, n1, ... and a list `member` of two
// items m<i> and m<i+1>. Sections of other types are mixed in, one in
// `other_every` (0: none), so that a lookup by type has sections to pass
// over.
inline std::string make_target_package(size_t sections, size_t other_every) {
  std::string text;
  text.reserve(sections * 64);
  for (size_t i = 0; i < sections; ++i) {
    if (other_every != 0 && i % other_every == 0)
      text += "config other\n\toption name 'n" + std::to_string(i) + "'\n";
    const std::string n = std::to_string(i);
    text += "config s 's" + n + "'\n\toption name 'n" + n + "'\n\tlist member 'm" + n +
            "'\n\tlist member 'm" + std::to_string(i + 1) + "'\n";
  }
  return text;
}

struct references {
  std::vector<std::string> values;
  size_t existing;  // how many of them name something that is there
};

// `count` values with `prefix` and a number below `sections`, nine in ten;
// the tenth names nothing (a number past the last section and its list's
// last item).
inline references make_references(size_t count, size_t sections, const char *prefix, uint64_t seed) {
  splitmix rng{seed};
  references out{{}, 0};
  out.values.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const bool there = rng.chance(90);
    const size_t at = there ? rng.next() % sections : sections + 1 + rng.next() % sections;
    out.existing += there;
    out.values.push_back(prefix + std::to_string(at));
  }
  return out;
}

// A firewall of `rules` rules whose src names one of a few zones (or, one
// in ten, a zone that does not exist), the zones declared first; `srcs`
// gets the rules' src values.
inline std::string make_firewall(size_t rules, uint64_t seed, references *srcs) {
  static const char *const zones[] = {"lan", "wan", "guest", "iot", "dmz"};
  static const char *const wrong[] = {"wlan", "LAN", "vpn"};
  splitmix rng{seed};
  std::string text;
  text.reserve(rules * 96);
  for (const char *zone : zones)
    text += std::string("config zone\n\toption name '") + zone + "'\n\toption input 'ACCEPT'\n";
  for (size_t i = 0; i < rules; ++i) {
    const bool there = rng.chance(90);
    const char *src = there ? zones[rng.below(5)] : wrong[rng.below(3)];
    srcs->existing += there;
    srcs->values.push_back(src);
    text += "config rule\n\toption name 'rule" + std::to_string(i) + "'\n\toption src '" + src +
            "'\n\toption dest_port '" + std::to_string(1 + rng.below(65535)) + "'\n\toption target 'ACCEPT'\n";
  }
  return text;
}

// A package `pkg` of `sections` sections of type s, each with an option p
// naming a section by the references' values and an option q naming a
// name option's value (n<i>); with `own` the sections are named s<i> and
// hold name n<i> themselves, so that the references point into their own
// package.
inline std::string make_referring_package(const references &refs, bool own) {
  std::string text;
  text.reserve(refs.values.size() * 64);
  for (size_t i = 0; i < refs.values.size(); ++i) {
    const std::string n = std::to_string(i);
    const std::string &to = refs.values[i];
    text += own ? "config s 's" + n + "'\n\toption name 'n" + n + "'\n" : std::string("config s\n");
    text += "\toption p 's" + to + "'\n\toption q 'n" + to + "'\n";
  }
  return text;
}
