// dt_parse: the one exported function. Nothing below it throws (the library
// is built without exceptions), so nothing can cross the C boundary.
#include <string.h>

#include "engine/compiler.h"
#include "engine/entry.h"
#include "engine/evaluator.h"
#include "engine/label_index.h"
#include "platform/uci/uci.h"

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
  root.checker = &dt_checkers[DT_OR_ROW];
  root.end = code;
}

// Only one row reads the store, so only an expression that calls it opens a
// context: opening and freeing one costs more than most checks.
bool calls_store(const dt_context *ctx) {
  for (int32_t i = 1; i < ctx->used; ++i) {
    const dt_node &node = ctx->nodes[i];
    if (node.kind == NODE_CALL && node.checker == &dt_checkers[DT_UCI_ROW]) return true;
  }
  return false;
}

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

// The same in a configuration context of this call's own when `open_store`.
template <bool OBSERVED = false>
dt_result evaluate(dt_context *ctx, const char *value, bool open_store) {
  uci_context *config = open_store ? uci_alloc_context() : nullptr;
  const dt_result answer = evaluate_in<OBSERVED>(ctx, value, config);
  if (config != nullptr) uci_free_context(config);
  return answer;
}

// dt_parse of an expression that is one name ("port", "ip4addr"), the
// commonest kind. The compiler would make of it the root with one argument, a
// call of that row without arguments; the call is run here as dt_invoke runs
// it, and the root "or", which records nothing, answers what it answers. A
// call without arguments reads no node and no observer, so neither is
// written: `used` 0 leaves nothing for dt_arg to find.
dt_result run_bare_name(const dt_checker *row, const char *value) {
  dt_context ctx;
  ctx.cursor = 0;
  ctx.used = 0;
  ctx.config = row == &dt_checkers[DT_UCI_ROW] ? uci_alloc_context() : nullptr;
  ctx.value = value;
  ctx.result = DTR_NONE;
  const bool accepted = row->check(&ctx, 0);
  if (ctx.config != nullptr) uci_free_context(ctx.config);
  if (!accepted) return DTR_NONE;
  return row->result != DTR_NONE ? row->result : ctx.result;
}

// dt_parse of any other expression.
dt_result run_compiled(const char *code, const char *value) {
  dt_context ctx;
  install_root(&ctx, code);
  ctx.observer = nullptr;
  bool store = false;
  if (!dt_compile_simple(&ctx, code, &store)) {
    install_root(&ctx, code);
    if (!dt_compile_text(&ctx, code)) return DTR_NONE;
    store = calls_store(&ctx);
  }
  return evaluate(&ctx, value, store);
}

}  // namespace

bool dt_prepare(dt_program *program, const char *code, dt_compile_notes *notes) {
  if (code == nullptr) return false;
  install_root(&program->ctx, code);
  program->ctx.observer = nullptr;
  if (!dt_compile_text(&program->ctx, code, notes)) return false;
  program->calls_store = calls_store(&program->ctx);
  return true;
}

dt_result dt_run(dt_program *program, const char *value) {
  program->ctx.short_of_memory = false;
  if (value == nullptr || *value == '\0') return DTR_NONE;
  return evaluate(&program->ctx, value, program->calls_store);
}

dt_result dt_run_observed(dt_program *program, const char *value, const dt_observer *observer) {
  program->ctx.short_of_memory = false;
  if (value == nullptr || *value == '\0') return DTR_NONE;
  program->ctx.observer = observer;
  const dt_result answer = evaluate<true>(&program->ctx, value, program->calls_store);
  program->ctx.observer = nullptr;
  return answer;
}

dt_result dt_run_in(dt_program *program, const char *value, uci_context *config,
                    const dt_observer *observer) {
  program->ctx.short_of_memory = false;
  if (value == nullptr || *value == '\0') return DTR_NONE;
  if (observer == nullptr) return evaluate_in(&program->ctx, value, config);
  program->ctx.observer = observer;
  const dt_result answer = evaluate_in<true>(&program->ctx, value, config);
  program->ctx.observer = nullptr;
  return answer;
}

extern "C" DTCHECK_EXPORT dt_result dt_parse(const char *code, const char *value) noexcept {
  if (code == nullptr || value == nullptr || *value == '\0') return DTR_NONE;
  // A text that is exactly a name is all label bytes: one lookup tells.
  if (const dt_checker *row = dt_find_label(code, strlen(code))) return run_bare_name(row, value);
  return run_compiled(code, value);
}
