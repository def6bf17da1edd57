// A value's evaluation as the evaluator reported it: one step per node, in
// the order the nodes were entered, so that a parent comes before its
// arguments.
#pragma once

#include <stddef.h>

#include "engine/entry.h"
#include "engine/reason.h"

struct trace_step {
  int32_t node;    // index in the program's nodes; -1 for a gap, steps left out
  int32_t depth;   // 0 for the first node evaluated
  int32_t piece;   // the piece of "list" this node was handed, from 1; 0 for none
  int32_t of;      // how many pieces that "list" cut
  int32_t cut;     // for "list": how many pieces it cut from what it saw
  size_t offset;   // what the node saw: a stretch of the value
  size_t length;
  int32_t tried;   // arguments it evaluated; for "list", pieces
  int32_t origin;  // the node that recorded `code`, or -1
  dt_result code;  // the code standing when it answered
  bool accepted;
  bool recorded;   // it recorded `code` itself
  dt_reason reason;  // rejected: why (a combinator's from what it evaluated)
  size_t left_out;   // a gap: how many steps it stands for
};

// At most this many steps are kept. When more come, the finished subtrees
// below the open nodes give way to a gap that counts them, so the trace
// keeps what decided: a list that fails at its millionth piece shows that
// piece, and the ones just before it.
constexpr size_t TRACE_STEP_LIMIT = 100000;

struct trace {
  trace_step *steps = nullptr;
  size_t used = 0;
  size_t capacity = 0;
  size_t left_out = 0;     // steps not kept: in gaps, or past what memory allowed
  bool cut_short = false;  // memory ran out: the steps after the last are left out
  bool out_of_memory = false;  // cut short for want of memory, not by the limit
};

// dt_run of `value`, with every step of the evaluation in `out` (emptied
// first). An absent or empty value is evaluated by nothing: no step.
dt_result trace_run(dt_program *program, const char *value, trace *out);

// trace_run in the caller's configuration context, as dt_run_in.
dt_result trace_run_in(dt_program *program, const char *value, uci_context *config, trace *out);

void trace_free(trace *t);
