// The tool's bulk path: values from a stream, one per line.
#pragma once

#include <stdio.h>

#include <sys/types.h>

#include "engine/entry.h"
#include "files/whole_file.h"

// The longest value line read from a stream: a store reads a package file
// of at most this size, so no value of a configuration is longer. A longer
// line ends the reading there, told with its number.
constexpr size_t VALUE_LINE_LIMIT = WHOLE_FILE_LIMIT;

struct bulk_totals {
  bool any_none = false;
  bool read_error = false;
  long lines = 0;          // values read
  long too_long_line = 0;  // the line past VALUE_LINE_LIMIT where reading stopped, or 0
};

// One line of `in` without its newline into *line (grown as getline's, up
// to the limit): its length, or one of these.
constexpr ssize_t VALUE_LINE_END = -1;
constexpr ssize_t VALUE_LINE_TOO_LONG = -2;
constexpr ssize_t VALUE_LINE_NO_MEMORY = -3;
ssize_t read_value_line(FILE *in, char **line, size_t *room);

// Tells on `err` the line past the limit, if the totals hold one.
bool tell_too_long_line(FILE *err, const bulk_totals &totals);

// Checks every line of `in` against the prepared expression and writes one
// result name per line to `out` unless `quiet`. The lines share one store
// context: each package is read when a line first refers to it and kept to
// the end, so a change to the store during the run is not seen.
bulk_totals check_lines(dt_program *program, FILE *in, FILE *out, bool quiet);

// The name a result code is printed as.
const char *result_name(int code);
