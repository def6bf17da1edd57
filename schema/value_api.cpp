// The calls about one value's reason: the reason codes and their names, a
// reason's phrase shown safe, and one value checked without a schema.
#include <dtcheck-schema.h>

#include <string.h>

#include "engine/entry.h"
#include "platform/uci/uci.h"
#include "reason/decide.h"
#include "reason/words.h"
#include "schema/value_reason.h"
#include "text/shown.h"

#define DTS_EXPORT extern "C" __attribute__((visibility("default")))

DTS_EXPORT int dts_reason_code_count(void) { return DT_REASON_CODE_COUNT; }

DTS_EXPORT const char *dts_reason_name(int code) {
  return code >= 0 && code < DT_REASON_CODE_COUNT ? reason_name(code) : nullptr;
}

DTS_EXPORT size_t dts_reason_text(const dts_reason *reason, char *buffer, size_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  if (reason == nullptr || reason->phrase == nullptr) return 0;
  return shown_into(buffer, buffer == nullptr ? 0 : size, std::string_view(reason->phrase, reason->phrase_length));
}

namespace {

// DTS_ERR_MEMORY, with its message when the caller asked for one.
int out_of_memory(dts_message *failure, const char *confdir) {
  if (failure != nullptr) {
    *failure = dts_message{};
    failure->status = DTS_ERR_MEMORY;
    failure->source = confdir != nullptr ? confdir : "";
    failure->column = -1;
    failure->text = "out of memory";
  }
  return DTS_ERR_MEMORY;
}

}  // namespace

DTS_EXPORT int dts_check_value(const char *expression, const char *value, const char *confdir, int *result,
                               dts_reason *reason, char *buffer, size_t size, dts_message *failure) {
  if (expression == nullptr || value == nullptr || result == nullptr || reason == nullptr ||
      (buffer == nullptr && size != 0)) {
    if (failure != nullptr) {
      *failure = dts_message{};
      failure->status = DTS_ERR_ARGUMENT;
      failure->source = "";
      failure->column = -1;
      failure->text = "bad argument";
    }
    return DTS_ERR_ARGUMENT;
  }
  *reason = dts_reason{};
  *result = DTR_NONE;
  dt_program program;
  dt_compile_notes notes;
  notes.quiet = true;  // told in *failure
  if (!dt_prepare(&program, expression, &notes)) {
    if (failure != nullptr) {
      const char *at = notes.stopped != nullptr ? notes.stopped : expression;
      *failure = dts_message{};
      failure->status = DTS_ERR_RULES;
      failure->source = expression;
      failure->column = static_cast<int>(at - expression);
      failure->text = notes.message != nullptr ? notes.message : "malformed expression";
      failure->compiler_text = notes.message;
    }
    return DTS_ERR_RULES;
  }
  uci_context *store = nullptr;
  if (program.calls_store) {
    // Opened here, not by the run, so that none for want of memory is told
    // as such, not as a store that rejects. A directory given is taken as
    // dts_check takes it: no link out followed.
    store = uci_alloc_context();
    if (store == nullptr || (confdir != nullptr && (uci_set_confdir(store, confdir) != UCI_OK ||
                                                    uci_set_links(store, UCI_LINKS_BENEATH) != UCI_OK))) {
      uci_free_context(store);
      return out_of_memory(failure, confdir);
    }
  }
  // One run answers and keeps the steps; the answer is dt_parse's.
  trace steps;
  const dt_result answer = store != nullptr ? trace_run_in(&program, value, store, &steps) : trace_run(&program, value, &steps);
  *result = answer;
  if (answer == DTR_NONE) {
    const std::string_view text(value, strlen(value));
    const reason_source source{&program.ctx, notes.start, notes.finish};
    const value_reason decided = decide_reason(steps, program.ctx, text);
    char none[1];
    *reason = reason_record(decided, steps, source, text, confdir, size > 0 ? buffer : none,
                            size > 0 ? size : sizeof none);
    if (size == 0) reason->phrase = nullptr;
  } else {
    reason->name = reason_name(DT_REASON_NONE);
  }
  // Steps cut for want of memory, or a lookup (answering or explaining)
  // without it: neither the answer nor its reason holds.
  const bool short_of_memory = steps.out_of_memory || program.ctx.short_of_memory;
  trace_free(&steps);
  uci_free_context(store);
  if (short_of_memory) {
    *reason = dts_reason{};
    *result = DTR_NONE;
    return out_of_memory(failure, confdir);
  }
  return DTS_OK;
}
