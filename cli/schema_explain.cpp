#include "cli/schema_explain.h"

#include <stdlib.h>

#include "cli/explain.h"

bool tracer_open(violation_tracer *tracer, uci_context *store, int32_t count) {
  tracer->store = store;
  tracer->count = count;
  tracer->programs = static_cast<explained_program **>(
      calloc(static_cast<size_t>(count) + 1, sizeof(explained_program *)));
  return tracer->programs != nullptr;
}

const explained_program *trace_violation(violation_tracer *tracer, const violation &found, trace *out) {
  if (found.kind != VIOLATION_VALUE || tracer->programs == nullptr) return nullptr;
  const schema_program &program = *found.program;
  explained_program *&explained = tracer->programs[program.index];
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
  trace_run_in(&explained->program, found.value.data(), tracer->store, out);
  return explained;
}

void tracer_close(violation_tracer *tracer) {
  if (tracer->programs == nullptr) return;
  for (int32_t i = 0; i < tracer->count; ++i) free(tracer->programs[i]);
  free(tracer->programs);
  tracer->programs = nullptr;
}
