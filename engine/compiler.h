// dt_compile: expression text into the context's node array.
#pragma once

#include "context.h"

// Appends the elements of [start, end) as arguments of node used - 1.
// `end` lies at or before the text's terminating zero. On malformed text
// writes one "Syntax error, ..." line with puts and returns false.
bool dt_compile(dt_context *ctx, const char *start, const char *end);

// dt_compile over the whole zero-terminated `text`.
bool dt_compile_text(dt_context *ctx, const char *text);
