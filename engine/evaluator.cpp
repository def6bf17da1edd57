#include "evaluator.h"

#include "c_number.h"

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

bool dt_eval_node(dt_context *ctx) {
  const dt_node &node = ctx->nodes[ctx->cursor];
  bool matched = false;
  switch (node.kind) {
    case NODE_CALL:
      return dt_invoke(ctx);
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
