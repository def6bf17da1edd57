// Entry points beside dt_parse, for the project's own tools.
#pragma once

#include "context.h"

// Compiles `code` once as dt_parse would, writing its syntax message if it
// is malformed. True when it compiles.
bool dt_check_syntax(const char *code);

// An expression compiled once and checked against many values: each check
// answers what dt_parse(code, value) answers, without compiling again.
struct dt_program {
  dt_context ctx;
};

// Compiles `code` (which must outlive the program); false, with the syntax
// message written, when it is malformed.
bool dt_prepare(dt_program *program, const char *code);

// The answer of dt_parse(code, value) for the prepared code.
dt_result dt_run(dt_program *program, const char *value);
