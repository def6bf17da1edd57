// What the tool tells on standard error of an expression, besides the
// engine's one syntax line: the fault named with a caret under it, the
// nearest datatype name, how far over the node limit, elements left out.
#pragma once

#include <stdio.h>

#include "engine/compiler.h"

// The malformed expression `code`, as the compiler's notes tell of it: a
// line naming the fault and the token, then the expression with a caret.
void tell_syntax_fault(FILE *out, const char *code, const dt_compile_notes &notes);

// The same as one JSON object on its own line: "error" (the phrase told),
// "message" (the engine's line), "position" (the byte offset of the
// caret), "expression", and "token", "suggestion", "nodes" and "limit"
// where they apply.
void json_syntax_fault(FILE *out, const char *code, const dt_compile_notes &notes);

// A warning for the element the compiler left out without a word, if any.
void warn_left_element(FILE *out, const char *code, const dt_compile_notes &notes);
