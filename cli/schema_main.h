// dtcheck --schema: the tool's mode that checks a whole store.
#pragma once

#include "cli/options.h"

// Runs it: 0 when the store satisfies the schema, 1 on any violation, 2 on
// a usage error or a schema that cannot be read or has a bad rule.
int schema_main(const tool_options &options);
