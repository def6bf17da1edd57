// The values that sections of one type hold in one option, indexed once a
// context asks for them again, so that checking many values against a
// large package costs one walk of it, not one walk per value.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct store_package;

// A type and option asked about (option null: the sections' names); the
// names are copies in the package's arena.
struct typed_key {
  const char *type;
  const char *option;
  uint32_t asks;
  bool indexed;    // its values are in the value table
  bool unindexed;  // the table could not take them: always walked
};

// Texts shorter than this are kept in their slot, so that a question is
// answered from the slot alone: in a large package the text itself would
// be another cache miss.
constexpr size_t typed_inline_text = 16;

struct typed_value {
  const typed_key *key;  // null marks a free slot
  uint32_t hash;         // of the key and the text
  uint32_t length;       // of the text
  union {
    char text[typed_inline_text];  // length < typed_inline_text: the text, zero-padded
    const char *long_text;         // otherwise: the option's text or one item of its list
  };
};

// Both tables are open addressing with linear probing, at most three
// quarters full.
struct store_pool;

struct typed_index {
  store_pool *pool;  // the package's, where both tables come from
  typed_key **keys;
  size_t key_mask;  // slot count - 1, or 0 before the first key
  size_t key_count;
  typed_value *values;
  size_t value_mask;
  size_t value_count;
};

// Whether a section of `type` in the package holds `value` as its option
// `option`, the whole text of a plain option or one whole item of a list;
// with option null, whether the section named `value` is of `type`.
bool typed_holds(store_package *package, const char *type, const char *option, const char *value);

// Frees the tables; the record itself lives in the package's arena.
void typed_release(typed_index *index);
