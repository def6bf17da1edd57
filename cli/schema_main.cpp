// Options of the schema mode, and the run: read the schema, then check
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

struct schema_options {
  const char *schema_file = nullptr;
  bool strict = false;
  bool json = false;
  bool explain = false;
  int first_package = 0;  // argv index of the first PACKAGE
};

// "--name VALUE" or "--name=VALUE"; null when `arg` is another option.
const char *option_value(const char *name, int argc, char **argv, int *at) {
  const size_t length = strlen(name);
  const char *arg = argv[*at];
  if (strncmp(arg, name, length) != 0) return nullptr;
  if (arg[length] == '=') return arg + length + 1;
  if (arg[length] != '\0') return nullptr;
  return *at + 1 < argc ? argv[++*at] : "";
}

bool parse_options(int argc, char **argv, schema_options *options) {
  int at = 1;
  for (; at < argc; ++at) {
    const char *arg = argv[at];
    if (strcmp(arg, "--") == 0) {
      ++at;
      break;
    }
    if (arg[0] != '-' || arg[1] == '\0') break;
    if (const char *file = option_value("--schema", argc, argv, &at)) {
      if (*file == '\0') return fputs("dtcheck: --schema needs a file\n", stderr), false;
      options->schema_file = file;
    } else if (const char *dir = option_value("--confdir", argc, argv, &at)) {
      if (*dir == '\0') return fputs("dtcheck: --confdir needs a directory\n", stderr), false;
      setenv("UCI_CONFDIR", dir, 1);
    } else if (strcmp(arg, "--strict") == 0) {
      options->strict = true;
    } else if (strcmp(arg, "--json") == 0) {
      options->json = true;
    } else if (strcmp(arg, "--explain") == 0) {
      options->explain = true;
    } else {
      fputs("dtcheck: unknown option with --schema: '", stderr);
      put_shown(stderr, arg);
      fputs("'\n", stderr);
      return false;
    }
  }
  options->first_package = at;
  return true;
}

// The directory the store reads, as it settles it, for the files' paths.
const char *store_directory() {
  const char *dir = getenv("UCI_CONFDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/etc/config";
}

// The packages to check: those listed, else every one the schema names.
int32_t *packages_to_check(const schema &rules, int argc, char **argv, int first, int32_t *count) {
  const int32_t listed = static_cast<int32_t>(argc - first);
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
    const int32_t package = listed == 0 ? i : key_find(&rules.by_package, argv[first + i]);
    if (package < 0) {
      fputs("dtcheck: no rule of the schema names the package '", stderr);
      put_shown(stderr, argv[first + i]);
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

bool wants_schema(int argc, char **argv) {
  // Among the options only: a value after the expression may be "--schema".
  for (int at = 1; at < argc; ++at) {
    const char *arg = argv[at];
    if (strcmp(arg, "--") == 0 || arg[0] != '-' || arg[1] == '\0') return false;
    if (strcmp(arg, "--schema") == 0 || strncmp(arg, "--schema=", 9) == 0) return true;
    if (strcmp(arg, "--confdir") == 0) ++at;  // its directory may look like anything
  }
  return false;
}

int schema_main(int argc, char **argv) {
  schema_options options;
  if (!parse_options(argc, argv, &options)) return EXIT_USAGE;
  if (options.schema_file == nullptr) {
    fputs("dtcheck: --schema needs a file\n", stderr);
    return EXIT_USAGE;
  }
  schema rules;
  if (!schema_read(options.schema_file, &rules, stderr)) return EXIT_USAGE;
  int32_t count = 0;
  int32_t *packages = packages_to_check(rules, argc, argv, options.first_package, &count);
  uci_context *store = packages == nullptr ? nullptr : uci_alloc_context();
  int status = EXIT_USAGE;
  if (store != nullptr) {
    report_style style{stdout, options.json, store_directory()};
    if (options.explain) {
      style.explain = true;
      style.store = store;
      style.explained = static_cast<explained_program **>(
          calloc(static_cast<size_t>(rules.program_count) + 1, sizeof(explained_program *)));
    }
    const check_request request{&rules, store, packages, count, options.strict, report_violation, &style};
    const int64_t found = options.explain && style.explained == nullptr ? -1 : schema_check(request);
    release_explained(&style, rules.program_count);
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
