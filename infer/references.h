// The second pass: which facets' values all name sections of another type,
// in the tree each value comes from.
#pragma once

#include "infer/model.h"

// Narrows every facet whose values are names to the targets that each of
// its values names in its own tree; false when out of memory.
bool find_references(inference *in);

// The target a reference of a facet of `o` is written with, of those left:
// one of o's own package first, whose sections are what its options name
// before any other's (a rule's zone before an interface of the same name);
// then a section's name before an option's value, the target with more
// names, the first by package, type and option; -1 for none.
int32_t best_target(const inference &in, const option_key &o, const facet &f);
