// The schema of an inference, in sorted order: per package its named
// sections, then per section type its own rule and its options' rules,
// each after a comment of its evidence.
#pragma once

#include "infer/infer.h"
#include "infer/model.h"

#include "infer/decide.h"

// Where each option's rule landed: line_option[line] is the option whose
// rule is on that line of the schema (from 1), or -1.
struct schema_lines {
  int32_t *line_option;
  int32_t count, room;
};

// An option's rule, decided and formatted once for every write and report.
struct option_rule {
  bool decided;
  option_decision decision;
  text_buffer expression;  // empty for DECIDED_NOTHING
  signed char reads_back;  // whether `line` reads back as the rule; -1 before it is formatted
  text_buffer line;
  bool checked;  // a rule the check of the trees applies: written as a rule, not a comment (prepare_rules)
};

struct rule_book {
  option_rule *rules;  // by option
  int32_t count;
};

bool rule_book_start(rule_book *book, int32_t options);
void rule_book_release(rule_book *book);

// Decides option `option`'s rule into `rule` (its expression.failed when
// out of memory).
void decide_rule(const inference &in, const infer_request &request, int32_t option, option_rule *rule);

// Decides and formats the rule of every option of a package asked for;
// false when out of memory.
bool prepare_rules(const inference &in, const infer_request &request, rule_book *book);

// Writes to `out`; `found` (by option, or null) gives the outliers the
// check of the trees found, for the comments; `lines` (or null) is filled;
// `book` (or null) keeps each option's rule for the next write.
// The same lines come out either way: only comments differ. False when out
// of memory.
bool write_schema(const inference &in, const infer_request &request, FILE *out, const rule_outliers *found,
                  schema_lines *lines, rule_book *book);
