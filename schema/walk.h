// Checking the store's packages against a schema: the walk behind
// dts_check.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "schema/rules.h"
#include "schema/run.h"

struct uci_context;
struct value_reasons;

// What a walk did, for a caller that holds it to its costs.
struct walk_counts {
  int64_t resolved;  // (group, option name) pairs whose rules were looked up
  int64_t sought;    // of them, those with no rules whose group's names were searched for the nearest
  size_t held;       // the most typed pairs the memo held at once
};

struct check_request {
  const schema *rules;
  uci_context *store;   // every package is read through it, once
  const char *confdir;  // the store's directory, for the violations' files
  const int32_t *packages;  // indices in rules->packages to check, in order
  int32_t package_count;
  bool strict;
  rule_usage *usage;  // what the check sees of the rules, or null
  dts_violation_fn sink;
  void *sink_data;
  value_reasons *reasons;  // words each rejected value's reason (schema/value_reason.h)
  walk_counts *counts;     // or null
};

// Tells the sink every violation, package by package, within one sorted
// by line (line 0, the file as a whole, last); *found counts them. DTS_OK,
// DTS_STOPPED when the sink asked to stop, or DTS_ERR_MEMORY.
int schema_check(const check_request &request, size_t *found);
