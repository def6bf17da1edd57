// dtcheck --list: what each datatype name takes and accepts.
#pragma once

#include "cli/options.h"

// Describes every datatype, or each one the operands name, as text rows or
// JSON Lines. 0, or 2 when an operand names no datatype (each such told on
// stderr, the nearest name suggested) or the output cannot be written.
int list_main(const tool_options &options);
