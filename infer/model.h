// What --infer learns from the trees, per section type and per option:
// counts, each distinct value with the rows of the type order it satisfies
// and the trees it is seen in, and the sections the values name.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string_view>

#include "schema/key_table.h"
#include "engine/entry.h"

struct uci_context;
struct uci_option;
struct uci_package;

// A candidate target of a reference and how many texts of a facet name it
// in their own tree.
struct target_hits {
  int32_t target;
  int64_t hits;
};

// The values of one option, taken whole (a plain value, each list item)
// or cut into list pieces at spaces and tabs.
struct facet {
  int32_t number;  // option * 2, + 1 for the pieces
  int64_t texts;
  int32_t distinct;
  bool blank;  // a text that no expression takes: empty, or without a piece
  // The targets that some text names in its own tree (see
  // inference::targets), with their hits, and the texts looked at.
  bool wants_references;
  target_hits *targets;
  int32_t target_count, target_room;
  int64_t reference_texts;
};

struct option_key {
  std::string_view package, type, option;
  int32_t type_key;
  int64_t sections;  // sections of its type holding it
  int32_t trees, last_tree;
  int64_t plain, lists;  // sections where it is a plain value, a list
  int32_t next_in_type, next_in_package;  // the next option of its type, of its package, or -1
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
  int32_t first_option;  // its options, linked by next_in_type; -1 for none
};

// A section of a tree (key -1) or one of its options, kept for the second
// pass.
struct occurrence {
  int32_t key;   // the option's, or -1
  int32_t type;  // the section's type
  const void *element;  // the uci_section or the uci_option
};

struct tree {
  const char *dir;
  uci_context *store;  // owns the tree's packages
  occurrence *occurrences;
  // Each value of the tree's options, in the order of the occurrences (a
  // list's items in turn): its text among its option's whole values.
  int32_t *value_texts;
  int64_t value_count, value_room;
  int64_t occurrence_count, occurrence_room;
  uci_package **packages;
  int32_t package_count, package_room;
};

// Bytes that live as long as the inference: the keys of its tables.
struct text_block;
struct text_store {
  text_block *blocks;
};

// A distinct text of a facet: how often and in how many trees it was
// seen, and the rows of the type order it satisfies.
struct seen_text {
  std::string_view text;
  int32_t facet;
  int32_t last_tree;
  int32_t trees;
  int64_t count;
  int32_t fits_at;  // its masks in inference::fits and fits_known (see text_fits)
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
  int32_t first_option;  // its options, linked by next_in_package; -1 for none
  // Its options whose own vocabulary holds, at inference::vocabulary_order
  // from here: most words first, then by type and option name.
  int32_t first_vocabulary, vocabulary_count;
};

// An option's own vocabulary (whole values), worked out once: the words'
// indexes into inference::texts, in byte order.
struct own_vocabulary {
  bool holds;
  int32_t word_count;
  int32_t words[32];
};

// Each word of the prepared vocabularies with the vocabularies holding it,
// and each word set already widened (see widen_to_shared).
struct word_holder {
  int32_t package, text, position;  // text: its number in inference::fits; position: in vocabulary_order
};
struct word_holders {
  word_holder *entries;  // by package, text and position
  int32_t count;
  key_table widened;  // a package and the texts of a word set -> 1 + the position it takes, or 0
  text_store keys;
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
  // After the first pass: the texts of facet n are
  // texts[by_facet[facet_start[n]]] ... before facet_start[n + 1], in byte
  // order.
  int32_t *by_facet;
  int32_t *facet_start;
  dt_program *checks;   // one per row of the type order
  key_table by_fits;    // a text alone -> its masks in fits and fits_known
  uint64_t *fits;       // the rows depend on the text, not on its facet
  uint64_t *fits_known; // the rows run on it so far: each on the first question
  int32_t fits_count, fits_room, fits_known_room;
  mutable int64_t row_runs;  // type rows run on texts: a count for tests
  char *scratch;        // a piece, zero-terminated for the checks
  size_t scratch_room;
  text_store names;
  own_vocabulary *vocabularies;  // by option, after prepare_vocabularies
  int32_t *vocabulary_order;     // see package_key::first_vocabulary
  word_holders *holders;         // after prepare_vocabularies, but for the full way
  // Vocabularies of other options looked at to widen one: a count for
  // tests that bound it.
  mutable int64_t widen_steps;
  // The option found last at a place of a section of a type: sections of a
  // type mostly hold the same options in the same order.
  struct remembered_option {
    int32_t type, position, option;
  } remembered[64];
  // The full computations where shortcuts stand (for the tests that hold
  // the shortcuts to them).
  bool plain_ways;
  signed char *policy;           // by option: 1 a policy vocabulary, 0 not, -1 not asked
  // Options weighed to tell whether a target is a policy vocabulary: a
  // count for tests that bound it.
  mutable int64_t policy_steps;
  // Pairs of a text and a target, and targets of a facet, looked at to
  // count references: a count for tests that bound it.
  int64_t reference_steps;
  bool out_of_memory;
  mutable bool short_of_memory;  // a question asked while deciding found no memory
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

// Whether text `t` satisfies type_order[row]: run on the first question
// for the text (or at once for every row, the full way), the same answer
// for every facet that holds the text.
bool text_fits(const inference &in, const seen_text &t, int32_t row);

// The lowest row of the mask: the tightest type; -1 for none.
int32_t tightest_row(uint64_t alive);

// The distinct texts of a facet, in byte order (after sort_facet_texts).
struct facet_view {
  const int32_t *at;
  int32_t count;
};
inline facet_view texts_of(const inference &in, const facet &f) {
  return facet_view{in.by_facet + in.facet_start[f.number], in.facet_start[f.number + 1] - in.facet_start[f.number]};
}
inline const seen_text &text_at(const inference &in, const facet_view &v, int32_t i) { return in.texts[v.at[i]]; }
