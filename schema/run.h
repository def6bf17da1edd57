// A run: what the checks of several stores with one schema found of its
// rules, so that a rule that matched nothing in any of them is told once.
#pragma once

#include <pthread.h>
#include <stdint.h>

#include "schema/rules.h"

// What a check saw of a rule, one bit each.
enum : uint8_t {
  RULE_FOUND = 1,    // its option was in a section it matched
  RULE_APPLIED = 2,  // ... and its condition held there
  RULE_TOLD = 4,     // a violation named it
  RULE_GROUP_SEEN = 8,  // a section of its package and section (or type) was there
};

// One check's share, merged into the run at its end.
struct rule_usage {
  uint8_t *rules;        // per rule
  bool *packages_read;   // per package: its file was read and parsed
  // Per rule, owned or null: the nearest section there was (for a rule no
  // section matched) and the nearest option of the sections it matched.
  char **near_sections;
  char **near_options;
};

bool usage_start(rule_usage *usage, const schema &s);
void usage_release(rule_usage *usage, const schema &s);

struct dts_run {
  const schema *s;
  pthread_mutex_t lock;
  rule_usage usage;
};

// Takes what `from` found into the run; of two nearest names the nearer,
// then the first by bytes, so that the order of the checks does not show.
void run_merge(dts_run *run, rule_usage *from);

// Tells the duplicate rules, then the unused ones (see dts_run_finish).
int run_finish(dts_run *run, bool strict, dts_violation_fn sink, void *data, size_t *found);
