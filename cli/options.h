// The tool's command line: one table of options (options.cpp) read into one
// record, the same way in every mode.
#pragma once

#include <stdint.h>
#include <stdio.h>

// What the run does; check is the default, the others are chosen by an option.
enum class tool_mode : uint8_t { check, list, schema, infer, help, version };

// How results are written. sarif and github are of --schema only.
enum class output_format : uint8_t { text, json, sarif, github };

// The format named `name` ("text", "json", "sarif", "github"); false for
// none.
bool format_named(const char *name, output_format *format);

struct tool_options {
  tool_mode mode = tool_mode::check;
  output_format format = output_format::text;
  const char *unknown_format = nullptr;  // a --format value that names none
  bool explain = false;
  bool quiet = false;
  bool strict = false;
  const char *schema_file = nullptr;  // the last --schema given
  // Every --schema in order (allocated; null with none or no memory for it).
  const char **schema_files = nullptr;
  int schema_count = 0;
  int schema_room = 0;
  bool schemas_lost = false;
  const char *fail_on = nullptr;  // --fail-on as written: "error" or "warning"
  bool follow_links = false;  // --follow-links: links out of a checked directory are read
  bool strict_expression = false;  // an expression's faults make the exit status 2
  const char *confdir = nullptr;  // the last --confdir given
  // Every --confdir in order, for the schema and infer modes (an array of argv's
  // texts, allocated; null with no --confdir or no memory for it).
  const char **confdirs = nullptr;
  int confdir_count = 0;
  int confdir_room = 0;
  bool confdirs_lost = false;         // no memory was left for one of them
  const char *confdir_from = nullptr;  // a file of directories, one a line
  const char *jobs = nullptr;          // --jobs as written
  int64_t min_sections = 3;            // --min-sections; -1 when not a count
  // The arguments that are no options, in their order (argv's own slots,
  // reused): EXPRESSION and VALUEs, PACKAGEs, or NAMEs.
  char **operands = nullptr;
  int operand_count = 0;
};

// Reads argv into `options`. Options may come before, between and after
// operands, up to "--"; "-" and an argument that begins with "-" and a digit
// or "." (a negative number) are operands. Reorders argv's slots after
// argv[0]. False, with the fault on stderr, on a usage error.
bool read_options(int argc, char **argv, tool_options *options);

// The usage text, every option of the table with its help.
void print_usage(FILE *to);
