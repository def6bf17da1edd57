#include "engine/evaluator.h"

#include "engine/c_number.h"
#include "engine/observer.h"

bool dt_literal_matches(const char *value, const char *raw, int32_t count) {
  int32_t q = 0;
  bool escaped = false;
  for (const char *p = value; *p != '\0';) {
    if (q >= count) return false;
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
  ctx->cursor = node.next;
  return matched;
}

namespace {

bool evaluate_node(dt_context *ctx) {
  if (ctx->nodes[ctx->cursor].kind == NODE_CALL) return dt_invoke(ctx);
  return dt_eval_literal(ctx);
}

}  // namespace

bool dt_eval_observed(dt_context *ctx) {
  const int32_t index = ctx->cursor;
  dt_event event{};
  event.kind = DT_EVENT_ENTER;
  event.node = index;
  event.value = ctx->value;
  ctx->observer->notify(ctx->observer->state, &event);
  event.accepted = evaluate_node(ctx);
  event.kind = DT_EVENT_LEAVE;
  event.result = ctx->result;
  ctx->observer->notify(ctx->observer->state, &event);
  return event.accepted;
}

void dt_observe_piece(const dt_context *ctx, int32_t list_node, const char *piece,
                      int32_t position, int32_t pieces, size_t offset, size_t length) {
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
