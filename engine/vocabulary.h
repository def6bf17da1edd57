// What each datatype name means, for the tool's --list and its manual page:
// one row per registry row, expanded from engine/datatypes.h. Included by the
// tool only, so the library carries none of this text.
#pragma once

#include "engine/context.h"

struct dt_description {
  const char *name;
  const char *arguments;  // the call as written, optional parts in brackets
  const char *meaning;
};

#define DT_DESCRIBED_ROW(name, handler, explainer, result, store, combinator, arguments, meaning) \
  {name, arguments, meaning},
inline constexpr dt_description dt_vocabulary[DT_CHECKER_COUNT] = {DT_DATATYPES(DT_DESCRIBED_ROW)};
#undef DT_DESCRIBED_ROW
