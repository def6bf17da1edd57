// The evaluator: walks the node array with the context's cursor.
#pragma once

#include "engine/context.h"
#include "engine/observer.h"

// Runs the call node at the cursor: handler, code recorded on acceptance,
// cursor to the node's next. Inline: it is the step of every evaluation.
inline bool dt_invoke(dt_context *ctx) {
  const dt_node &call = ctx->nodes[ctx->cursor];
  ctx->cursor += 1;
  const bool accepted = call.checker->check(ctx, call.count);
  if (accepted && call.checker->result != DTR_NONE) ctx->result = call.checker->result;
  ctx->cursor = call.next;
  return accepted;
}

// Evaluates the literal (or empty) node at the cursor; leaves the cursor at
// that node's next.
bool dt_eval_literal(dt_context *ctx);

// Evaluates the node at the cursor against ctx->value; leaves the cursor at
// that node's next. Only a tool's traced run has an observer.
inline bool dt_eval_node(dt_context *ctx) {
  if (ctx->observer != nullptr) [[unlikely]] return dt_eval_observed(ctx);
  if (ctx->nodes[ctx->cursor].kind == NODE_CALL) return dt_invoke(ctx);
  return dt_eval_literal(ctx);
}

// True when `value` is exactly the unescaped form of the raw literal.
bool dt_literal_matches(const char *value, const char *raw, int32_t count);
