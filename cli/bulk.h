// The tool's bulk path: values from a stream, one per line.
#pragma once

#include <stdio.h>

struct bulk_totals {
  bool any_none = false;
  bool read_error = false;
};

// Checks every line of `in` against `code` (already known to compile) and
// writes one result name per line to `out` unless `quiet`.
bulk_totals check_lines(const char *code, FILE *in, FILE *out, bool quiet);

// The name a result code is printed as.
const char *result_name(int code);
