// Before editing anything here, read CONTRIBUTING.md at the project root.
// The records every checker works on: the per-call context, compiled nodes,
// registry rows, and the accessor for a call's arguments.
#pragma once

#include <cstdint>
#include <string_view>

#include <dtcheck.h>

#include "engine/datatypes.h"

struct uci_context;
struct dt_observer;

enum dt_node_kind : int32_t {
  NODE_NONE = 0,
  NODE_NUMBER = 1,
  NODE_STRING = 2,
  NODE_CALL = 3,
};

struct dt_context;

// A handler: true accepts the value. `argc` is the call's argument count;
// the cursor stands on the first argument.
using dt_handler = bool (*)(dt_context *ctx, int32_t argc);

struct dt_checker {
  const char *name;
  dt_result result;  // recorded when the handler accepts; 0 records nothing
  dt_handler check;
};

struct dt_node {
  int32_t kind;     // a dt_node_kind
  const char *end;  // compiler only: just past the token (and white space)
  int32_t count;    // raw literal length, or argument count of a call
  int32_t next;     // index of the first node after this subtree
  union {
    double number;             // NODE_NUMBER
    const char *text;          // NODE_STRING: raw bytes, not zero-terminated
    const dt_checker *checker; // NODE_CALL
  };
};

// Slots below `used` are filled by the compiler; the slot at `used` is zero
// (NODE_NONE) once it has run, and slots beyond it are never read, so they are
// not cleared. Readers of arguments stop at `used` (dt_arg).
constexpr int32_t DT_MAX_NODES = 32;

struct dt_context {
  int32_t cursor;
  int32_t used;
  uci_context *config;  // null when the store gave no context
  const char *value;    // borrowed; handlers may repoint it and must restore it
  dt_result result;
  dt_node nodes[DT_MAX_NODES];
  // Null but for a tool's traced run (observer.h). Only dt_eval_node and the
  // combinators with arguments read it, so dt_parse leaves it unset for a bare
  // name, whose one call has no arguments: that call runs as it would with no
  // observer in the context at all.
  const dt_observer *observer;
  // A store lookup of this run found no memory: its answer is no answer.
  // Cleared as a run starts, an empty value's too; the checkers set it
  // through a const context.
  mutable bool short_of_memory;
};

// The registry: the rows of engine/datatypes.h, in its order, closed by an
// all-empty row (checkers/registry.cpp binds the handlers).
extern const dt_checker dt_checkers[];

// What the call of `row` does with its arguments.
inline dt_combinator dt_combinator_of(const dt_checker *row) {
  return dt_row_combinator(static_cast<int32_t>(row - dt_checkers));
}

// Argument `index` of the call whose first argument is at the cursor, or
// null when the call has fewer arguments. Steps over earlier arguments'
// subtrees, so a nested call before it does not shift the position.
inline const dt_node *dt_arg(const dt_context *ctx, int32_t argc, int32_t index) {
  if (index < 0 || index >= argc) return nullptr;
  int32_t at = ctx->cursor;
  for (int32_t i = 0; i < index; ++i) {
    if (at < 0 || at >= ctx->used) return nullptr;
    at = ctx->nodes[at].next;
  }
  if (at < 0 || at >= ctx->used) return nullptr;
  return &ctx->nodes[at];
}

// A number literal as a handler sees it: truncated toward zero, saturated to
// 32 bits, NaN as 0.
constexpr int32_t dt_to_int32(double number) {
  if (number != number) return 0;
  if (number >= 2147483648.0) return INT32_MAX;
  if (number <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(number);
}

// Numeric argument `index` into `out`; false when absent or not a number.
inline bool dt_arg_int(const dt_context *ctx, int32_t argc, int32_t index, int32_t *out) {
  const dt_node *node = dt_arg(ctx, argc, index);
  if (node == nullptr || node->kind != NODE_NUMBER) return false;
  *out = dt_to_int32(node->number);
  return true;
}

// Text argument `index` as its raw bytes (backslashes kept); false when
// absent or not a text literal.
inline bool dt_arg_text(const dt_context *ctx, int32_t argc, int32_t index, std::string_view *out) {
  const dt_node *node = dt_arg(ctx, argc, index);
  if (node == nullptr || node->kind != NODE_STRING) return false;
  *out = std::string_view(node->text, static_cast<size_t>(node->count));
  return true;
}
