// Fuzz target on the traced evaluation of the tool. The input is split as for
// the parse target: expression, a NUL byte (or the first newline), value.
// Besides the sanitizers' findings it traps when a rejected step has no
// reason or a checker's explainer finds no fault, when the trace answers otherwise
// than dt_parse, when its root's verdict is not the answer, when a step or a
// node's text lies outside what it came from, or when the text trace holds a
// byte that could drive a terminal. The tool's diagnostics of the expression
// must hold only terminal-safe bytes, and its node count must be the nodes
// the compiler wrote. A rejected value's decision must lie within the value
// (its positions, piece and alternative), and the schema library's
// one-value call must answer and word it the same.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include <dtcheck-schema.h>
#include <dtcheck.h>
#include "cli/diagnostics.h"
#include "cli/explain.h"
#include "fuzz/fuzz_input.h"

namespace {

char written[4096];  // the compiler's messages land here

void check_notes(const explained_program &p, const char *code) {
  const char *end = code + strlen(code);
  for (int32_t i = 0; i < p.program.ctx.used; ++i) {
    const char *start = p.notes.start[i];
    const char *finish = p.notes.finish[i];
    if (start < code || finish < start || finish > end) __builtin_trap();
  }
}

void check_trace(const trace &t, size_t value_length, dt_result answer) {
  if (t.used == 0) return;
  const trace_step &root = t.steps[0];
  if (answer != (root.accepted ? root.code : DTR_NONE)) __builtin_trap();
  for (size_t i = 0; i < t.used; ++i) {
    const trace_step &step = t.steps[i];
    if (step.offset > value_length || step.length > value_length - step.offset) __builtin_trap();
    if (i > 0 && (step.depth < 1 || step.depth > t.steps[i - 1].depth + 1)) __builtin_trap();
  }
}

void check_text(const explained_program &p, const trace &t, std::string_view value) {
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  if (out == nullptr) return;
  explain_text(out, p, t, value);
  explain_json(out, p, &t, value, DTR_NONE);
  fclose(out);
  // Only the text part is held to terminal-safe bytes; the JSON line is last.
  const char *json = static_cast<const char *>(memmem(text, size, "{\"value\":", 9));
  for (const char *at = text; at < (json != nullptr ? json : text + size); ++at) {
    const auto byte = static_cast<unsigned char>(*at);
    if (byte != '\n' && (byte < 0x20 || byte > 0x7e)) __builtin_trap();
  }
  free(text);
}

// Every rejected step has a reason, and a checker's or a literal's is a fault
// it found (never the fallback "rejected"), but for paths and the store,
// which may change between the check and the explanation.
void check_reasons(const explained_program &p, const trace &t) {
  for (size_t i = 0; i < t.used; ++i) {
    const trace_step &step = t.steps[i];
    if (step.node < 0) continue;
    if (step.accepted != (step.reason.code == DT_REASON_NONE)) __builtin_trap();
    if (step.reason.code < 0 || step.reason.code >= DT_REASON_CODE_COUNT) __builtin_trap();
    const dt_node &node = p.program.ctx.nodes[step.node];
    if (node.kind == NODE_CALL) {
      if (dt_combinator_of(node.checker) != DT_CHECKS_VALUE) continue;
      const char *name = node.checker->name;
      if (strcmp(name, "file") == 0 || strcmp(name, "directory") == 0 || strcmp(name, "device") == 0 ||
          strcmp(name, "uci") == 0)
        continue;
    }
    if (step.reason.code == DT_REASON_REJECTED) __builtin_trap();
  }
}

// Whether figure 1 of the code is a byte of the value.
bool names_a_byte(int32_t code) {
  switch (code) {
    case DT_REASON_NOT_THE_TEXT:
    case DT_REASON_NOT_WHOLE:
    case DT_REASON_NOT_NUMBER:
    case DT_REASON_INTEGER_START:
    case DT_REASON_UINTEGER_START:
    case DT_REASON_NO_DASH:
    case DT_REASON_NOT_HEX_DIGIT:
    case DT_REASON_BYTE_NOT_ALLOWED:
    case DT_REASON_IP6_SECOND_GAP:
    case DT_REASON_IP6_LONE_COLON:
    case DT_REASON_PREFIX_NOT_NUMBER:
    case DT_REASON_NOT_THE_NUMBER: return true;
    default: return false;
  }
}

void check_decision(const explained_program &p, const trace &t, const char *code, const char *value,
                    dt_result answer) {
  if (answer != DTR_NONE) return;
  const std::string_view text(value, strlen(value));
  const value_reason d = decide_reason(t, p.program.ctx, text);
  if (d.reason.code <= DT_REASON_NONE || d.reason.code >= DT_REASON_CODE_COUNT) __builtin_trap();
  if ((d.step == NO_STEP) != (t.used == 0 || t.steps[0].node < 0)) __builtin_trap();
  // Positions count bytes of the whole value, from 1, one past its end at most.
  if (names_a_byte(d.reason.code) && (d.reason.figures[0] < 0 || d.reason.figures[0] > int64_t(text.size()) + 1))
    __builtin_trap();
  if (d.offset + d.length > text.size()) __builtin_trap();
  if (d.piece != 0 && (d.piece > d.pieces || d.piece_offset + d.piece_length > text.size())) __builtin_trap();
  if ((d.alternative >= 0) != (d.alternative_place > 0) || d.alternative_place > d.alternatives) __builtin_trap();
  if (d.none_closest != (d.reason.code == DT_REASON_NONE_MATCHED && d.alternatives > 0 && d.alternative < 0))
    __builtin_trap();
  char phrase[1024];
  const size_t length = word_reason(phrase, sizeof phrase, d, t, source_of(p), text);
  if (length < sizeof phrase && strlen(phrase) != length) __builtin_trap();
  // The library's call: the same answer, record and words.
  int result = -1;
  dts_reason record{};
  char words[1024];
  rewind(stdout);
  if (dts_check_value(code, value, nullptr, &result, &record, words, sizeof words, nullptr) != DTS_OK) __builtin_trap();
  if (result != answer || record.code != d.reason.code || record.figures[0] != d.reason.figures[0]) __builtin_trap();
  if (record.phrase != words || strcmp(words, phrase) != 0) __builtin_trap();
}

// What the tool writes of the expression on standard error, and its JSON
// object of a syntax fault: one line, where the caret stands.
void check_diagnostics(const explained_program &p, const char *code, bool compiled) {
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  if (out == nullptr) return;
  if (compiled) {
    warn_left_element(out, code, p.notes);
  } else {
    tell_syntax_fault(out, code, p.notes);
  }
  fclose(out);
  for (size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte != '\n' && (byte < 0x20 || byte > 0x7e)) __builtin_trap();
  }
  free(text);
  if (compiled) return;
  out = open_memstream(&text, &size);
  if (out == nullptr) return;
  json_syntax_fault(out, code, p.notes);
  fclose(out);
  char position[32];
  snprintf(position, sizeof position, ",\"position\":%zu,", static_cast<size_t>(p.notes.stopped - code));
  if (size == 0 || text[size - 1] != '\n' || memchr(text, '\n', size - 1) != nullptr ||
      strstr(text, position) == nullptr)
    __builtin_trap();
  free(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fflush(stdout);
  FILE *sink = fmemopen(written, sizeof written, "w");
  if (sink == nullptr) abort();
  stdout = sink;
  setenv("UCI_CONFDIR", "/nonexistent", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const fuzz_texts texts = split_fuzz_input(data, size);
  const std::unique_ptr<char[]> code = copy_text(texts.first);
  const std::unique_ptr<char[]> value = copy_text(texts.cut ? texts.second : texts.whole);

  rewind(stdout);
  static explained_program p;
  const bool compiled = dt_prepare(&p.program, code.get(), &p.notes);
  if (!compiled) {
    const char *stopped = p.notes.stopped;
    if (stopped == nullptr || stopped < code.get() || stopped > code.get() + texts.first.size()) __builtin_trap();
    check_diagnostics(p, code.get(), false);
    return 0;
  }
  check_notes(p, code.get());
  if (dt_count_nodes(code.get(), 1000) != p.program.ctx.used - 1) __builtin_trap();
  check_diagnostics(p, code.get(), true);
  trace t;
  const dt_result answer = trace_run(&p.program, value.get(), &t);
  rewind(stdout);
  if (answer != dt_parse(code.get(), value.get())) __builtin_trap();
  const size_t value_length = strlen(value.get());
  check_trace(t, value_length, answer);
  check_reasons(p, t);
  check_decision(p, t, code.get(), value.get(), answer);
  check_text(p, t, std::string_view(value.get(), value_length));
  trace_free(&t);
  return 0;
}
