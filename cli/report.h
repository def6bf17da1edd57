// The tool's reports beyond the bare result line: a trace under it
// (--explain), or one JSON object per value (--json).
#pragma once

#include <stdio.h>

#include "cli/bulk.h"
#include "cli/explain.h"

struct report_mode {
  bool explain = false;
  bool json = false;
  bool quiet = false;
};

// Checks `value` (line `line` of standard input, or 0) and writes its report
// to standard output. A rejected value is traced for its reason in JSON.
// With `store`, the check reads the configuration store through it, which
// keeps what it read; without, the check opens a context of its own.
dt_result report_value(explained_program *p, const char *value, const report_mode &mode, long line = 0,
                       uci_context *store = nullptr);

// report_value for each line of `in`, all in one store context, as
// check_lines: a change to the store during the run is not seen.
bulk_totals report_lines(explained_program *p, FILE *in, const report_mode &mode);
