// A value's answer and trace as one JSON object on one line.
#include "cli/bulk.h"
#include "cli/explain.h"
#include "text/json.h"
#include "cli/reason_text.h"
#include "reason/decide.h"

namespace {

const char *kind_name(int32_t kind) {
  switch (kind) {
    case NODE_NUMBER: return "number";
    case NODE_STRING: return "text";
    default: return "call";
  }
}

// Leaves its object open: it ends inside "children":[ and put_trace writes the matching "]}" once
// the step's descendants are out.
void put_step(FILE *out, const reason_source &p, const trace_step &step, std::string_view value) {
  const dt_node &node = p.ctx->nodes[step.node];
  fputs("{\"text\":", out);
  json_put_string(out, p.written(step.node));
  fprintf(out, ",\"kind\":\"%s\"", kind_name(node.kind));
  if (node.kind == NODE_CALL) {
    fputs(",\"name\":", out);
    json_put_string(out, node.checker->name);
    // Node 0 is the "or" put around the top-level elements, so the reader is told that this call
    // was not written in the expression.
    if (step.node == 0) fputs(",\"implicit\":true", out);
  }
  fputs(",\"value\":", out);
  json_put_string(out, step_text(value, step));
  if (step.piece != 0) fprintf(out, ",\"piece\":%d,\"of\":%d", step.piece, step.of);
  fprintf(out, ",\"verdict\":\"%s\",\"code\":\"%s\",\"recorded\":%s",
          step.accepted ? "accepted" : "rejected", result_name(step.code),
          step.recorded ? "true" : "false");
  if (node.kind == NODE_CALL) {
    fprintf(out, ",\"arguments\":%d", node.count);
    // Only the combinators evaluate their arguments.
    const dt_combinator combinator = dt_combinator_of(node.checker);
    if (combinator != DT_CHECKS_VALUE) fprintf(out, ",\"tried\":%d", step.tried);
    if (combinator == DT_EACH_PIECE) fprintf(out, ",\"pieces\":%d", step.cut);
  }
  const reason_subject subject{p.ctx, step.node, p.written(step.node), step_text(value, step)};
  if (!step.accepted) {
    fputs(",\"reason\":", out);
    put_reason_json(out, step.reason, subject);
  }
  dt_reason told[DT_MAX_NOTES];
  const int32_t count = call_notes(*p.ctx, step.node, told);
  for (int32_t i = 0; i < count; ++i) {
    // The first note opens the array and later ones add a comma; with no note the key is absent.
    fputs(i == 0 ? ",\"notes\":[" : ",", out);
    put_reason_json(out, told[i], subject);
  }
  if (count > 0) putc(']', out);
  fputs(",\"children\":[", out);
}

// The steps come parent first; each object stays open until a step at its
// own depth or above comes, or the trace ends.
void put_trace(FILE *out, const reason_source &p, const trace &t, std::string_view value) {
  int32_t open = 0;
  // The initialiser sets only first[0]; a deeper entry is set when a step opens that level. The
  // extra slot is for the children of a step at the greatest depth.
  bool first[DT_MAX_NODES + 1] = {true};  // nothing written yet at that depth
  for (size_t i = 0; i < t.used; ++i) {
    const trace_step &step = t.steps[i];
    // For depths 0, 1, 2, 1: open is 3 when the last step comes, so two "]}" close the steps at 2
    // and 1, open becomes 1, and a comma parts the new object from its sibling.
    for (; open > step.depth; --open) fputs("]}", out);
    if (!first[step.depth]) putc(',', out);
    first[step.depth] = false;
    if (step.node < 0)  // a gap: finished steps left out to keep the last ones
      fprintf(out, "{\"left_out\":%zu,\"children\":[", step.left_out);
    else
      put_step(out, p, step, value);
    open = step.depth + 1;
    first[open] = true;
  }
  for (; open > 0; --open) fputs("]}", out);
}

}  // namespace

void explain_json_trace(FILE *out, const explained_program &p, const trace &t, std::string_view value) {
  explain_json_trace(out, source_of(p), t, value);
}

void explain_json_trace(FILE *out, const reason_source &p, const trace &t, std::string_view value) {
  if (t.used == 0)
    fputs("null", out);
  else
    put_trace(out, p, t, value);
}

void explain_json(FILE *out, const explained_program &p, const trace *t, std::string_view value,
                  dt_result answer, long line, bool show_trace) {
  fputs("{\"value\":", out);
  json_put_string(out, value);
  if (line > 0) fprintf(out, ",\"line\":%ld", line);
  fprintf(out, ",\"result\":\"%s\"", result_name(answer));
  if (answer == DTR_NONE) {
    fputs(",\"reason\":", out);
    // A value that is not empty needs its trace to find the reason, so without one the reason is
    // null. An empty value is decided from a trace of no steps.
    if (t != nullptr || value.empty()) {
      const trace none{};
      const trace &steps = t != nullptr ? *t : none;
      const value_reason decided = decide_reason(steps, p.program.ctx, value);
      char phrase[1024];
      size_t length = word_reason(phrase, sizeof phrase, decided, steps, source_of(p), value);
      // Done only where the decision has no piece, no alternative and no none_closest; it works on
      // the same buffer, and its result replaces the length.
      if (!decided.none_closest && decided.piece == 0 && decided.alternative < 0)
        length = name_store_directory(phrase, length, sizeof phrase, decided.reason);
      const std::string_view alternative =
          decided.alternatives >= 2 ? source_of(p).written(decided.alternative) : std::string_view();
      put_worded_reason_json(out, decided.reason, phrase, length, alternative, decided.piece);
    } else {
      fputs("null", out);
    }
  }
  // The reason above uses t even when show_trace is false, so a caller may pass a trace for the
  // reason alone.
  if (t != nullptr && show_trace) {
    fputs(",\"trace\":", out);
    explain_json_trace(out, p, *t, value);
    if (t->left_out != 0) fprintf(out, ",\"left_out\":%zu", t->left_out);
  }
  fputs("}\n", out);
}
