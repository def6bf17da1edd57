/*
 * Prints the datatype table, whole or for the names given as operands, as aligned text or one JSON
 * object a line. Rows go to standard output; a name not found is told on standard error, with the
 * nearest name if there is one, and the remaining names are still handled. The exit status is 2
 * for an unknown name or failed output, otherwise 0.
 */
#include "cli/list.h"

#include <string.h>

#include "cli/bulk.h"
#include "text/json.h"
#include "text/shown.h"
#include "cli/suggest.h"
#include "engine/vocabulary.h"

namespace {

// One row number serves both dt_vocabulary and dt_checkers, so the two must stay in step.
void print_row(int32_t row, output_format format) {
  const dt_description &d = dt_vocabulary[row];
  const char *kind = result_name(dt_checkers[row].result);
  switch (format) {
    // Leaves the switch for the JSON below; the other formats return inside it.
    case output_format::json: break;
    case output_format::text:
    case output_format::sarif:   // of --schema only: refused with --list
    case output_format::github:
      printf("%-12s %-7s %-32s %s\n", d.name, kind, d.arguments, d.meaning);
      return;
  }
  fputs("{\"name\":", stdout);
  json_put_string(stdout, d.name);
  fputs(",\"result\":", stdout);
  json_put_string(stdout, kind);
  fputs(",\"arguments\":", stdout);
  json_put_string(stdout, d.arguments);
  fputs(",\"meaning\":", stdout);
  json_put_string(stdout, d.meaning);
  fputs("}\n", stdout);
}

int32_t row_named(const char *name) {
  for (int32_t row = 0; row < DT_CHECKER_COUNT; ++row)
    if (strcmp(name, dt_vocabulary[row].name) == 0) return row;
  return -1;
}

}  // namespace

int list_main(const tool_options &options) {
  bool unknown = false;
  if (options.operand_count == 0 && !options.quiet) {
    for (int32_t row = 0; row < DT_CHECKER_COUNT; ++row) print_row(row, options.format);
  }
  for (int i = 0; i < options.operand_count; ++i) {
    const char *name = options.operands[i];
    const int32_t row = row_named(name);
    if (row >= 0) {
      if (!options.quiet) print_row(row, options.format);
      continue;
    }
    unknown = true;
    fputs("dtcheck: no datatype named '", stderr);
    put_shown(stderr, name);
    if (const char *nearest = nearest_datatype_name(name)) {
      fprintf(stderr, "'; did you mean '%s'?\n", nearest);
    } else {
      fputs("' (dtcheck --list names them all)\n", stderr);
    }
  }
  // Buffered output may fail only when flushed, so this comes after the last row and overrides the
  // status for names.
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fputs("dtcheck: output error\n", stderr);
    return 2;
  }
  return unknown ? 2 : 0;
}
