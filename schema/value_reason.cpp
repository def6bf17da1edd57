#include "schema/value_reason.h"

#include "engine/observer.h"
#include "engine/reason.h"
#include "engine/reason_phrases.h"

namespace {

struct rejections {
  const dt_context *ctx;
  dt_reason checker;  // the last checker's that rejected
  dt_reason literal;  // the last literal's
};

void keep_last_rejection(void *state, const dt_event *event) {
  if (event->kind != DT_EVENT_LEAVE || event->accepted || event->reason.code == DT_REASON_NONE) return;
  rejections *seen = static_cast<rejections *>(state);
  const bool literal = seen->ctx->nodes[event->node].kind != NODE_CALL;
  (literal ? seen->literal : seen->checker) = event->reason;
}

}  // namespace

dts_reason schema_value_reason(dt_program *program, const char *value, uci_context *store) {
  rejections seen{&program->ctx, {}, {}};
  const dt_observer observer{keep_last_rejection, &seen, dt_explainers};
  dt_run_in(program, value, store, &observer);
  dt_reason last = seen.checker.code != DT_REASON_NONE ? seen.checker : seen.literal;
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
