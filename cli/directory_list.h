// The directories of --confdir-from, one a line, read as a stream of any
// length: each line is bounded, the count of lines is not.
#pragma once

#include <stddef.h>

// The longest line taken, in bytes without its line end: the longest path
// the system opens (PATH_MAX less its terminator).
constexpr size_t DIRECTORY_LINE_LIMIT = 4095;

enum class list_fault { none, nul_byte, too_long, no_memory };

// A line ends at "\n"; one "\r" before it (or before the end) is dropped,
// and a line left empty is skipped. A line holding a NUL byte, or longer
// than the limit, is a fault told with its line number, and ends the list:
// the first of the two in the line's bytes (a NUL past the limit and its
// "\r" is never reached), whatever pieces the stream comes in.
struct directory_list {
  char *text = nullptr;  // the directories kept, each zero-terminated, in order
  size_t used = 0, room = 0;
  size_t count = 0;
  long line = 1;          // the line being read, from 1
  size_t line_start = 0;  // where in text it began
  list_fault fault = list_fault::none;
};

// Takes the list's next `length` bytes; false once it has a fault.
bool directory_list_feed(directory_list *list, const char *bytes, size_t length);

// Ends the list (its last line may lack a line end); false with a fault.
bool directory_list_finish(directory_list *list);

// The directory after `previous` (null: the first), or null after the last.
const char *directory_list_next(const directory_list &list, const char *previous);

void directory_list_free(directory_list *list);

// The fault's words, e.g. "holds a NUL byte".
const char *list_fault_text(list_fault fault);
