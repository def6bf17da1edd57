// Why a rule's expression rejected a value: the evaluation run again, this
// once, under an observer that keeps its steps; the deciding step and its
// words as reason/decide.h has them.
#pragma once

#include <dtcheck-schema.h>

#include <string_view>

#include "engine/entry.h"
#include "reason/decide.h"
#include "reason/trace.h"

// The decision as the record has it, its phrase written into `phrase`
// (`size` bytes, cut short; the record points at it). `confdir` names the
// directory of a "uci" reference's package that could not be had.
dts_reason reason_record(const value_reason &decided, const trace &t, const reason_source &source,
                         std::string_view value, const char *confdir, char *phrase, size_t size);

// Phrases of the violations a walk holds until it tells them: written one
// after another into blocks, so a rejected value costs no allocation of
// its own; emptied once they are told.
struct phrase_block;

// What a walk keeps between rejected values: one trace, reused.
struct value_reasons {
  trace steps;
  const char *confdir;
  bool keep_trace;  // hand each violation its steps
  phrase_block *phrases;  // the block written into, the earlier ones after it
  phrase_block *spare;    // emptied blocks, taken before a fresh one
  dts_trace *spare_traces;  // steps of violations told, taken before fresh ones
};

// Forgets every phrase written so far, keeping the blocks for the next.
void value_reasons_empty(value_reasons *reasons);

// Frees the trace and every block.
void value_reasons_release(value_reasons *reasons);

// The reason (and, keeping traces, the steps) of `v`'s value, which
// `runner`, holding `program`'s nodes, rejected, in the store context
// `store`; the phrase kept in `reasons` until value_reasons_empty, the steps
// allocated for the violation and released by schema_reason_release. False
// when no memory was left.
bool schema_value_reason(value_reasons *reasons, dt_program *runner, const char *const *start,
                         const char *const *finish, const char *value, uci_context *store, dts_violation *v);

// Gives back what schema_value_reason took for `v` alone, kept in
// `reasons` for the next.
void schema_reason_release(value_reasons *reasons, dts_violation *v);
