// A workspace: what one check after another keeps, so that the store's
// packages, the walk's buffers and the reasons' blocks are taken once.
#pragma once

#include <dtcheck-schema.h>

#include <stddef.h>
#include <stdint.h>

#include "schema/run.h"
#include "schema/value_reason.h"
#include "schema/walk.h"

struct uci_context;

struct dts_workspace {
  uci_context *store;  // keeps the memory of the packages it forgets after each check
  walk_memory walk;
  value_reasons reasons;
  int32_t *asked;  // the packages a check asks for
  size_t asked_room;
  bool *taken;  // which of the schema's packages are asked already
  size_t taken_room;
  rule_usage usage;  // a run's check's share, its near names null between checks
  size_t usage_rules_room, usage_packages_room;
  int busy;  // a check is using it
};

// Claims the workspace for one check; false when another has it.
bool workspace_claim(dts_workspace *space);
void workspace_leave(dts_workspace *space);

// The store context, its packages forgotten, reading `confdir` as asked;
// null when out of memory.
uci_context *workspace_store(dts_workspace *space, const char *confdir, bool follow_links);

// Rows for `asked` packages and, zeroed, for `taken` ones; false when out
// of memory.
bool workspace_rows(dts_workspace *space, size_t asked, size_t taken);

// The run's usage rows for `s`, zeroed; false when out of memory.
bool workspace_usage(dts_workspace *space, const schema &s);

// After a check: its near names freed (a merged run took them already).
void workspace_usage_done(dts_workspace *space, const schema &s);
