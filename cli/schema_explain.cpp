/*
 * Runs a rejected value through its rule's expression again, recording the steps. A traces object
 * serves one directory: it holds the store context the values are run against and each program
 * compiled so far, found again by its expression's address. Each trace lands in the one slot the
 * object owns, so a caller must be done with it before asking for the next.
 */
#include "cli/schema_explain.h"

#include <stdlib.h>
#include <string.h>

#include "platform/uci/uci.h"

namespace {

struct explained_expression {
  const char *expression;  // the schema's, compared by address
  // Allocated apart from the array, so the pointer handed out in last.program still holds after
  // the array moves.
  explained_program *program;
};

}  // namespace

struct schema_traces {
  uci_context *store;
  explained_expression *known;
  size_t used, room;
  schema_trace last;
};

schema_traces *schema_traces_start(const char *confdir, bool follow_links) {
  // Zeroed, so schema_traces_free can take it half built, with no entries to walk.
  auto *traces = static_cast<schema_traces *>(calloc(1, sizeof(schema_traces)));
  if (traces == nullptr) return nullptr;
  traces->store = uci_alloc_context();
  if (traces->store == nullptr || uci_set_confdir(traces->store, confdir) != UCI_OK ||
      uci_set_links(traces->store, follow_links ? UCI_LINKS_FOLLOW : UCI_LINKS_BENEATH) != UCI_OK) {
    schema_traces_free(traces);
    return nullptr;
  }
  return traces;
}

const schema_trace *trace_of(schema_traces *traces, const dts_violation &found) {
  if (traces == nullptr || found.kind != DTS_VALUE || found.expression == nullptr) return nullptr;
  explained_program *program = nullptr;
  for (size_t i = 0; i < traces->used && program == nullptr; ++i)
    if (traces->known[i].expression == found.expression) program = traces->known[i].program;
  if (program == nullptr) {
    // Room comes before compiling, 0 to 8, then 16, so the append below cannot fail; if realloc
    // fails, the old array stays in place.
    if (traces->used == traces->room) {
      const size_t room = traces->room == 0 ? 8 : traces->room * 2;
      auto *grown = static_cast<explained_expression *>(realloc(traces->known, room * sizeof *traces->known));
      if (grown == nullptr) return nullptr;
      traces->known = grown;
      traces->room = room;
    }
    // Compiled again, this once, for the notes on where each node stands;
    // the expression compiled when the schema was read, so it writes no
    // message now.
    program = static_cast<explained_program *>(malloc(sizeof(explained_program)));
    if (program == nullptr || !dt_prepare(&program->program, found.expression, &program->notes)) {
      // Nothing was added to known, so a later violation of this expression tries again.
      free(program);
      return nullptr;
    }
    traces->known[traces->used++] = explained_expression{found.expression, program};
  }
  traces->last.program = program;
  trace_run_in(&program->program, found.value, traces->store, &traces->last.steps);
  return &traces->last;
}

void schema_traces_free(schema_traces *traces) {
  if (traces == nullptr) return;
  for (size_t i = 0; i < traces->used; ++i) free(traces->known[i].program);
  free(traces->known);
  trace_free(&traces->last.steps);
  uci_free_context(traces->store);
  free(traces);
}
