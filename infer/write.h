// The schema of an inference, in sorted order: per package its named
// sections, then per section type its own rule and its options' rules,
// each after a comment of its evidence.
#pragma once

#include "infer/infer.h"
#include "infer/model.h"

#include "infer/decide.h"

// Where each option's rule landed: line_option[line] is the option whose
// rule is on that line of the schema (from 1), or -1.
struct schema_lines {
  int32_t *line_option;
  int32_t count, room;
};

// Writes to `out`; `found` (by option, or null) gives the outliers the
// check of the trees found, for the comments; `lines` (or null) is filled.
// The same lines come out either way: only comments differ. False when out
// of memory.
bool write_schema(const inference &in, const infer_request &request, FILE *out, const rule_outliers *found,
                  schema_lines *lines);
