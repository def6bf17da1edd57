// A value's evaluation as the evaluator reported it: one step per node, in
// the order the nodes were entered, so that a parent comes before its
// arguments.
#pragma once

#include <stddef.h>

#include "engine/entry.h"
#include "engine/reason.h"

struct trace_step {
  int32_t node;    // index in the program's nodes
  int32_t depth;   // 0 for the first node evaluated
  int32_t piece;   // the piece of "list" this node was handed, from 1; 0 for none
  int32_t of;      // how many pieces that "list" cut
  int32_t cut;     // for "list": how many pieces it cut from what it saw
  size_t offset;   // what the node saw: a stretch of the value
  size_t length;
  int32_t tried;   // arguments it evaluated; for "list", pieces
  int32_t origin;  // the step that recorded `code`, or -1
  dt_result code;  // the code standing when it answered
  bool accepted;
  bool recorded;   // it recorded `code` itself
  dt_reason reason;  // rejected: why (a combinator's from what it evaluated)
};

// Steps past this many are counted, not kept: a list of a million pieces
// still gets its answer and the first part of its trace.
constexpr size_t TRACE_STEP_LIMIT = 100000;

struct trace {
  trace_step *steps = nullptr;
  size_t used = 0;
  size_t capacity = 0;
  size_t left_out = 0;  // steps past the limit or past what memory allowed
};

// dt_run of `value`, with every step of the evaluation in `out` (emptied
// first). An absent or empty value is evaluated by nothing: no step.
dt_result trace_run(dt_program *program, const char *value, trace *out);

// trace_run in the caller's configuration context, as dt_run_in.
dt_result trace_run_in(dt_program *program, const char *value, uci_context *config, trace *out);

void trace_free(trace *t);

// The step that says why a value was rejected: the last checker that
// rejected it, else (only literals refused it) the first step, whose
// reason is its combinator's; null for an empty trace.
const trace_step *deciding_step(const trace &t, const dt_context &ctx);
