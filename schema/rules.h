// A schema as read: rules that name options (or sections) of the store's
// packages and the datatype expression each value must satisfy, grouped by
// package and section, each distinct expression compiled once.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string_view>

#include <dtcheck-schema.h>

#include "engine/context.h"
#include "schema/key_table.h"

// The compiled nodes of one distinct expression.
struct schema_program {
  const char *expression;  // zero-terminated, in the schema's text
  int32_t index;           // in schema::programs
  int32_t used;            // nodes[0..used] as dt_prepare left them
  dt_node *nodes;
  // Where each node stands in the expression, for the words of a reason.
  const char *start[DT_MAX_NODES];
  const char *finish[DT_MAX_NODES];
};

struct schema_rule {
  const char *path;  // "package.section.option" ("package.section" for a section rule), zero-terminated
  std::string_view package;
  std::string_view section;  // a name, or "@" and the type
  std::string_view option;   // empty for a section rule
  // The same three zero-terminated, in schema::names.
  const char *package_name;
  const char *section_name;
  const char *option_name;  // null for a section rule
  bool by_type;
  bool required;
  bool of_section;  // a section rule: the section must be there
  bool warning;     // its violations are warnings
  bool when_absent;  // the condition is that when_option is not there
  int line;
  int32_t file;            // index in schema::files
  int32_t group;           // index in schema::groups, or -1 for a duplicate
  int32_t program;         // index in schema::programs; -1 for a section rule, or a conditional one without
  const char *message;     // its own message, zero-terminated, or null
  const char *condition;   // the text after "when", zero-terminated, or null for none
  const char *when_option; // the sibling the condition is about, zero-terminated (in schema::names)
  int32_t when_program;    // what a value of it satisfies, or -1: being there
  int32_t duplicate_of;    // a rule of the same text before it, or -1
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
  int32_t required;    // its required option rules without a condition
  int32_t conditional; // its rules with a condition
  int32_t section_rule;  // the rule that asks for the section, or -1
  bool by_type;
};

struct schema_package {
  char *name;  // zero-terminated copy
  int32_t first_group;  // chained by schema_group::next
  int32_t last_group;
};

struct dts_schema {
  char *text;   // the files one after another, cut into the rules' texts in place
  char **files; // their names, as given or found in a directory
  int32_t file_count;
  char *names;  // the paths again, at the same offsets, cut at their dots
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

using schema = dts_schema;

// Reads `length` bytes at `text` (copied) into *out, each bad line told to
// on_message with `name` as its source. DTS_OK, or the failure with *out
// released.
int schema_read_text(const char *name, const char *text, size_t length, schema *out,
                     dts_message_fn on_message, void *data);

// The schema file `path`, read whole, then as schema_read_text.
int schema_read_file(const char *path, schema *out, dts_message_fn on_message, void *data);

// The files and directories of `paths`, read as one schema (a directory
// being its "*.schema" files by name, hidden ones left out).
int schema_read_paths(const char *const *paths, size_t count, schema *out, dts_message_fn on_message,
                      void *data);

void schema_release(schema *s);
