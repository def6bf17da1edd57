// The trace of a value a rule rejected, for dtcheck --schema --explain.
#pragma once

#include <dtcheck-schema.h>

#include "cli/explain.h"
#include "cli/trace.h"

struct uci_context;

struct schema_trace {
  const explained_program *program;
  trace steps;
};

// One directory's traces: each expression compiled again once, with the
// notes on where each node stands, and run in a store of that directory.
struct schema_traces;

// Null when no memory is left.
schema_traces *schema_traces_start(const char *confdir, bool follow_links);

// The trace of the violation's value under its rule's expression, valid
// until the next call; null when it has none (not a value, or no memory).
const schema_trace *trace_of(schema_traces *traces, const dts_violation &found);

void schema_traces_free(schema_traces *traces);
