// Writing a value's trace: as indented lines under its result line, or as
// one JSON object per value.
#pragma once

#include <stdio.h>

#include <string_view>

#include "engine/compiler.h"
#include "reason/decide.h"
#include "reason/trace.h"

// A prepared expression with the compiler's notes on where each node stands.
struct explained_program {
  dt_program program;
  dt_compile_notes notes;
};

// The node as written in the expression.
inline std::string_view node_text(const explained_program &p, int32_t node) {
  const char *start = p.notes.start[node];
  return std::string_view(start, static_cast<size_t>(p.notes.finish[node] - start));
}

// What words the program's nodes: where each stands in the expression.
inline reason_source source_of(const explained_program &p) {
  return reason_source{&p.program.ctx, p.notes.start, p.notes.finish};
}

// What the node of `step` saw, within `value` (no substr: it may throw).
inline std::string_view step_text(std::string_view value, const trace_step &step) {
  const size_t at = step.offset < value.size() ? step.offset : value.size();
  const size_t rest = value.size() - at;
  return std::string_view(value.data() + at, step.length < rest ? step.length : rest);
}

// What the steps of the trace of `value` say, one line each, indented.
void explain_text(FILE *out, const reason_source &source, const trace &t, std::string_view value);
void explain_text(FILE *out, const explained_program &p, const trace &t, std::string_view value);

// The trace as a JSON tree of its steps, or null when nothing was evaluated.
void explain_json_trace(FILE *out, const reason_source &source, const trace &t, std::string_view value);
void explain_json_trace(FILE *out, const explained_program &p, const trace &t, std::string_view value);

// One line: {"value": ..., "line": N (when `line` is above 0, a line of
// standard input), "result": ...}; when the answer is none, "reason", from
// the trace's deciding step when `t` is given; "trace" when `t` is given and
// `show_trace`.
void explain_json(FILE *out, const explained_program &p, const trace *t, std::string_view value,
                  dt_result answer, long line = 0, bool show_trace = true);

// The expression on one line and a caret under where the compiler stopped.
void show_stop(FILE *out, const char *code, const char *stopped);
