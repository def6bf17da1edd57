// Checking the store's packages against a schema.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string_view>

#include "cli/schema.h"

struct uci_context;

enum violation_kind {
  VIOLATION_VALUE,               // a value the rule's expression does not take
  VIOLATION_MISSING_OPTION,      // a required option that is not there
  VIOLATION_MISSING_PACKAGE,     // no file for a package the schema names
  VIOLATION_UNREADABLE_PACKAGE,  // a file that cannot be read whole
  VIOLATION_MALFORMED_PACKAGE,   // a file that does not parse
  VIOLATION_UNKNOWN_OPTION,      // strict: an option no rule names
  VIOLATION_UNKNOWN_SECTION,     // strict: a section no rule names
};

// Where and what. Texts absent from a violation have a null data().
struct violation {
  violation_kind kind;
  std::string_view package;
  std::string_view section;  // its name; absent for an anonymous section
  std::string_view type;     // absent for a section that is not there
  int32_t index;             // among the package's sections of its type, or -1
  std::string_view option;
  int32_t item;              // a list item's index, or -1
  int32_t line;              // in the package's file, or 0
  std::string_view value;
  const schema_rule *rule;            // the rule that failed, or null
  const schema_program *program;      // its expression, or null
  const char *reason;                 // why a package is not there, or null
};

using violation_sink = void (*)(void *data, const violation &found);

struct check_request {
  const schema *rules;
  uci_context *store;  // every package is read through it, once
  const int32_t *packages;  // indices in rules->packages to check, in order
  int32_t package_count;
  bool strict;
  violation_sink sink;
  void *sink_data;
};

// Reports every violation to the sink, in file order within each package;
// the number of them, or -1 when no memory was left.
int64_t schema_check(const check_request &request);
