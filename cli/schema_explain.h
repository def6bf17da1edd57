// The trace of a value a rule rejected, for dtcheck --schema --explain.
#pragma once

#include "cli/schema_check.h"
#include "cli/trace.h"

struct explained_program;

// One explained program per schema program, compiled on its program's
// first failure, each run again in the store the check used.
struct violation_tracer {
  uci_context *store = nullptr;
  explained_program **programs = nullptr;
  int32_t count = 0;
};

// A tracer for the `count` programs of a schema, in `store`; false when
// there is no memory for it.
bool tracer_open(violation_tracer *tracer, uci_context *store, int32_t count);

// Runs the violation's value through its rule's expression again, with
// every step in `out`; the program it ran, or null when there is none to
// trace (not a value, or no memory).
const explained_program *trace_violation(violation_tracer *tracer, const violation &found, trace *out);

// Releases the explained programs.
void tracer_close(violation_tracer *tracer);
