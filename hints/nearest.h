// "Did you mean": the name nearest to a word that names none, by edit
// distance, letter case aside.
#pragma once

#include <stddef.h>

#include <string_view>

// How far a word of `length` bytes may be from a name and still be taken
// for it.
int name_tolerance(size_t length);

// A search over names offered one by one: of names within `most` edits,
// the nearest; of names as near, the one sharing the longest start with
// the word, then the first offered.
struct nearest_search {
  std::string_view word;
  int most;
  const char *nearest;  // as offered, or null
  int distance;
  size_t prefix;
  bool exact;  // a name offered is the word itself, letter case and all
};

nearest_search nearest_start(std::string_view word, int most);

// Offers `name`, kept as `keep` (a zero-terminated text that outlives the
// search) when it is the nearest so far.
void nearest_offer(nearest_search *search, std::string_view name, const char *keep);

// The datatype name (of the one datatype table) nearest to `word`, within
// name_tolerance; null otherwise, and for a name that is exact.
const char *nearest_datatype_name(std::string_view word);

// The edit distance: a swap of two neighbours counts one.
int name_distance(std::string_view a, std::string_view b);
