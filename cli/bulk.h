// The tool's bulk path: values from a stream, one per line.
#pragma once

#include <stdio.h>

#include "engine/entry.h"

struct bulk_totals {
  bool any_none = false;
  bool read_error = false;
};

// Checks every line of `in` against the prepared expression and writes one
// result name per line to `out` unless `quiet`. The lines share one store
// context: each package is read when a line first refers to it and kept to
// the end, so a change to the store during the run is not seen.
bulk_totals check_lines(dt_program *program, FILE *in, FILE *out, bool quiet);

// The name a result code is printed as.
const char *result_name(int code);
