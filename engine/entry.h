// Entry points beside dt_parse, for the project's own tools.
#pragma once

#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/observer.h"

// An expression compiled once and checked against many values: each check
// answers what dt_parse(code, value) answers, without compiling again.
struct dt_program {
  dt_context ctx;
  bool calls_store;  // whether any node calls "uci", so that a check opens a store context
};

// Compiles `code` (which must outlive the program); false, with the syntax
// message written, when it is malformed. `notes`, when given, learns where
// each node stands in `code`, or where the compiler stopped.
bool dt_prepare(dt_program *program, const char *code, dt_compile_notes *notes = nullptr);

// The answer of dt_parse(code, value) for the prepared code.
dt_result dt_run(dt_program *program, const char *value);

// dt_run, reporting each step of the evaluation to `observer`.
dt_result dt_run_observed(dt_program *program, const char *value, const dt_observer *observer);

// dt_run (or dt_run_observed, given an observer) in the caller's
// configuration context (null: no store), which it leaves open, so that
// checks of many values share the packages it read.
dt_result dt_run_in(dt_program *program, const char *value, uci_context *config,
                    const dt_observer *observer = nullptr);
