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

// What a walk keeps between rejected values: one trace, reused.
struct value_reasons {
  trace steps;
  const char *confdir;
  bool keep_trace;  // hand each violation its steps
};

// The reason (and, keeping traces, the steps) of `v`'s value, which
// `runner`, holding `program`'s nodes, rejected, in the store context
// `store`; texts allocated for the violation, released by
// schema_reason_release. False when no memory was left.
bool schema_value_reason(value_reasons *reasons, dt_program *runner, const char *const *start,
                         const char *const *finish, const char *value, uci_context *store, dts_violation *v);

// Frees what schema_value_reason allocated for `v`.
void schema_reason_release(dts_violation *v);
