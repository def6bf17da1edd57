// dt_parse: the one exported function. Nothing below it throws (the library
// is built without exceptions), so nothing can cross the C boundary.
#include <string.h>

#include "chars.h"
#include "checkers.h"
#include "compiler.h"
#include "entry.h"
#include "evaluator.h"
#include "uci.h"

namespace {

// Sets what evaluation reads before the compiler has run. The node slots are
// not cleared: the compiler fills each slot it takes and zeroes the one after
// the last, and nothing reads further (see dt_context).
void install_root(dt_context *ctx, const char *code) {
  ctx->cursor = 0;
  ctx->used = 1;
  ctx->config = nullptr;
  ctx->value = nullptr;
  ctx->result = DTR_NONE;
  dt_node &root = ctx->nodes[0];
  root = dt_node{};
  root.kind = NODE_CALL;
  root.checker = &dt_checkers[0];
  root.end = code;
}

// The commonest expression is one datatype name and nothing else ("port",
// "ip4addr"). It is compiled here straight into the nodes that dt_compile
// makes of it: the root with one argument, the call without arguments, the
// zero slot after it. False leaves everything else to dt_compile: a text that
// is no bare name, one that would read as a number ("inf", "nan"), or a name
// that is not in the registry (dt_compile then writes the message).
bool compile_bare_name(dt_context *ctx, const char *code) {
  const char first = dt_to_lower(code[0]);
  if (!dt_is_alpha(first)) return false;
  if (first == 'i' && dt_to_lower(code[1]) == 'n' && dt_to_lower(code[2]) == 'f') return false;
  if (first == 'n' && dt_to_lower(code[1]) == 'a' && dt_to_lower(code[2]) == 'n') return false;
  const char *end = code + 1;
  while (dt_is_alnum(*end) || *end == '_') ++end;
  if (*end != '\0') return false;
  const dt_checker *row = dt_lookup_label(std::string_view(code, static_cast<size_t>(end - code)));
  if (row == nullptr) return false;
  dt_node &root = ctx->nodes[0];
  root.count = 1;
  root.next = 2;
  dt_node &call = ctx->nodes[1];
  call = dt_node{};
  call.kind = NODE_CALL;
  call.end = end;
  call.next = 2;
  call.checker = row;
  ctx->nodes[2] = dt_node{};
  ctx->used = 2;
  return true;
}

}  // namespace

namespace {

// Evaluates compiled nodes against a non-empty value in the configuration
// context `config`. Reads the nodes, never writes them. OBSERVED goes
// through dt_eval_node, which reports each node, the same steps.
template <bool OBSERVED = false>
dt_result evaluate_in(dt_context *ctx, const char *value, uci_context *config) {
  ctx->result = DTR_NONE;
  ctx->config = config;
  ctx->value = value;
  // The root "or" records nothing, so with one element its answer is that
  // element's.
  bool accepted;
  if constexpr (OBSERVED) {
    ctx->cursor = ctx->nodes[0].count == 1 ? 1 : 0;
    accepted = dt_eval_node(ctx);
  } else if (ctx->nodes[0].count == 1) {
    ctx->cursor = 1;
    accepted = ctx->nodes[1].kind == NODE_CALL ? dt_invoke(ctx) : dt_eval_node(ctx);
  } else {
    ctx->cursor = 0;
    accepted = dt_invoke(ctx);
  }
  ctx->config = nullptr;
  return accepted ? ctx->result : DTR_NONE;
}

// The same in a configuration context of this call's own.
template <bool OBSERVED = false>
dt_result evaluate(dt_context *ctx, const char *value) {
  uci_context *config = uci_alloc_context();
  const dt_result answer = evaluate_in<OBSERVED>(ctx, value, config);
  if (config != nullptr) uci_free_context(config);
  return answer;
}

}  // namespace

bool dt_check_syntax(const char *code) {
  dt_program program;
  return dt_prepare(&program, code);
}

bool dt_prepare(dt_program *program, const char *code, dt_compile_notes *notes) {
  if (code == nullptr) return false;
  install_root(&program->ctx, code);
  program->ctx.observer = nullptr;
  return dt_compile_text(&program->ctx, code, notes);
}

dt_result dt_run(dt_program *program, const char *value) {
  if (value == nullptr || *value == '\0') return DTR_NONE;
  return evaluate(&program->ctx, value);
}

dt_result dt_run_observed(dt_program *program, const char *value, const dt_observer *observer) {
  if (value == nullptr || *value == '\0') return DTR_NONE;
  program->ctx.observer = observer;
  const dt_result answer = evaluate<true>(&program->ctx, value);
  program->ctx.observer = nullptr;
  return answer;
}

dt_result dt_run_in(dt_program *program, const char *value, uci_context *config,
                    const dt_observer *observer) {
  if (value == nullptr || *value == '\0') return DTR_NONE;
  if (observer == nullptr) return evaluate_in(&program->ctx, value, config);
  program->ctx.observer = observer;
  const dt_result answer = evaluate_in<true>(&program->ctx, value, config);
  program->ctx.observer = nullptr;
  return answer;
}

extern "C" DTCHECK_EXPORT dt_result dt_parse(const char *code, const char *value) noexcept {
  if (code == nullptr) return DTR_NONE;
  dt_context ctx;
  install_root(&ctx, code);
  if (value == nullptr || *value == '\0') return DTR_NONE;
  if (!compile_bare_name(&ctx, code)) {
    ctx.observer = nullptr;  // see dt_context
    if (!dt_compile_simple(&ctx, code)) {
      install_root(&ctx, code);
      if (!dt_compile_text(&ctx, code)) return DTR_NONE;
    }
  }
  return evaluate(&ctx, value);
}
