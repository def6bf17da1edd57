// The order in which --infer tries datatypes for an option's values: the
// first row that nearly every value satisfies (the rest are outliers, see
// infer/thresholds.h) and whose own evidence holds is the type it writes.
// A row comes before every row that accepts all it accepts (bool before
// port before uinteger), and of two rows that overlap the one that says
// more comes first. Rows of the vocabulary that are left out say why there.
#pragma once

#include <stdint.h>

// What a row needs beyond values that fit it.
enum row_evidence {
  NEEDS_FIT,        // the values alone: the shape is specific
  NEEDS_BOOL_WORDS, // two distinct words of it, or one in T_BOOL_TREES trees
  NEEDS_PORT_NAME,  // an option named for a port: small numbers are as much counts
  NEEDS_HEX_DATA,   // T_HEX_DISTINCT distinct values of T_HEX_LENGTH digits
  NEEDS_NAMES,      // T_NAME_DISTINCT distinct values: most words fit
};

struct type_order_row {
  // A datatype of the vocabulary called without arguments, or a union of
  // two rows before it.
  const char *name;
  // Whether a value of this type may still be a word from a fixed set (a
  // name), so that an enumeration or a reference says more than the type.
  bool names;
  const char *reason;  // why it stands before the rows after it
  row_evidence needs;
};

struct left_out_row {
  const char *name;
  const char *reason;
};

extern const type_order_row type_order[];
extern const int32_t type_order_count;
extern const left_out_row type_order_left_out[];
extern const int32_t type_order_left_out_count;

// The row of `name` in the order, or -1.
int32_t type_order_find(const char *name);
