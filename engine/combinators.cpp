// The five combinators: the only handlers that evaluate their arguments.
#include <stdlib.h>
#include <string.h>

#include "chars.h"
#include "checkers.h"
#include "evaluator.h"

bool check_or(dt_context *ctx, int32_t argc) {
  for (int32_t i = 0; i < argc; ++i) {
    if (dt_eval_node(ctx)) return true;
  }
  return false;
}

bool check_and(dt_context *ctx, int32_t argc) {
  for (int32_t i = 0; i < argc; ++i) {
    if (!dt_eval_node(ctx)) return false;
  }
  return true;
}

bool check_not(dt_context *ctx, int32_t argc) {
  if (argc == 0) return false;
  return !dt_eval_node(ctx);
}

bool check_neg(dt_context *ctx, int32_t argc) {
  if (argc == 0) return false;
  const char *kept = ctx->value;
  if (*kept == '!') {
    const char *rest = kept + 1;
    while (dt_is_space(*rest)) ++rest;
    ctx->value = rest;
  }
  const bool accepted = dt_eval_node(ctx);
  ctx->value = kept;
  return accepted;
}

namespace {

constexpr bool is_list_separator(char c) { return c == ' ' || c == '\t'; }

// Most lists fit here; only longer values cost an allocation.
constexpr size_t LIST_STACK_COPY = 256;

}  // namespace

bool check_list(dt_context *ctx, int32_t argc) {
  if (argc == 0) return false;
  const char *kept = ctx->value;
  const int32_t first = ctx->cursor;

  // A value whose one piece runs to its end is tested where it stands: only
  // more pieces, or separators after one, need the copy that cuts them.
  const char *start = kept;
  while (is_list_separator(*start)) ++start;
  const char *stop = start;
  while (*stop != '\0' && !is_list_separator(*stop)) ++stop;
  if (*stop == '\0') {
    if (stop == start) return true;
    ctx->value = start;
    ctx->cursor = first;
    const bool accepted = dt_eval_node(ctx);
    ctx->value = kept;
    return accepted;
  }

  const size_t length = strlen(kept);

  char stack_copy[LIST_STACK_COPY];
  char *copy = stack_copy;
  if (length >= sizeof stack_copy) {
    copy = static_cast<char *>(malloc(length + 1));
    if (copy == nullptr) return false;
  }
  memcpy(copy, kept, length + 1);

  bool accepted = true;
  char *at = copy;
  while (accepted) {
    while (is_list_separator(*at)) ++at;
    if (*at == '\0') break;
    char *piece = at;
    while (*at != '\0' && !is_list_separator(*at)) ++at;
    if (*at != '\0') *at++ = '\0';
    ctx->value = piece;
    ctx->cursor = first;
    accepted = dt_eval_node(ctx);
  }

  ctx->value = kept;
  if (copy != stack_copy) free(copy);
  return accepted;
}
