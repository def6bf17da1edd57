// The five combinators: the only handlers that evaluate their arguments.
#include "engine/combinators.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engine/chars.h"
#include "engine/evaluator.h"
#include "engine/observer.h"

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

// Where a piece ends: a separator or the terminating zero, told by one
// test of a bit of a word: zero, tab and space are bits 0, 9 and 32.
constexpr uint64_t PIECE_ENDS = 1 | 1u << '\t' | uint64_t{1} << ' ';

template <typename Byte>
inline Byte *piece_end(Byte *at) {
  for (unsigned c; (c = static_cast<unsigned char>(*at)) > ' ' || ((PIECE_ENDS >> c) & 1) == 0;) ++at;
  return at;
}

// Most lists fit here; only longer values cost an allocation.
constexpr size_t LIST_STACK_COPY = 256;

// How many pieces the value holds; counted only for an observer.
int32_t count_pieces(const char *value) {
  int32_t pieces = 0;
  for (const char *at = value; *at != '\0';) {
    while (is_list_separator(*at)) ++at;
    if (*at == '\0') break;
    ++pieces;
    while (*at != '\0' && !is_list_separator(*at)) ++at;
  }
  return pieces;
}

}  // namespace

bool check_list(dt_context *ctx, int32_t argc) {
  if (argc == 0) return false;
  const char *kept = ctx->value;
  const int32_t first = ctx->cursor;  // the list node itself is at first - 1

  // A value whose one piece runs to its end is tested where it stands: only
  // more pieces, or separators after one, need the copy that cuts them.
  const char *start = kept;
  while (is_list_separator(*start)) ++start;
  const char *stop = piece_end(start);
  if (*stop == '\0') {
    if (stop == start) return true;
    ctx->value = start;
    ctx->cursor = first;
    if (ctx->observer != nullptr) {
      dt_observe_piece(ctx, first - 1, start, 1, 1, static_cast<size_t>(start - kept),
                       static_cast<size_t>(stop - start));
    }
    const bool accepted = dt_eval_node(ctx);
    ctx->value = kept;
    return accepted;
  }

  const size_t length = strlen(kept);

  char stack_copy[LIST_STACK_COPY];
  char *copy = stack_copy;
  if (length >= sizeof stack_copy) {
    copy = static_cast<char *>(malloc(length + 1));
    if (copy == nullptr) {
      ctx->short_of_memory = true;
      return false;
    }
  }
  memcpy(copy, kept, length + 1);

  const int32_t pieces = ctx->observer != nullptr ? count_pieces(kept) : 0;
  int32_t position = 0;
  bool accepted = true;
  // The first piece and its end were found above, in the value.
  char *at = copy + (start - kept);
  char *end = copy + (stop - kept);
  for (;;) {
    char *piece = at;
    at = end;
    if (*at != '\0') *at++ = '\0';
    ctx->value = piece;
    ctx->cursor = first;
    if (ctx->observer != nullptr) {
      dt_observe_piece(ctx, first - 1, piece, ++position, pieces, static_cast<size_t>(piece - copy),
                       strlen(piece));
    }
    accepted = dt_eval_node(ctx);
    if (!accepted) break;
    while (is_list_separator(*at)) ++at;
    if (*at == '\0') break;
    end = piece_end(at);
  }

  ctx->value = kept;
  if (copy != stack_copy) free(copy);
  return accepted;
}
