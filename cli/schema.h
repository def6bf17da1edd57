// A schema: rules that name options of the store's packages and the
// datatype expression each value must satisfy. One rule per line:
//   PACKAGE.SECTION.OPTION  [required]  EXPRESSION
// SECTION is a section's name or "@" and a section type; the expression
// is the rest of the line. Blank lines and lines starting with "#" are
// skipped.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string_view>

#include "engine/context.h"
#include "cli/key_table.h"

// The compiled nodes of one distinct expression.
struct schema_program {
  const char *expression;  // zero-terminated, in the schema's text
  int32_t index;           // in schema::programs
  int32_t used;            // nodes[0..used] as dt_prepare left them
  dt_node *nodes;
};

struct schema_rule {
  const char *path;  // "package.section.option", zero-terminated
  std::string_view package;
  std::string_view section;  // a name, or "@" and the type
  std::string_view option;
  bool by_type;
  bool required;
  int line;
  int32_t program;         // index in schema::programs
  int32_t next_same_path;  // the next rule of the same path, or -1
  int32_t last_same_path;  // the first rule of a path: the last one of it
  int32_t next_in_group;   // the next rule of the same package and section, or -1
};

// The rules of one package and section (or type).
struct schema_group {
  int32_t package;     // index in schema::packages
  int32_t first_rule;  // chained by next_in_group
  int32_t last_rule;
  int32_t next;        // the package's next group, or -1
};

struct schema_package {
  char *name;  // zero-terminated copy
  int32_t first_group;  // chained by schema_group::next
  int32_t last_group;
};

struct schema {
  char *text;  // the file, cut into the rules' texts in place
  schema_rule *rules;
  int32_t rule_count;
  schema_program *programs;
  int32_t program_count;
  schema_group *groups;
  int32_t group_count;
  schema_package *packages;
  int32_t package_count;
  key_table by_path;        // "package.section.option" -> first rule
  key_table by_group;       // "package.section" -> group
  key_table by_package;     // package name -> package
  key_table by_expression;  // expression -> program
};

// The largest schema file read.
constexpr size_t schema_file_limit = 16u << 20;

// Reads the schema file `path` and compiles every expression once. Each bad
// line is reported to `errors` as "PATH:LINE: what is wrong". True when the
// file was read and every rule is good; false leaves *out released.
bool schema_read(const char *path, schema *out, FILE *errors);

// Reads a schema from `length` bytes at `text` (copied), reporting as
// `name`.
bool schema_read_text(const char *name, const char *text, size_t length, schema *out, FILE *errors);

void schema_release(schema *s);
