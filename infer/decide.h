// What --infer writes for one option: the expression and the evidence.
#pragma once

#include "infer/model.h"

enum decision_kind {
  DECIDED_NOTHING,    // a value no expression takes: no rule
  DECIDED_TYPE,       // a datatype of the type order
  DECIDED_WORDS,      // an enumeration of the kept words
  DECIDED_REFERENCE,  // uci() of a target
};

struct facet_decision {
  decision_kind kind;
  int32_t row;     // the tightest row, or -1
  int32_t target;  // DECIDED_REFERENCE
};

struct option_decision {
  facet_decision chosen;
  const facet *from;  // whole or pieces
  bool as_list;       // written as list(...)
  bool required;
};

option_decision decide_option(const inference &in, const option_key &o, int64_t min_sections);

// A growable text; `failed` once memory ran out.
struct text_buffer {
  char *data;
  size_t used, room;
  bool failed;
};
void text_append(text_buffer *b, std::string_view text);
// Room for `bytes` in all, whatever is used.
void text_reserve(text_buffer *b, size_t bytes);
void text_append_number(text_buffer *b, int64_t n);

// The expression of a decision (not DECIDED_NOTHING).
void write_expression(text_buffer *b, const inference &in, const option_decision &d);

// The evidence: values, sections, trees, distinct values and a few of them.
void write_evidence(text_buffer *b, const inference &in, const option_key &o, const option_decision &d);
