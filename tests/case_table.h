// A named table of checks, so that the same rows can be re-run from many
// threads and under other locales.
#pragma once

#include <span>

#include "tests/support.h"

struct case_table {
  const char *name;
  std::span<const check_case> cases;
};

// Runs every row of every table through dt_parse, output captured.
inline void expect_tables(std::span<const case_table> tables) {
  for (const case_table &table : tables) {
    SCOPED_TRACE(table.name);
    expect_cases(table.cases.data(), table.cases.data() + table.cases.size());
  }
}
