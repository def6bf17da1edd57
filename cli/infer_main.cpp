// The infer mode's run: every --confdir a tree, the operands packages.
#include "cli/infer_main.h"

#include <stdio.h>
#include <stdlib.h>

#include <dtcheck-schema.h>

#include "bytes/name_bytes.h"
#include "text/shown.h"
#include "infer/infer.h"

namespace {

constexpr int EXIT_USAGE = 2;

// Package names as the store has them.
bool is_package_name(const char *name) {
  // The loop below would accept an empty name, having no byte to refuse.
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (!is_name_byte(*name, DASHED_NAME_BYTE)) return false;
  return true;
}

void tell_fault(void *, const dts_message *m) {
  fputs("dtcheck: --infer: the schema written does not load: ", stderr);
  if (m->line > 0) fprintf(stderr, "line %d: ", m->line);
  put_shown(stderr, m->text != nullptr ? m->text : "?");
  fputc('\n', stderr);
}

// Whether the schema written loads as --schema would load it; said on
// standard error when it does not: a tree of sections only, of empty
// values or none at all gives no rule, and --schema refuses a schema
// without one.
bool schema_loads(const char *text, size_t length) {
  dts_schema *loaded = nullptr;
  const int status = dts_load_buffer("--infer", text, length, &loaded, nullptr, nullptr);
  dts_free(loaded);
  if (status == DTS_OK) return true;
  if (status == DTS_ERR_EMPTY) {
    fputs("dtcheck: --infer: the trees give no rule, and --schema refuses a schema without one "
          "(what was seen is written as comments)\n",
          stderr);
  } else if (status == DTS_ERR_MEMORY) {
    fputs("dtcheck: out of memory\n", stderr);
  } else {
    dts_load_buffer("--infer", text, length, &loaded, tell_fault, nullptr);
    dts_free(loaded);
  }
  return false;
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
  // The schema is held until it is known to load, then written whatever it
  // holds: its comments are the evidence.
  char *text = nullptr;
  size_t length = 0;
  FILE *schema = open_memstream(&text, &length);
  if (schema == nullptr) {
    fputs("dtcheck: out of memory\n", stderr);
    return EXIT_USAGE;
  }
  request.out = schema;
  int status = infer_schema(request);
  const bool written = fclose(schema) == 0 && text != nullptr;
  if (written) fwrite(text, 1, length, stdout);
  if (!written || (status != INFER_FAILED && !schema_loads(text, length))) status = EXIT_USAGE;
  free(text);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fputs("dtcheck: output error\n", stderr);
    status = EXIT_USAGE;
  }
  return status;
}
