// dtcheck --infer: the tool's mode that writes a schema from store trees.
#pragma once

#include "cli/options.h"

// Runs it: 0 when every file was read, 1 when some were skipped (each
// reported), 2 on a usage error or when the schema could not be written.
int infer_main(const tool_options &options);
