#include "cli/schema_explain.h"

#include <stdlib.h>

#include "cli/explain.h"

const explained_program *trace_violation(report_style *style, const violation &found, trace *out) {
  if (found.kind != VIOLATION_VALUE || style->explained == nullptr) return nullptr;
  const schema_program &program = *found.program;
  explained_program *&explained = style->explained[program.index];
  if (explained == nullptr) {
    // Compiled again, this once, for the notes on where each node stands;
    // the expression compiled when the schema was read, so it writes no
    // message now.
    explained = static_cast<explained_program *>(malloc(sizeof(explained_program)));
    if (explained == nullptr || !dt_prepare(&explained->program, program.expression, &explained->notes)) {
      free(explained);
      explained = nullptr;
      return nullptr;
    }
  }
  trace_run_in(&explained->program, found.value.data(), style->store, out);
  return explained;
}

void release_explained(report_style *style, int32_t count) {
  if (style->explained == nullptr) return;
  for (int32_t i = 0; i < count; ++i) free(style->explained[i]);
  free(style->explained);
  style->explained = nullptr;
}
