// The schema mode's run: read the schema, then check
// each package it names (or those listed) in one store context.
#include "cli/schema_main.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli/schema.h"
#include "cli/schema_check.h"
#include "cli/schema_explain.h"
#include "cli/schema_report.h"
#include "cli/shown.h"
#include "platform/uci/uci.h"

namespace {

constexpr int EXIT_CLEAN = 0;
constexpr int EXIT_VIOLATED = 1;
constexpr int EXIT_USAGE = 2;

// Under -q only the exit status tells: violations are counted, not written.
void count_violation(void *, const violation &) {}

// The directory the store reads, as it settles it, for the files' paths.
const char *store_directory() {
  const char *dir = getenv("UCI_CONFDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/etc/config";
}

// The packages to check: those listed, else every one the schema names.
int32_t *packages_to_check(const schema &rules, char **listed_names, int32_t listed, int32_t *count) {
  const int32_t total = listed > 0 ? listed : rules.package_count;
  int32_t *packages = static_cast<int32_t *>(malloc((static_cast<size_t>(total) + 1) * sizeof(int32_t)));
  if (packages == nullptr) {
    fputs("dtcheck: out of memory\n", stderr);
    return nullptr;
  }
  // A package listed twice is checked once.
  bool *taken = static_cast<bool *>(calloc(static_cast<size_t>(rules.package_count) + 1, sizeof(bool)));
  if (taken == nullptr) {
    fputs("dtcheck: out of memory\n", stderr);
    free(packages);
    return nullptr;
  }
  *count = 0;
  for (int32_t i = 0; i < total; ++i) {
    const int32_t package = listed == 0 ? i : key_find(&rules.by_package, listed_names[i]);
    if (package < 0) {
      fputs("dtcheck: no rule of the schema names the package '", stderr);
      put_shown(stderr, listed_names[i]);
      fputs("'\n", stderr);
      free(taken);
      free(packages);
      return nullptr;
    }
    if (taken[package]) continue;
    taken[package] = true;
    packages[(*count)++] = package;
  }
  free(taken);
  return packages;
}

}  // namespace

int schema_main(const tool_options &options) {
  schema rules;
  if (!schema_read(options.schema_file, &rules, stderr)) return EXIT_USAGE;
  int32_t count = 0;
  int32_t *packages = packages_to_check(rules, options.operands, options.operand_count, &count);
  uci_context *store = packages == nullptr ? nullptr : uci_alloc_context();
  int status = EXIT_USAGE;
  if (store != nullptr) {
    report_style style{stdout, options.format == output_format::json, store_directory()};
    violation_tracer tracer;
    const bool traced = options.explain && tracer_open(&tracer, store, rules.program_count);
    if (traced) style.tracer = &tracer;
    const check_request request{&rules, store, packages, count, options.strict,
                                options.quiet ? count_violation : report_violation, &style};
    const int64_t found = options.explain && !traced ? -1 : schema_check(request);
    tracer_close(&tracer);
    if (found < 0)
      fputs("dtcheck: out of memory\n", stderr);
    else
      status = found > 0 ? EXIT_VIOLATED : EXIT_CLEAN;
  } else if (packages != nullptr) {
    fputs("dtcheck: no store context\n", stderr);
  }
  uci_free_context(store);
  free(packages);
  schema_release(&rules);
  if (fflush(stdout) != 0) {
    fputs("dtcheck: output error\n", stderr);
    return EXIT_USAGE;
  }
  return status;
}
