// dtcheck: checks values against a datatype expression from the shell.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli/bulk.h"
#include "engine/context.h"
#include <dtcheck.h>
#include "engine/entry.h"
#include "cli/report.h"
#include "cli/schema_main.h"
#include "cli/shown.h"
#include "engine/vocabulary.h"

namespace {

constexpr int EXIT_MATCHED = 0;
constexpr int EXIT_SOME_NONE = 1;
constexpr int EXIT_USAGE = 2;

void print_usage(FILE *to) {
  fputs(
      "Usage: dtcheck [options] EXPRESSION [VALUE...]\n"
      "       dtcheck --schema FILE [--confdir DIR] [--strict] [--json] [--explain]\n"
      "               [PACKAGE...]\n"
      "Checks each VALUE against the datatype EXPRESSION and prints one line per\n"
      "value: bool, number, string or none. With no VALUE, or with -, values are\n"
      "read from standard input, one per line.\n"
      "\n"
      "Options:\n"
      "  -q, --quiet        print no result lines; only the exit status tells\n"
      "      --explain      after each result line, how the expression came to it:\n"
      "                     one indented line per node evaluated; with --schema,\n"
      "                     under each value a rule rejects\n"
      "      --json         one JSON object per value instead of the result line;\n"
      "                     with --explain it holds the evaluation as a tree;\n"
      "                     with --schema, one per violation\n"
      "      --confdir DIR  read the configuration store from DIR (default\n"
      "                     $UCI_CONFDIR, else /etc/config)\n"
      "      --list [NAME]  describe every datatype name, or NAME: its result\n"
      "                     kind, its arguments and what it accepts\n"
      "      --schema FILE  check every option of the store's packages against\n"
      "                     the rules of FILE and report each violation\n"
      "      --strict       with --schema: also options and section types that\n"
      "                     no rule names\n"
      "  -h, --help         show this help\n"
      "      --version      show the version\n"
      "      --             end of options\n"
      "\n"
      "Exit status: 0 when every value matched with a code other than none,\n"
      "1 when any got none, 2 on a usage error or a malformed expression.\n"
      "With --schema: 0 when nothing is violated, 1 when anything is, 2 on a\n"
      "usage error or a schema that cannot be read or has a bad rule.\n",
      to);
}

void print_description(int32_t row) {
  const dt_description &d = dt_vocabulary[row];
  printf("%-12s %-7s %-32s %s\n", d.name, result_name(dt_checkers[row].result), d.arguments,
         d.meaning);
}

// Every row, or the one named `name` (null: all).
int print_vocabulary(const char *name) {
  for (int32_t row = 0; row < DT_CHECKER_COUNT; ++row) {
    if (name == nullptr || strcmp(name, dt_vocabulary[row].name) == 0) {
      print_description(row);
      if (name != nullptr) return EXIT_MATCHED;
    }
  }
  if (name == nullptr) return EXIT_MATCHED;
  fputs("dtcheck: no datatype named '", stderr);
  put_shown(stderr, name);
  fputs("' (dtcheck --list names them all)\n", stderr);
  return EXIT_USAGE;
}

}  // namespace

int main(int argc, char **argv) {
  if (wants_schema(argc, argv)) return schema_main(argc, argv);
  report_mode mode;
  int at = 1;
  for (; at < argc; ++at) {
    const char *arg = argv[at];
    if (strcmp(arg, "--") == 0) {
      ++at;
      break;
    }
    if (arg[0] != '-' || arg[1] == '\0') break;
    if (strcmp(arg, "-q") == 0 || strcmp(arg, "--quiet") == 0) {
      mode.quiet = true;
    } else if (strcmp(arg, "--explain") == 0) {
      mode.explain = true;
    } else if (strcmp(arg, "--json") == 0) {
      mode.json = true;
    } else if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
      print_usage(stdout);
      return EXIT_MATCHED;
    } else if (strcmp(arg, "--version") == 0) {
      printf("dtcheck %s\n", DTCHECK_VERSION);
      return EXIT_MATCHED;
    } else if (strcmp(arg, "--list") == 0) {
      return print_vocabulary(at + 1 < argc ? argv[at + 1] : nullptr);
    } else if (strcmp(arg, "--confdir") == 0 || strncmp(arg, "--confdir=", 10) == 0) {
      const char *dir = arg[9] == '=' ? arg + 10 : (at + 1 < argc ? argv[++at] : nullptr);
      if (dir == nullptr || *dir == '\0') {
        fputs("dtcheck: --confdir needs a directory\n", stderr);
        return EXIT_USAGE;
      }
      setenv("UCI_CONFDIR", dir, 1);
    } else {
      fputs("dtcheck: unknown option '", stderr);
      put_shown(stderr, arg);
      fputs("'\n", stderr);
      print_usage(stderr);
      return EXIT_USAGE;
    }
  }
  if (at >= argc) {
    print_usage(stderr);
    return EXIT_USAGE;
  }

  const char *code = argv[at++];
  // Compiled once: a malformed expression is reported before any value.
  static explained_program explained;
  dt_program &program = explained.program;
  if (!dt_prepare(&program, code, &explained.notes)) {
    fflush(stdout);
    if (mode.explain) show_stop(stderr, code, explained.notes.stopped);
    return EXIT_USAGE;
  }
  const bool reporting = mode.explain || mode.json;

  bool any_none = false;
  bool read_error = false;
  if (at >= argc) {
    const bulk_totals totals = reporting ? report_lines(&explained, stdin, mode)
                                         : check_lines(&program, stdin, stdout, mode.quiet);
    any_none = totals.any_none;
    read_error = totals.read_error;
  }
  for (; at < argc; ++at) {
    if (strcmp(argv[at], "-") == 0) {
      fflush(stdout);
      const bulk_totals totals = reporting ? report_lines(&explained, stdin, mode)
                                           : check_lines(&program, stdin, stdout, mode.quiet);
      any_none = any_none || totals.any_none;
      read_error = read_error || totals.read_error;
      continue;
    }
    const dt_result result =
        reporting ? report_value(&explained, argv[at], mode) : dt_run(&program, argv[at]);
    if (result == DTR_NONE) any_none = true;
    if (!mode.quiet && !reporting) puts(result_name(result));
  }
  if (fflush(stdout) != 0 || read_error) {
    fputs("dtcheck: input or output error\n", stderr);
    return EXIT_USAGE;
  }
  return any_none ? EXIT_SOME_NONE : EXIT_MATCHED;
}
