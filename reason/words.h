// Reasons in words: a node's reason code and figures as the short phrase of
// reason/phrases.h, for the tool's traces and the schema library's records.
#pragma once

#include <stddef.h>

#include <string_view>

#include "engine/context.h"
#include "engine/reason.h"

// What a phrase may name besides its figures: the node (in the compiled
// nodes of `ctx`) and how it is written, and the text it saw.
struct reason_subject {
  const dt_context *ctx;
  int32_t node;
  std::string_view written;  // the node as written in the expression
  std::string_view value;    // what the node saw
};

// The phrase, raw: the call's arguments and the value as they are, each cut
// to a few dozen bytes. Writes at most `size` bytes with a terminator; the
// phrase's length.
size_t reason_phrase(char *out, size_t size, const dt_reason &reason, const reason_subject &subject);

// The code's stable name ("above-maximum"), or "rejected" for a code out of range.
const char *reason_name(int32_t code);

// How many figures the code gives (0 for a code out of range).
int32_t reason_figures(int32_t code);

// The notes on the arguments of the call at node `at`, the answer unchanged:
// a number read otherwise as a 32-bit whole number (range(0, 1e10) reads
// 2147483647), an optional bound that is no number and is skipped, and
// arguments past those the row reads. How many were written to `notes`.
constexpr int32_t DT_MAX_NOTES = 4;
int32_t call_notes(const dt_context &ctx, int32_t at, dt_reason notes[DT_MAX_NOTES]);
