// What --infer learns from the trees, per section type and per option:
// counts, the rows of the type order that every value satisfies, the few smallest
// distinct values, and the sections every value names.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string_view>

#include "schema/key_table.h"
#include "engine/entry.h"

struct uci_context;
struct uci_option;
struct uci_package;

// Thresholds. An enumeration is at most enum_most distinct words, each a
// run of letters, digits and "_.+-" of at most enum_word_most bytes, seen
// at least enum_repeat times each on average. A reference needs at least
// reference_least values.
constexpr int32_t enum_most = 8;
constexpr int64_t enum_repeat = 3;
constexpr size_t enum_word_most = 32;
constexpr int64_t reference_least = 2;

// The values of one option, taken whole (a plain value, each list item)
// or cut into list pieces at spaces and tabs.
struct facet {
  uint64_t alive;  // bit r: every text so far satisfies type_order[r]
  int64_t texts;
  int32_t distinct;
  int32_t kept_count;  // the smallest distinct texts in byte order, ascending
  std::string_view kept[enum_most + 1];
  bool blank;     // a text that no expression takes: empty, or without a piece
  bool non_word;  // a text that cannot be an enumeration's literal
  // The targets (see inference::targets) that every text so far names in
  // its own tree, ascending; references_started once the first is seen.
  bool wants_references;
  bool references_started;
  int32_t *targets;
  int32_t target_count;
};

struct option_key {
  std::string_view package, type, option;
  int32_t type_key;
  int64_t sections;  // sections of its type holding it
  int32_t trees, last_tree;
  int64_t plain, lists;  // sections where it is a plain value, a list
  bool multi_piece;      // a plain value of several pieces
  bool repeated;         // a value twice in one tree
  facet whole, pieces;
};

struct type_key {
  std::string_view package, type;
  int64_t sections;
  int64_t named;  // of them, sections with a name
  int32_t trees, last_tree;
  int64_t in_last_tree;  // sections of it in the tree last_tree
  bool several;          // some tree holds more than one
};

// A section of a tree (key -1) or one of its options, kept for the second
// pass.
struct occurrence {
  int32_t key;   // the option's, or -1
  int32_t type;  // the section's type
  const void *element;  // the uci_section or the uci_option
};

struct tree {
  uci_context *store;  // owns the tree's packages
  occurrence *occurrences;
  int64_t occurrence_count, occurrence_room;
  uci_package **packages;
  int32_t package_count, package_room;
};

// Bytes that live as long as the inference: the keys of its tables.
struct text_block;
struct text_store {
  text_block *blocks;
};

// When a text was last seen in a facet.
struct seen_text {
  int32_t last_tree;
};

// A named section ("network.lan") and the trees that hold it.
struct named_key {
  std::string_view package, name;
  int32_t trees, last_tree;
};

// A package and the trees that hold its file.
struct package_key {
  std::string_view name;
  int32_t trees;
};

struct inference {
  tree *trees;
  int32_t tree_count, tree_room;
  option_key *options;
  int32_t option_count, option_room;
  type_key *types;
  int32_t type_count, type_room;
  package_key *packages;
  int32_t package_count, package_room;
  key_table by_package;  // name -> package
  named_key *named;
  int32_t named_count, named_room;
  key_table by_named;  // "package.section" -> named
  key_table by_option;  // "package.@type.option" -> option
  key_table by_type;    // "package.@type" -> type
  key_table by_text;    // a facet's number and a text -> seen_text
  seen_text *texts;
  int32_t text_count, text_room;
  dt_program *checks;   // one per row of the type order
  char *scratch;        // a piece, zero-terminated for the checks
  size_t scratch_room;
  text_store names;
  bool out_of_memory;
};

// A target of a reference: below type_count the names of the sections of
// that type; from type_count on, the values of option (target - type_count).
inline bool target_is_option(const inference &in, int32_t target) { return target >= in.type_count; }

// Copies `text` into the store; null when out of memory.
const char *text_keep(text_store *store, std::string_view text);
void text_store_release(text_store *store);

// Arrays that double as they fill; false when out of memory.
bool grow_array(void **items, size_t item_size, int64_t count, int64_t *room);
template <typename T, typename Count>
bool reserve_one(T **items, Count count, Count *room) {
  int64_t wide = *room;
  void *raw = *items;
  if (!grow_array(&raw, sizeof(T), count, &wide)) return false;
  *items = static_cast<T *>(raw);
  *room = static_cast<Count>(wide);
  return true;
}

// The lowest row of the mask: the tightest type; -1 for none.
int32_t tightest_row(uint64_t alive);
