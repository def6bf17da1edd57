// Writing violations: one line of text each, or one JSON object per line.
#pragma once

#include <stdio.h>

#include <string_view>

#include "cli/schema_check.h"
#include "cli/schema_explain.h"

struct report_style {
  FILE *out;
  bool json;
  std::string_view confdir;  // where the package files are, for their paths
  // With --explain: traces each failing value.
  violation_tracer *tracer = nullptr;
};

// A violation_sink; `data` is a report_style.
void report_violation(void *data, const violation &found);

// The name of a kind in JSON, e.g. "missing-option".
const char *violation_kind_name(violation_kind kind);
