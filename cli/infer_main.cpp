// The infer mode's run: every --confdir a tree, the operands packages.
#include "cli/infer_main.h"

#include <stdio.h>
#include <stdlib.h>

#include "bytes/name_bytes.h"
#include "text/shown.h"
#include "infer/infer.h"

namespace {

constexpr int EXIT_USAGE = 2;

// Package names as the store has them.
bool is_package_name(const char *name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (!is_name_byte(*name, DASHED_NAME_BYTE)) return false;
  return true;
}

}  // namespace

int infer_main(const tool_options &options) {
  if (options.min_sections < 1) {
    fputs("dtcheck: --min-sections needs a count of 1 or more\n", stderr);
    return EXIT_USAGE;
  }
  for (int i = 0; i < options.operand_count; ++i) {
    if (is_package_name(options.operands[i])) continue;
    fputs("dtcheck: not a package name: '", stderr);
    put_shown(stderr, options.operands[i]);
    fputs("'\n", stderr);
    return EXIT_USAGE;
  }
  // No --confdir: the store's own directory, one tree.
  const char *store = getenv("UCI_CONFDIR");
  const char *fallback = store != nullptr && *store != '\0' ? store : "/etc/config";
  const bool given = options.confdir_count > 0;
  infer_request request{given ? options.confdirs : &fallback, given ? options.confdir_count : 1,
                        options.operands, options.operand_count, options.min_sections, stdout, stderr};
  // The outliers as JSON objects, one a line, on standard error.
  request.json = options.format == output_format::json;
  int status = infer_schema(request);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fputs("dtcheck: output error\n", stderr);
    status = EXIT_USAGE;
  }
  return status;
}
