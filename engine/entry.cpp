// dt_parse: the one exported function. Nothing below it throws (the library
// is built without exceptions), so nothing can cross the C boundary.
#include <string.h>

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

}  // namespace

bool dt_check_syntax(const char *code) {
  if (code == nullptr) return false;
  dt_context ctx;
  install_root(&ctx, code);
  return dt_compile(&ctx, code, code + strlen(code));
}

extern "C" DTCHECK_EXPORT dt_result dt_parse(const char *code, const char *value) noexcept {
  if (code == nullptr) return DTR_NONE;
  dt_context ctx;
  install_root(&ctx, code);
  if (value == nullptr || *value == '\0') return DTR_NONE;
  if (!dt_compile(&ctx, code, code + strlen(code))) return DTR_NONE;

  ctx.config = uci_alloc_context();
  ctx.value = value;
  ctx.cursor = 0;
  const dt_result answer = dt_invoke(&ctx) ? ctx.result : DTR_NONE;
  if (ctx.config != nullptr) uci_free_context(ctx.config);
  return answer;
}
