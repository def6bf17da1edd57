#include "cli/bulk.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <dtcheck.h>

#include "platform/uci/uci.h"

const char *result_name(int code) {
  switch (code) {
    case DTR_BOOL: return "bool";
    case DTR_NUMBER: return "number";
    case DTR_STRING: return "string";
    default: return "none";
  }
}

namespace {

// Output lines are gathered and written in large blocks. A result line is at
// most eight bytes with its newline and is copied as one eight-byte block.
struct result_line {
  char text[8];
  size_t length;
};

constexpr result_line RESULT_LINES[] = {
    {"none\n", 5}, {"bool\n", 5}, {"number\n", 7}, {"string\n", 7}};

struct out_buffer {
  FILE *file;
  char data[1 << 16] = {};
  size_t used = 0;

  void put(int code) {
    const result_line &line = RESULT_LINES[code >= DTR_BOOL && code <= DTR_STRING ? code : 0];
    if (used + sizeof line.text > sizeof data) flush();
    memcpy(data + used, line.text, sizeof line.text);
    used += line.length;
  }
  void flush() {
    if (used != 0) fwrite(data, 1, used, file);
    used = 0;
  }
};

}  // namespace

bulk_totals check_lines(dt_program *program, FILE *in, FILE *out, bool quiet) {
  bulk_totals totals;
  // One store context for the stream, so that a package is read at the
  // first value that refers to it, not again for every value: references
  // into a large package cost a lookup each. Without a context each value
  // gets its own, as dt_parse would.
  uci_context *store = program->calls_store ? uci_alloc_context() : nullptr;
  out_buffer output{out};
  // One growing buffer for the whole stream: a line longer than a block is
  // kept whole, and no line costs an allocation of its own.
  size_t capacity = 1 << 20;
  char *buffer = static_cast<char *>(malloc(capacity));
  size_t filled = 0;
  bool at_eof = buffer == nullptr;
  if (at_eof) totals.read_error = true;

  while (!at_eof) {
    // One byte beyond the data stays free, for the last line's terminator.
    if (filled + 1 >= capacity) {
      char *larger = capacity <= SIZE_MAX / 2 ? static_cast<char *>(realloc(buffer, capacity * 2))
                                              : nullptr;
      if (larger == nullptr) {
        totals.read_error = true;
        break;
      }
      buffer = larger;
      capacity *= 2;
    }
    const size_t got = fread(buffer + filled, 1, capacity - 1 - filled, in);
    if (got == 0) {
      at_eof = true;
      if (ferror(in)) totals.read_error = true;
    }
    filled += got;

    size_t start = 0;
    for (;;) {
      char *line = buffer + start;
      char *newline = static_cast<char *>(memchr(line, '\n', filled - start));
      const size_t length = newline != nullptr ? static_cast<size_t>(newline - line) : filled - start;
      if (length > VALUE_LINE_LIMIT) {
        totals.too_long_line = totals.lines + 1;
        at_eof = true;
        break;
      }
      if (newline == nullptr) {
        if (!at_eof || start == filled) break;
        newline = line + (filled - start);  // the last line, without a newline
      }
      *newline = '\0';
      ++totals.lines;
      const int code_found = store != nullptr ? dt_run_in(program, line, store) : dt_run(program, line);
      if (code_found == DTR_NONE) totals.any_none = true;
      if (!quiet) output.put(code_found);
      start = static_cast<size_t>(newline - buffer) + 1;
      if (start > filled) start = filled;
    }
    memmove(buffer, buffer + start, filled - start);
    filled -= start;
  }
  free(buffer);
  uci_free_context(store);
  output.flush();
  return totals;
}

ssize_t read_value_line(FILE *in, char **line, size_t *room) {
  size_t used = 0;
  int c;
  while ((c = getc_unlocked(in)) != EOF && c != '\n') {
    if (used == VALUE_LINE_LIMIT) return VALUE_LINE_TOO_LONG;
    if (used + 2 > *room) {
      const size_t more = *room == 0 ? 4096 : *room * 2;
      char *grown = static_cast<char *>(realloc(*line, more));
      if (grown == nullptr) return VALUE_LINE_NO_MEMORY;
      *line = grown;
      *room = more;
    }
    (*line)[used++] = static_cast<char>(c);
  }
  if (c == EOF && used == 0) return VALUE_LINE_END;
  if (*room == 0) {
    *line = static_cast<char *>(malloc(1));
    if (*line == nullptr) return VALUE_LINE_NO_MEMORY;
    *room = 1;
  }
  (*line)[used] = '\0';
  return static_cast<ssize_t>(used);
}

bool tell_too_long_line(FILE *err, const bulk_totals &totals) {
  if (totals.too_long_line == 0) return false;
  fprintf(err, "dtcheck: standard input: line %ld is longer than 16 MiB; no further line is read\n",
          totals.too_long_line);
  return true;
}
