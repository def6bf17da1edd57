// dtcheck: checks values against a datatype expression from the shell.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli/bulk.h"
#include "cli/diagnostics.h"
#include "cli/expression_defects.h"
#include "cli/list.h"
#include "cli/options.h"
#include "engine/context.h"
#include <dtcheck.h>
#include "engine/entry.h"
#include "cli/report.h"
#include "cli/infer_main.h"
#include "cli/schema_main.h"
#include "cli/store_directory.h"

namespace {

constexpr int EXIT_MATCHED = 0;
constexpr int EXIT_SOME_NONE = 1;
constexpr int EXIT_USAGE = 2;

// Standard output written and flushed; a write that failed (a full disk,
// a closed pipe) is a usage-level fault.
int finish_output(int status) {
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fputs("dtcheck: output error\n", stderr);
    return EXIT_USAGE;
  }
  return status;
}

int run(tool_options &options) {
  switch (options.mode) {
    case tool_mode::help:
      print_usage(stdout);
      return finish_output(EXIT_MATCHED);
    case tool_mode::version:
      printf("dtcheck %s\n", DTCHECK_VERSION);
      return finish_output(EXIT_MATCHED);
    case tool_mode::list:
      return list_main(options);
    case tool_mode::infer:
      // A tree that is not there is a usage error, before any is read.
      return store_directories_usable(options) ? infer_main(options) : EXIT_USAGE;
    case tool_mode::schema:
    case tool_mode::check:
      break;
  }
  // --schema tells each directory that is not there and checks the others.
  if (options.mode == tool_mode::check && !store_directories_usable(options)) return EXIT_USAGE;
  if (options.confdir != nullptr) setenv("UCI_CONFDIR", options.confdir, 1);
  if (options.mode == tool_mode::schema) return schema_main(options);
  if (options.operand_count == 0) {
    fputs("Usage: dtcheck [options] EXPRESSION [VALUE...]\ndtcheck: try 'dtcheck --help'\n", stderr);
    return EXIT_USAGE;
  }
  report_mode mode;
  mode.explain = options.explain;
  mode.json = options.format == output_format::json;
  mode.quiet = options.quiet;
  char **operands = options.operands;
  const int operand_count = options.operand_count;
  int at = 0;
  const char *code = operands[at++];
  // Compiled once: a malformed expression is reported before any value.
  static explained_program explained;
  dt_program &program = explained.program;
  // Under --json the syntax fault is an object on standard output instead
  // of the engine's bare line, so that every line there is JSON; under -q
  // standard output stays empty, the fault told on standard error alone.
  explained.notes.quiet = mode.json || mode.quiet;
  if (!dt_prepare(&program, code, &explained.notes)) {
    if (mode.json && !mode.quiet) json_syntax_fault(stdout, code, explained.notes);
    fflush(stdout);
    tell_syntax_fault(stderr, code, explained.notes);
    return finish_output(EXIT_USAGE);
  }
  // Faults the engine takes without a word: told, the answers unchanged.
  const bool faulty = tell_expression_defects(stderr, code, explained) > 0;
  const bool reporting = mode.explain || mode.json;

  bool any_none = false;
  bool read_error = false;
  bool too_long = false;
  if (at >= operand_count) {
    const bulk_totals totals = reporting ? report_lines(&explained, stdin, mode)
                                         : check_lines(&program, stdin, stdout, mode.quiet);
    any_none = totals.any_none;
    read_error = totals.read_error;
    too_long = tell_too_long_line(stderr, totals);
  }
  for (; at < operand_count; ++at) {
    if (strcmp(operands[at], "-") == 0) {
      fflush(stdout);
      const bulk_totals totals = reporting ? report_lines(&explained, stdin, mode)
                                           : check_lines(&program, stdin, stdout, mode.quiet);
      any_none = any_none || totals.any_none;
      read_error = read_error || totals.read_error;
      too_long = tell_too_long_line(stderr, totals) || too_long;
      continue;
    }
    const dt_result result =
        reporting ? report_value(&explained, operands[at], mode) : dt_run(&program, operands[at]);
    if (result == DTR_NONE) any_none = true;
    if (!mode.quiet && !reporting) puts(result_name(result));
  }
  // A write that failed may have left nothing to flush (musl drops it), so
  // the stream's error flag is asked too.
  if (fflush(stdout) != 0 || ferror(stdout) || read_error) {
    fputs("dtcheck: input or output error\n", stderr);
    return EXIT_USAGE;
  }
  if (too_long) return EXIT_USAGE;
  if (faulty && options.strict_expression) return EXIT_USAGE;
  return any_none ? EXIT_SOME_NONE : EXIT_MATCHED;
}

}  // namespace

int main(int argc, char **argv) {
  tool_options options;
  const int status = read_options(argc, argv, &options) ? run(options) : EXIT_USAGE;
  // The --confdir list that read_options allocated, on every path out.
  free(options.confdirs);
  free(options.schema_files);
  return status;
}
