// The compilers: expression text into the context's node array.
#pragma once

#include "engine/context.h"

// The most nodes an expression may write: every name, number and quoted
// text is one; the root "or" around them and the zero slot after the last
// take the other two slots.
constexpr int32_t DT_MOST_WRITTEN_NODES = DT_MAX_NODES - 2;

// Why the element scan left an element out without a word.
enum dt_left_why : int32_t {
  DT_LEFT_NONE = 0,
  DT_LEFT_UNCLOSED,     // a "(" in it is never closed
  DT_LEFT_ESCAPED_END,  // it ends in a backslash, which takes the end in
};

// An element left out: [start, end) of the text, as the scan split it.
struct dt_left_element {
  const char *start;
  const char *end;
  dt_left_why why;
};

// What the full compiler tells a tool besides the nodes: the stretch of the
// text each node stands for, and where it stopped on malformed text.
struct dt_compile_notes {
  const char *start[DT_MAX_NODES];   // a node's first byte (the root's: the whole text)
  const char *finish[DT_MAX_NODES];  // just past its last byte that is no white space
  const char *stopped;               // where the element that failed went wrong
  const char *element;               // where the token of that element begins
  const char *message;               // the syntax message, when it failed
  dt_left_element left;              // the first element left out, if any
  bool quiet = false;                // keep the message here instead of writing it
};

// How many nodes the elements of `text` make, split and read as the full
// compiler does but without the limit; `most` when that many or more (the
// scan stops there). For a tool telling how far over the limit it is.
int32_t dt_count_nodes(const char *text, int32_t most);

// Appends the elements of the zero-terminated `text` as arguments of node
// used - 1 (the root); fills `notes` if given. On malformed text writes one
// "Syntax error, ..." line with puts (unless the notes are quiet) and
// returns false. Without notes it is a function of its own, so that a link
// reached only through dt_parse leaves the noting compiler out.
bool dt_compile_text(dt_context *ctx, const char *text);
bool dt_compile_text(dt_context *ctx, const char *text, dt_compile_notes *notes);

// dt_compile_text for the common shape of expressions, without a message:
// the same nodes when it returns true, with `*calls_store` telling whether
// any of them calls "uci"; false when the text is of another shape, leaving
// nodes and counts half filled (start again from the root).
bool dt_compile_simple(dt_context *ctx, const char *text, bool *calls_store);


