// Writing violations: one line of text each, or one JSON object per line.
// The records come from the schema library; these only format them.
#pragma once

#include <stdio.h>

#include <dtcheck-schema.h>

struct schema_traces;

struct report_style {
  FILE *out;
  bool json;
  // With --explain: the trace of each rejected value, from `traces`.
  bool explain = false;
  schema_traces *traces = nullptr;
  // What was told, by severity, and whether a warning fails the run.
  size_t errors = 0, warnings = 0;
  bool fail_on_warning = false;
};

// A bad rule as "SOURCE:LINE: what 'subject'", a failure as "dtcheck: ...",
// one line.
void report_message(FILE *out, const dts_message &m);

// A bad rule as "SOURCE:LINE:COLUMN: what 'subject'" (the column from 1),
// then its line and a caret under the column; anything else as
// report_message.
void report_rule_fault(FILE *out, const dts_message &m);

// A bad rule as one JSON object on its own line: "kind" "bad-rule",
// "severity", "file", "line", "column" (from 1, or null), "error", "token"
// (the subject), "suggestion" and "rule" (the line as written).
void report_message_json(FILE *out, const dts_message &m);

// A dts_violation_fn; `data` is a report_style. Never asks to stop.
int report_violation(void *data, const dts_violation *found);
