// Faults of an expression that compiles: what the compiler takes without a
// word but that cannot be what its writer meant. The answer stays what the
// engine gives; the tool tells them, and --strict-expression refuses them.
#pragma once

#include <stdio.h>

#include "cli/explain.h"

// Tells each fault of the compiled `program` (of `code`) on `out`, a line
// naming it and the expression with a caret under it: no element at all, a
// call with fewer or more arguments than its row takes, an argument of the
// wrong kind (a number where the row reads a quoted text, or the other way),
// and an element the compiler left out (warn_left_element's line). How
// many there were.
int tell_expression_defects(FILE *out, const char *code, const explained_program &program);
