// The thresholds of --infer, each with its reason, in one table: how much
// evidence a rule needs, and how few misfits make outliers rather than
// evidence. The type order (infer/type_order.h) says which of them each
// datatype row needs.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum threshold_name {
  T_OUTLIER_SHARE,      // at most 1 value in this many misfits a rule
  T_OUTLIER_LEAST,      // values an option needs before any may be an outlier
  T_REQUIRED_MISSING,   // at most 1 section in this many lacks a required option
  T_NAME_DISTINCT,      // distinct values before a name type (uciname, hostname, ...)
  T_BOOL_TREES,         // trees one bool word alone must be seen in
  T_HEX_DISTINCT,       // distinct values before hexstring
  T_HEX_LENGTH,         // bytes of each before hexstring
  T_VOCABULARY_TREES,   // trees an option needs before it is enumerated
  T_WORD_TREES,         // trees each enumerated word is seen in
  T_VOCABULARY_MOST,    // most words of an enumeration, whatever the values
  T_MIXED_WORDS,        // most words beside a number type, or(uinteger, 'auto')
  T_SHAPE_DISTINCT,     // distinct values before a regex of their shape
  T_LENGTH_DISTINCT,    // distinct values before string(min, max)
  T_FLOOR_DISTINCT,     // distinct values, 4 in 5 of one tree only, before string(min)
  T_REFERENCE_TEXTS,    // values before a reference
  T_REFERENCE_DISTINCT, // distinct values before a reference
  T_COUNT,
};

struct threshold_row {
  const char *name;  // as the evidence comment names it
  int64_t value;
  const char *reason;
};

extern const threshold_row thresholds[T_COUNT];

inline int64_t threshold(threshold_name t) { return thresholds[t].value; }

// Misfits a rule over `values` values in `trees` trees may have: outliers.
int64_t outliers_allowed(int64_t values);
// The most distinct words of an enumeration of `values` values: their
// square root, up to T_VOCABULARY_MOST.
int64_t vocabulary_most(int64_t values);
