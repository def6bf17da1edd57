// The trace of a value a rule rejected, for dtcheck --schema --explain.
#pragma once

#include "cli/schema_report.h"
#include "cli/trace.h"

// Runs the violation's value through its rule's expression again, in the
// style's store, with every step in `out`; the program it ran, or null
// when there is none to trace (not a value, or no memory).
const explained_program *trace_violation(report_style *style, const violation &found, trace *out);

// Releases the explained programs, sized for `count` schema programs.
void release_explained(report_style *style, int32_t count);
