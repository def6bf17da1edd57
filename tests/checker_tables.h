// Every table of numeric and text checker cases, for the tests that re-run
// them all from other threads or under other locales.
#pragma once

#include "tests/numeric_cases.h"
#include "tests/text_cases.h"

inline const std::span<const case_table> checker_tables[] = {numeric_tables, text_tables};

// The rows whose answer differs, without capturing output, so any thread may
// run it; the first such row goes to `first` when there is one.
inline int count_wrong_answers(const check_case **first) {
  int wrong = 0;
  for (const std::span<const case_table> tables : checker_tables) {
    for (const case_table &table : tables) {
      for (const check_case &c : table.cases) {
        if (dt_parse(c.code, c.value) == c.expected) continue;
        if (wrong++ == 0) *first = &c;
      }
    }
  }
  return wrong;
}
