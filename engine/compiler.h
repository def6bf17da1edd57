// The compilers: expression text into the context's node array.
#pragma once

#include "engine/context.h"

// What the full compiler tells a tool besides the nodes: the stretch of the
// text each node stands for, and where it stopped on malformed text.
struct dt_compile_notes {
  const char *start[DT_MAX_NODES];   // a node's first byte (the root's: the whole text)
  const char *finish[DT_MAX_NODES];  // just past its last byte that is no white space
  const char *stopped;               // where the element that failed went wrong
  const char *message;               // the syntax message, when it failed
  bool quiet = false;                // keep the message here instead of writing it
};

// Appends the elements of the zero-terminated `text` as arguments of node
// used - 1 (the root); fills `notes` if given. On malformed text writes one
// "Syntax error, ..." line with puts (unless the notes are quiet) and
// returns false.
bool dt_compile_text(dt_context *ctx, const char *text, dt_compile_notes *notes = nullptr);

// dt_compile_text for the common shape of expressions, without a message:
// the same nodes when it returns true, with `*calls_store` telling whether
// any of them calls "uci"; false when the text is of another shape, leaving
// nodes and counts half filled (start again from the root).
bool dt_compile_simple(dt_context *ctx, const char *text, bool *calls_store);


