#include "schema/value_reason.h"

#include "engine/observer.h"
#include "engine/reason.h"
#include "reason/phrases.h"

namespace {

// As the tool's trace decides (reason/trace.h): the last checker that
// rejected, else the first node evaluated, with a combinator's reason from
// what it evaluated.
struct rejections {
  const dt_context *ctx;
  dt_reason checker;  // the last checker's that rejected
  int32_t depth = 0;
  int32_t root = -1;  // the first node evaluated
  int32_t tried = 0;  // its arguments evaluated, or pieces
  int32_t cut = 0;    // its pieces, for "list"
  dt_reason first{};  // its own reason
};

void keep_last_rejection(void *state, const dt_event *event) {
  rejections *seen = static_cast<rejections *>(state);
  switch (event->kind) {
    case DT_EVENT_ENTER:
      if (seen->depth == 0 && seen->root < 0) seen->root = event->node;
      if (seen->depth == 1) seen->tried += 1;
      seen->depth += 1;
      return;
    case DT_EVENT_PIECE:
      if (event->node == seen->root) seen->cut = event->pieces;
      return;
    case DT_EVENT_LEAVE: break;
    default: return;
  }
  seen->depth -= 1;
  if (event->accepted) return;
  const dt_node &node = seen->ctx->nodes[event->node];
  const bool combinator = node.kind == NODE_CALL && dt_combinator_of(node.checker) != DT_CHECKS_VALUE;
  if (node.kind == NODE_CALL && !combinator) seen->checker = event->reason;
  if (seen->depth == 0) seen->first = combinator ? dt_combinator_reason(node, seen->tried, seen->cut) : event->reason;
}

}  // namespace

dts_reason schema_value_reason(dt_program *program, const char *value, uci_context *store) {
  rejections seen{};
  seen.ctx = &program->ctx;
  const dt_observer observer{keep_last_rejection, &seen, dt_explainers};
  dt_run_in(program, value, store, &observer);
  dt_reason last = seen.checker.code != DT_REASON_NONE ? seen.checker : seen.first;
  if (last.code == DT_REASON_NONE) last.code = DT_REASON_REJECTED;
  dts_reason reason{};
  reason.code = last.code;
  reason.figures[0] = last.figures[0];
  reason.figures[1] = last.figures[1];
  const bool known = last.code >= 0 && last.code < DT_REASON_CODE_COUNT;
  reason.figure_count = known ? dt_reason_phrases[last.code].figures : 0;
  reason.text = last.detail;
  return reason;
}
