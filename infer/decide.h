// What --infer writes for one option: the expression and the evidence.
#pragma once

#include "infer/model.h"

enum decision_kind {
  DECIDED_NOTHING,    // a value no expression takes: no rule
  DECIDED_TYPE,       // a datatype of the type order
  DECIDED_MIXED,      // a number type and a few recurring words: or(uinteger, 'auto')
  DECIDED_WORDS,      // an enumeration of recurring words
  DECIDED_SHAPE,      // a regex of the shape the values share
  DECIDED_LENGTH,     // string(min, max), or string(min) when max is 0
  DECIDED_REFERENCE,  // uci() of a target
};

constexpr int32_t decision_words_most = 32;
constexpr size_t decision_pattern_most = 96;

struct facet_decision {
  decision_kind kind;
  int32_t row;     // DECIDED_TYPE, DECIDED_MIXED
  int32_t target;  // DECIDED_REFERENCE
  // DECIDED_WORDS, DECIDED_MIXED: indexes into inference::texts, in byte order
  int32_t words[decision_words_most];
  int32_t word_count;
  char pattern[decision_pattern_most];  // DECIDED_SHAPE, zero-terminated
  int64_t least, most;                  // DECIDED_LENGTH
  int64_t outliers;      // values the rule rejects, by the evidence
  const char *decided;   // the threshold or evidence that decided, for the comment
};

struct option_decision {
  facet_decision chosen;
  const facet *from;  // whole or pieces
  bool as_list;       // written as list(...)
  bool required;
  int64_t missing;  // sections of its type without it, when required
};

option_decision decide_option(const inference &in, const option_key &o, int64_t min_sections);

// Works out each option's own vocabulary once, for the enumerations that
// take another option's (after find_references); false when out of memory.
bool prepare_vocabularies(inference *in);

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

// What the check of the trees against the rule found: the values it
// rejected and the trees they are in.
struct rule_outliers {
  int64_t values;
  int32_t trees;
  int64_t missing;  // sections without the required option
};

// The evidence: values, sections, trees, distinct values and a few of
// them, the outliers, what decided.
void write_evidence(text_buffer *b, const inference &in, const option_key &o, const option_decision &d,
                    const rule_outliers &found);
