/*
 * Puts the compiler's notes on an expression into words on a stream: a syntax fault as plain text
 * or as one JSON object on a line, and an ignored element as a warning. Both fault forms take
 * their facts from describe_syntax_fault and their sentence from phrase_of, so they word a fault
 * alike. The plain forms end with show_stop, which is given the expression and a place in it.
 */
#include "cli/diagnostics.h"

#include <stdlib.h>
#include <string.h>

#include <string_view>

#include "cli/explain.h"
#include "text/json.h"
#include "text/shown.h"
#include "hints/syntax_fault.h"

namespace {

// White space as the compiler skips it (isspace in the POSIX locale).
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The phrase, whole: a token is cut short within it.
std::string_view phrase_of(char *buffer, size_t size, const syntax_fault &f, const char *message) {
  const size_t length = word_syntax_fault(buffer, size, f, message);
  // The returned length can exceed the buffer: with 512 bytes, a length of 600 gives a view of
  // 511. The view points into the caller's buffer, which must outlive it.
  return std::string_view(buffer, length < size ? length : size - 1);
}

}  // namespace

void tell_syntax_fault(FILE *out, const char *code, const dt_compile_notes &notes) {
  const syntax_fault f = describe_syntax_fault(code, notes);
  char buffer[512];
  fputs("dtcheck: ", out);
  put_shown(out, phrase_of(buffer, sizeof buffer, f, notes.message));
  putc('\n', out);
  show_stop(out, code, notes.stopped);
}

void json_syntax_fault(FILE *out, const char *code, const dt_compile_notes &notes) {
  const syntax_fault f = describe_syntax_fault(code, notes);
  // The phrase as the terminal shows it, then as one JSON string.
  char buffer[512];
  char *phrase = nullptr;
  size_t length = 0;
  FILE *text = open_memstream(&phrase, &length);
  if (text != nullptr) {
    put_shown(text, phrase_of(buffer, sizeof buffer, f, notes.message));
    // The stream sets `phrase` and `length` for good only when closed, so this must come before
    // they are read. If it never opened, `phrase` stays null and the fixed text below stands in.
    fclose(text);
  }
  fputs("{\"error\":", out);
  json_put_string(out, phrase != nullptr ? std::string_view(phrase, length) : "malformed expression");
  free(phrase);
  fputs(",\"message\":", out);
  json_put_string(out, notes.message != nullptr ? notes.message : "");
  // A byte offset counted from 0. Each member after the first writes its own leading comma, so an
  // optional one can be left out whole.
  if (notes.stopped != nullptr) fprintf(out, ",\"position\":%zu", static_cast<size_t>(notes.stopped - code));
  fputs(",\"expression\":", out);
  json_put_string(out, code);
  if (!f.token.empty()) {
    fputs(",\"token\":", out);
    json_put_string(out, f.token);
  }
  if (f.suggestion != nullptr) {
    fputs(",\"suggestion\":", out);
    json_put_string(out, f.suggestion);
  }
  if (f.kind == fault_kind::too_long) fprintf(out, ",\"nodes\":%d,\"limit\":%d", f.nodes, DT_MOST_WRITTEN_NODES);
  fputs("}\n", out);
}

void warn_left_element(FILE *out, const char *code, const dt_compile_notes &notes) {
  const dt_left_element &left = notes.left;
  if (left.why == DT_LEFT_NONE || left.start == nullptr) return;
  // White space is trimmed at both ends, so " ip4addr( " is shown as "ip4addr(". An element of
  // white space alone ends up empty, as `last` stops at `first`.
  const char *first = left.start;
  while (first < left.end && is_space(*first)) ++first;
  const char *last = left.end;
  while (last > first && is_space(last[-1])) --last;
  const std::string_view element(first, static_cast<size_t>(last - first));
  fputs("dtcheck: element '", out);
  put_shown(out, element);
  if (left.why == DT_LEFT_UNCLOSED) {
    fputs("' is ignored: its '(' is never closed", out);
    if (element.find_first_of("'\"") != std::string_view::npos)
      fputs(" (a '(' inside a quoted text counts too)", out);
  } else {
    // Any cause other than an unclosed parenthesis lands here, so a new DT_LEFT_ value would need
    // its own branch.
    fputs("' is ignored: it ends in a backslash, which escapes the end", out);
  }
  putc('\n', out);
  show_stop(out, code, first);
}
