// Before editing anything here, read CONTRIBUTING.md at the project root.
// Fuzz target on dt_parse. The input is the expression, a NUL byte, then the
// value; an input without NUL splits at its first newline, and one without
// either is both expression and value. Besides the sanitizers' findings it
// traps on a broken promise of the entry point: a code outside 0-3, output
// that is not one "Syntax error, " line of an answer of DTR_NONE, or a
// second call that answers differently. It also holds the fast paths to
// the full compiler: nodes the one-pass compiler makes are the full
// compiler's, field by field, and a text the registry knows as a whole is
// compiled to that one call.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <memory>

#include "engine/compiler.h"
#include <dtcheck.h>
#include "fuzz/fuzz_input.h"
#include "engine/label_index.h"
#include "tests/scratch.h"

namespace {

// What dt_parse writes lands here instead of on standard output.
char written[4096];

void store_fixture() {
  static scratch_dir store;  // lives as long as the process
  store.write("cfg",
              "config block 'main'\n"
              "\toption mode 'auto'\n"
              "\tlist item 'a1'\n"
              "\tlist item 'a2'\n"
              "config other\n"
              "\toption mode manual\n");
  setenv("UCI_CONFDIR", store.path().c_str(), 1);
}

bool one_message(size_t length) {
  static const char prefix[] = "Syntax error, ";
  if (length < sizeof prefix || memcmp(written, prefix, sizeof prefix - 1) != 0) return false;
  return memchr(written, '\n', length) == written + length - 1;
}

void install_root(dt_context *ctx, const char *code) {
  *ctx = dt_context{};
  ctx->used = 1;
  ctx->nodes[0].kind = NODE_CALL;
  ctx->nodes[0].checker = &dt_checkers[DT_OR_ROW];
  ctx->nodes[0].end = code;
}

bool same_node(const dt_node &a, const dt_node &b) {
  if (a.kind != b.kind || a.end != b.end || a.count != b.count || a.next != b.next) return false;
  if (b.kind == NODE_NUMBER) return memcmp(&a.number, &b.number, sizeof a.number) == 0;
  if (b.kind == NODE_STRING) return a.text == b.text;
  if (b.kind == NODE_CALL) return a.checker == b.checker;
  return true;
}

// Traps when a fast path compiles `code` otherwise than the full compiler.
void check_fast_paths(const char *code) {
  dt_context simple;
  install_root(&simple, code);
  bool calls_store = false;
  const bool taken = dt_compile_simple(&simple, code, &calls_store);
  const dt_checker *bare = dt_find_label(code, strlen(code));
  if (!taken && bare == nullptr) return;
  dt_context full;
  install_root(&full, code);
  rewind(stdout);
  if (!dt_compile_text(&full, code)) __builtin_trap();
  if (bare != nullptr && (full.used != 2 || full.nodes[1].checker != bare)) __builtin_trap();
  if (!taken) return;
  if (simple.used != full.used) __builtin_trap();
  bool full_calls_store = false;
  for (int32_t i = 0; i <= full.used && i < DT_MAX_NODES; ++i) {
    if (!same_node(simple.nodes[i], full.nodes[i])) __builtin_trap();
    if (i > 0 && full.nodes[i].kind == NODE_CALL && full.nodes[i].checker == &dt_checkers[DT_UCI_ROW])
      full_calls_store = true;
  }
  if (calls_store != full_calls_store) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  store_fixture();
  fflush(stdout);
  FILE *sink = fmemopen(written, sizeof written, "w");
  if (sink == nullptr) {
    perror("fmemopen");
    abort();
  }
  stdout = sink;  // glibc's stdout is a plain variable: puts writes here now
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const fuzz_texts texts = split_fuzz_input(data, size);
  const std::unique_ptr<char[]> code = copy_text(texts.first);
  const std::unique_ptr<char[]> value = copy_text(texts.cut ? texts.second : texts.whole);

  rewind(stdout);
  const dt_result first = dt_parse(code.get(), value.get());
  fflush(stdout);
  const long length = ftell(stdout);
  if (first < DTR_NONE || first > DTR_STRING) __builtin_trap();
  if (length != 0 && (first != DTR_NONE || !one_message(static_cast<size_t>(length)))) __builtin_trap();
  if (length != 0 && value[0] == '\0') __builtin_trap();  // refused before compiling

  rewind(stdout);
  if (dt_parse(code.get(), value.get()) != first) __builtin_trap();
  fflush(stdout);
  if (ftell(stdout) != length) __builtin_trap();

  check_fast_paths(code.get());
  return 0;
}
