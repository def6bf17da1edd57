// Writing violations: one line of text each, or one JSON object per line.
// The records come from the schema library; these only format them.
#pragma once

#include <stdio.h>

#include <dtcheck-schema.h>

struct report_style {
  FILE *out;
  bool json;
  // With --explain: the trace of each rejected value, which the check
  // keeps (DTS_TRACE).
  bool explain = false;
};

// A bad rule as "SOURCE:LINE: what 'subject'", a failure as "dtcheck: ...",
// one line.
void report_message(FILE *out, const dts_message &m);

// A dts_violation_fn; `data` is a report_style. Never asks to stop.
int report_violation(void *data, const dts_violation *found);
