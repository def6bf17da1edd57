// The second pass: which facets' values all name sections of another type,
// in the tree each value comes from.
#pragma once

#include "infer/model.h"

// Counts, for every facet of enough values, the targets that its values
// name in their own trees; false when out of memory.
bool find_references(inference *in);

// The target a reference of a facet of `o` is written with, of those that
// nearly every value names (the misses, outliers, into *misses) and that
// are no policy vocabulary (see references.cpp):
// one of o's own package first, whose sections are what its options name
// before any other's (a rule's zone before an interface of the same name);
// then a section's name before an option's value, the target with more
// names, the first by package, type and option; -1 for none.
int32_t best_target(const inference &in, const option_key &o, const facet &f, int64_t *misses);

// Whether nearly every value of `f` names a section of another type, or a
// key's value, in its own tree.
bool names_sections(const facet &f);
