// Checking the store's packages against a schema: the walk behind
// dts_check.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "schema/key_table.h"
#include "schema/rule_memo.h"
#include "schema/rules.h"
#include "schema/run.h"

struct dt_program;
struct uci_context;
struct value_reasons;

// What a walk did, for a caller that holds it to its costs.
struct walk_counts {
  int64_t resolved;  // (group, option name) pairs whose rules were looked up
  int64_t sought;    // of them, those with no rules whose group's names were searched for the nearest
  size_t held;       // the most typed pairs the memo held at once
};

// What a walk grows as it goes, kept between the checks of a workspace so
// that a check in steady state allocates nothing; all zero before the
// first check.
struct walk_memory {
  dt_program *runners;
  bool *group_seen;
  size_t group_room;
  int64_t *rule_seen;
  size_t rule_room;
  dts_violation *pending;  // a package's violations until they are told
  size_t pending_room;
  dts_violation *spare;    // the sort's second row
  size_t spare_room;
  char *keys[3];           // the file's name and a section's two keys
  size_t key_rooms[3];
  key_table type_counts;
  bool type_counts_started;
  rule_memo memo;  // emptied between packages
  bool memo_started;
};

void walk_memory_release(walk_memory *memory);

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
  walk_memory *memory;     // what the walk grows, kept for the next; null: the walk's own
  walk_counts *counts;     // or null
};

// Tells the sink every violation, package by package, within one sorted
// by line (line 0, the file as a whole, last); *found counts them. DTS_OK,
// DTS_STOPPED when the sink asked to stop, or DTS_ERR_MEMORY.
int schema_check(const check_request &request, size_t *found);
