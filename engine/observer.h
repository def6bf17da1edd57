// What the evaluator reports while it evaluates, for a tool that shows how an
// answer came about. dt_parse sets no observer; the engine formats nothing.
#pragma once

#include <stddef.h>

#include "engine/context.h"
#include "engine/reason.h"

enum dt_event_kind : int32_t {
  DT_EVENT_ENTER = 0,  // a node is about to be evaluated against `value`
  DT_EVENT_LEAVE = 1,  // that node has answered `accepted`; `result` stands
  DT_EVENT_PIECE = 2,  // "list" hands piece `piece` of `pieces` to its argument
};

struct dt_event {
  int32_t kind;        // a dt_event_kind
  int32_t node;        // index of the node in ctx->nodes ("list" for a piece)
  const char *value;   // enter: the text the node sees; piece: the piece
  bool accepted;       // leave
  dt_result result;    // leave: the code recorded so far in this evaluation
  int32_t piece;       // piece: its position, from 1
  int32_t pieces;      // piece: how many the value holds
  size_t offset;       // piece: where it starts in the text "list" sees
  size_t length;       // piece: its length
  dt_reason reason;    // leave, rejected: why, from a checker or a literal; none
                       // from a combinator, whose arguments' events say it
};

// Why a row's handler rejected the context's value: asked after a rejection,
// with the cursor on the call's first argument and the same value and store;
// no reason when it finds that the handler accepts.
using dt_explainer = dt_reason (*)(dt_context *ctx, int32_t argc);

// The text a node sees is always a stretch of the value: "neg" moves past
// its "!" and white space, and a piece of "list" lies where it lies in the
// value (though the text may be a copy).
struct dt_observer {
  void (*notify)(void *state, const dt_event *event);
  void *state;
  // When set (to dt_explainers), a rejecting node's leave event says why.
  const dt_explainer *explainers;
};

// One per registry row, null for the combinators (checkers/explainers.cpp).
// Only an observer points at them, so a library that never sets one leaves
// them out of its link.
extern const dt_explainer dt_explainers[];

// dt_eval_node with ctx->observer set: the enter event, the evaluation, the
// leave event.
bool dt_eval_observed(dt_context *ctx);

// Reports a piece of "list" to ctx->observer.
void dt_observe_piece(const dt_context *ctx, int32_t list_node, const char *piece,
                      int32_t position, int32_t pieces, size_t offset, size_t length);

// Why a combinator rejected, from what it evaluated: `tried` arguments (for
// "list", pieces) of `cut` pieces. The engine gives a combinator's leave
// event no reason; its observer knows these counts.
inline dt_reason dt_combinator_reason(const dt_node &node, int32_t tried, int32_t cut) {
  dt_reason reason{};
  if (node.kind != NODE_CALL) return reason;
  if (node.count == 0) {
    reason.code = DT_REASON_NO_ARGUMENT;
    return reason;
  }
  switch (dt_combinator_of(node.checker)) {
    case DT_ANY: reason = dt_reason{DT_REASON_NONE_MATCHED, {tried, 0}, nullptr}; break;
    case DT_EVERY: reason = dt_reason{DT_REASON_ARGUMENT_REJECTED, {tried, 0}, nullptr}; break;
    case DT_INVERTS: reason.code = DT_REASON_ARGUMENT_MATCHED; break;
    case DT_NEGATES: reason = dt_reason{DT_REASON_ARGUMENT_REJECTED, {1, 0}, nullptr}; break;
    case DT_EACH_PIECE: reason = dt_reason{DT_REASON_PIECE_REJECTED, {tried, cut}, nullptr}; break;
    default: break;
  }
  return reason;
}
