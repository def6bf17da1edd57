/*
 * Tests the context's value against one literal node, and runs the traced form of evaluation.
 * dt_eval_node comes here for literals, and for every node once an observer is set. The traced
 * form puts an enter and a leave event around the plain evaluation and, on rejection, works out a
 * reason in between. Both forms find their node through the cursor and leave it at that node's
 * next.
 */
#include "engine/evaluator.h"

#include "engine/c_number.h"
#include "engine/observer.h"

bool dt_literal_matches(const char *value, const char *raw, int32_t count) {
  int32_t q = 0;
  bool escaped = false;
  for (const char *p = value; *p != '\0';) {
    if (q >= count) return false;
    // A backslash only marks the byte after it as literal, so it uses up no byte of the value: raw
    // a\"b (count 4) matches the three bytes a"b. After a backslash, a second one is compared as
    // itself.
    if (raw[q] == '\\' && !escaped) {
      escaped = true;
      ++q;
      continue;
    }
    if (raw[q] != *p) return false;
    ++p;
    ++q;
    escaped = false;
  }
  return q >= count;
}

namespace {

bool number_matches(const char *value, double number) {
  const char *stop = value;
  const double converted = dt_strtod(value, &stop);
  // The number must take up the whole value: "12x" stops at the x and is rejected even for 12.
  return stop > value && *stop == '\0' && converted == number;
}

}  // namespace

bool dt_eval_literal(dt_context *ctx) {
  const dt_node &node = ctx->nodes[ctx->cursor];
  bool matched = false;
  switch (node.kind) {
    case NODE_NUMBER:
      matched = number_matches(ctx->value, node.number);
      if (matched) ctx->result = DTR_NUMBER;
      break;
    case NODE_STRING:
      matched = dt_literal_matches(ctx->value, node.text, node.count);
      if (matched) ctx->result = DTR_STRING;
      break;
    default:
      break;
  }
  // The cursor moves on after a mismatch too, so a caller can go straight to the next argument.
  ctx->cursor = node.next;
  return matched;
}

namespace {

// Skips the observer test of dt_eval_node, which would lead back into dt_eval_observed without
// end.
bool evaluate_node(dt_context *ctx) {
  if (ctx->nodes[ctx->cursor].kind == NODE_CALL) return dt_invoke(ctx);
  return dt_eval_literal(ctx);
}

dt_reason literal_reason(const char *value, const dt_node &node) {
  dt_reason reason{};
  if (node.kind == NODE_NUMBER) {
    const char *stop = value;
    dt_strtod(value, &stop);
    const bool whole = stop > value && *stop == '\0';
    reason.code = DT_REASON_NOT_THE_NUMBER;
    // For "12x" the reading stops at offset 2, so the figure is 3.
    reason.figures[0] = whole ? 0 : stop - value + 1;
  } else if (node.kind == NODE_STRING) {
    // The first byte of the value that the literal's unescaped text does not
    // have there; one past the value when the literal is longer.
    int32_t q = 0;
    int64_t at = 0;
    for (; value[at] != '\0'; ++at) {
      if (q < node.count && node.text[q] == '\\') ++q;
      if (q >= node.count || node.text[q] != value[at]) break;
      ++q;
    }
    reason.code = DT_REASON_NOT_THE_TEXT;
    reason.figures[0] = at + 1;
  } else {
    reason.code = DT_REASON_REJECTED;
  }
  return reason;
}

// Why the node at `index` rejected ctx->value, asked once it has answered:
// the row's explainer runs on the node's arguments as its handler did.
dt_reason rejection_reason(dt_context *ctx, int32_t index) {
  const dt_node &node = ctx->nodes[index];
  if (node.kind != NODE_CALL) return literal_reason(ctx->value, node);
  const dt_explainer *explainers = ctx->observer->explainers;
  const dt_explainer explain = explainers == nullptr ? nullptr : explainers[node.checker - dt_checkers];
  if (explain == nullptr) return dt_reason{};
  // The node has already been evaluated, so the cursor stands at its next; it is put back after
  // the explainer for the caller to go on from there.
  const int32_t cursor = ctx->cursor;
  ctx->cursor = index + 1;
  dt_reason reason = explain(ctx, node.count);
  ctx->cursor = cursor;
  // A path or a store that changed since the handler ran may accept now.
  if (reason.code == DT_REASON_NONE) reason.code = DT_REASON_REJECTED;
  return reason;
}

}  // namespace

bool dt_eval_observed(dt_context *ctx) {
  // Kept because evaluation moves the cursor.
  const int32_t index = ctx->cursor;
  dt_event event{};
  event.kind = DT_EVENT_ENTER;
  event.node = index;
  event.value = ctx->value;
  ctx->observer->notify(ctx->observer->state, &event);
  event.accepted = evaluate_node(ctx);
  if (!event.accepted) event.reason = rejection_reason(ctx, index);
  event.kind = DT_EVENT_LEAVE;
  event.result = ctx->result;
  ctx->observer->notify(ctx->observer->state, &event);
  return event.accepted;
}

void dt_observe_piece(const dt_context *ctx, int32_t list_node, const char *piece,
                      int32_t position, int32_t pieces, size_t offset, size_t length) {
  // The event lives on this stack frame, so an observer must copy what it wants to keep.
  dt_event event{};
  event.kind = DT_EVENT_PIECE;
  event.node = list_node;
  event.value = piece;
  event.piece = position;
  event.pieces = pieces;
  event.offset = offset;
  event.length = length;
  ctx->observer->notify(ctx->observer->state, &event);
}
