// "Did you mean": the datatype name nearest to a word that names none.
#pragma once

#include <string_view>

// The datatype name (of the one datatype table) nearest to `word` by edit
// distance (letter case aside, a swap of two neighbours counts one), when it
// is near enough to be the likely intent; of names as near, the one sharing
// the longest start with it, then the first in the table. Null otherwise,
// and for a name that is exact.
const char *nearest_datatype_name(std::string_view word);

// The edit distance the search uses, for its tests.
int name_distance(std::string_view a, std::string_view b);
