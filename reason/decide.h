// Why a value was rejected, from its trace: the one rule for which step
// decides, and that step's reason in words.
//
// The rule, from the first node down: a checker or a literal that rejected
// decides with its own reason; "and", "neg" and "list" hand the decision to
// the argument (or piece) that rejected; "not", and a combinator with no
// argument, decide with their own reason. "or" hands it to the alternative
// the value came closest to: each alternative's deciding reason reaches a
// byte of the value (reason_reach), and the one that reaches furthest wins,
// a reason that read the value as its form (a bound, a part of an address)
// before one that stopped at that byte. When two or more reach equally far,
// "or" decides itself: none of its alternatives matched, each told.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string_view>

#include "engine/context.h"
#include "engine/reason.h"
#include "reason/trace.h"

// Where each node of a compiled expression stands in its text, as the
// compiler's notes have it.
struct reason_source {
  const dt_context *ctx;
  const char *const *start;   // DT_MAX_NODES entries
  const char *const *finish;  // DT_MAX_NODES entries

  std::string_view written(int32_t node) const {
    if (node < 0 || node >= DT_MAX_NODES || start == nullptr || start[node] == nullptr) return {};
    return std::string_view(start[node], static_cast<size_t>(finish[node] - start[node]));
  }
};

constexpr size_t NO_STEP = SIZE_MAX;

// The decision, with every position in bytes of the whole value.
struct value_reason {
  dt_reason reason{};       // positions count bytes of the whole value, from 1
  size_t step = NO_STEP;    // the deciding step of the trace
  int32_t node = -1;        // its node
  size_t offset = 0;        // what it saw: a stretch of the value
  size_t length = 0;
  int32_t piece = 0;        // the piece of "list" it lies in, from 1; 0 for none
  int32_t pieces = 0;       // how many that "list" cut
  size_t piece_offset = 0;  // the piece, in the value
  size_t piece_length = 0;
  int32_t alternative = -1;     // node of the "or" argument the value was meant for
  int32_t alternative_place = 0;  // its place in the "or", from 1
  int32_t alternatives = 0;       // how many that "or" has (2 or more); 0 for none
  bool none_closest = false;  // an "or" decided itself (reason DT_REASON_NONE_MATCHED)
  int64_t reach = 0;          // how far into the value it read, as reason_reach
};

// The decision for the trace of the rejected `value`; step NO_STEP, and the
// reason "empty" (or "rejected"), when the trace is empty: nothing
// evaluates an empty value.
value_reason decide_reason(const trace &t, const dt_context &ctx, std::string_view value);

// How far a reason reached into the value: twice the bytes it read before
// its fault, plus one when it read them as its form (a number out of bounds,
// an address part too big, a path that is not there). `seen` is what the
// node saw, `offset` where that lies in the value.
int64_t reason_reach(const dt_reason &reason, std::string_view seen, size_t offset);

// The reason in words, raw (bytes of the value as they are): a piece of a
// list first ("piece 3, '3.3.3.3x': "), then the phrase, then the
// alternative (" (as port)"); an "or" that decided itself names each
// alternative's reason. Writes at most `size` bytes with a terminator; the
// phrase's length.
size_t word_reason(char *out, size_t size, const value_reason &decided, const trace &t, const reason_source &source,
                   std::string_view value);

// A value's steps as the schema library hands them to a violation
// (DTS_TRACE): the nodes, where each stands in the expression, the steps.
struct dts_trace {
  dt_context ctx;
  const char *start[DT_MAX_NODES];
  const char *finish[DT_MAX_NODES];
  trace steps;
  dts_trace *next;  // among the spare ones of the library that made it, once told

  reason_source source() const { return reason_source{&ctx, start, finish}; }
};
