/*
 * Runs values through a compiled program and prints what came of each. report_value handles one
 * value and returns its result even when quiet; report_lines feeds it a stream line by line and
 * gathers the totals. Both untraced and traced runs go through the shared store context when there
 * is one.
 */
#include "cli/report.h"

#include <stdlib.h>
#include <string.h>

#include "platform/uci/uci.h"

namespace {

dt_result run(dt_program *program, const char *value, uci_context *store) {
  return store != nullptr ? dt_run_in(program, value, store) : dt_run(program, value);
}

dt_result traced(dt_program *program, const char *value, uci_context *store, trace *steps) {
  return store != nullptr ? trace_run_in(program, value, store, steps) : trace_run(program, value, steps);
}

}  // namespace

dt_result report_value(explained_program *p, const char *value, const report_mode &mode, long line,
                       uci_context *store) {
  const std::string_view text(value, strlen(value));
  // Without explain, the value first runs untraced, so an accepted or quiet one costs no trace.
  // Only a rejected value runs a second time, to collect steps for its report; the result returned
  // is still the first run's.
  if (!mode.explain) {
    const dt_result answer = run(&p->program, value, store);
    if (mode.quiet) return answer;
    if (answer != DTR_NONE) {
      explain_json(stdout, *p, nullptr, text, answer, line);
      return answer;
    }
    trace steps;
    traced(&p->program, value, store, &steps);
    explain_json(stdout, *p, &steps, text, answer, line, false);
    trace_free(&steps);
    return answer;
  }
  trace steps;
  const dt_result answer = traced(&p->program, value, store, &steps);
  // Quiet wins over both formats here: the traced run still happens, but nothing is printed.
  if (mode.json && !mode.quiet) {
    explain_json(stdout, *p, &steps, text, answer, line);
  } else if (!mode.quiet) {
    puts(result_name(answer));
    explain_text(stdout, *p, steps, text);
  }
  trace_free(&steps);
  return answer;
}

bulk_totals report_lines(explained_program *p, FILE *in, const report_mode &mode) {
  bulk_totals totals;
  char *line = nullptr;
  size_t size = 0;
  ssize_t got;
  // A value ends at its newline; a last line without one is a value too.
  long number = 0;
  // One store context for the stream, as check_lines holds one.
  uci_context *store = p->program.calls_store ? uci_alloc_context() : nullptr;
  while ((got = read_value_line(in, &line, &size)) >= 0) {
    // The number goes up before the call, so the first line is 1, and `number` ends as the count
    // of lines checked.
    if (report_value(p, line, mode, ++number, store) == DTR_NONE) totals.any_none = true;
  }
  uci_free_context(store);
  totals.lines = number;
  // The line that was too long was never counted: after 4 good lines it is reported as 5.
  if (got == VALUE_LINE_TOO_LONG) totals.too_long_line = number + 1;
  if (ferror(in) || got == VALUE_LINE_NO_MEMORY) totals.read_error = true;
  // One buffer serves every line, so it is released only here, however the loop ended.
  free(line);
  return totals;
}
