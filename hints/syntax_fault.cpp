/*
 * Turns a compiler's notes into a fault record, and the record into a phrase.
 * describe_syntax_fault finds the kind from the message text and fills the fields that kind uses;
 * word_syntax_fault picks its wording by the same kind. The record's views point into the text the
 * notes point at, without a copy, so that text must outlive the record.
 */
#include "hints/syntax_fault.h"

#include <stdio.h>
#include <string.h>

#include "bytes/name_bytes.h"
#include "hints/nearest.h"

namespace {

// The engine's messages are fixed text; each names one kind of fault.
constexpr struct {
  // Compared whole with strcmp: a message that differs in one byte stays fault_kind::other and is
  // told as it came.
  const char *message;
  fault_kind kind;
} KINDS[] = {
    {"Syntax error, expression too long", fault_kind::too_long},
    {"Syntax error, unterminated string", fault_kind::unterminated},
    {"Syntax error, unexpected EOF", fault_kind::end},
    {"Syntax error, unrecognized function", fault_kind::unknown_name},
    {"Syntax error, expected '(' or EOF after function label", fault_kind::after_name},
    {"Syntax error, expected ',' after literal", fault_kind::after_literal},
};

// White space as the compiler skips it (isspace in the POSIX locale).
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The terminator counts as an end, which keeps the scan in found_at inside the text.
bool ends_token(char c) { return is_space(c) || c == ',' || c == '(' || c == ')' || c == '\0'; }

// What is found at `at`: the run of bytes up to white space or a split
// byte, or that byte alone; at most a few dozen bytes of it.
std::string_view found_at(const char *at) {
  size_t length = 0;
  // At the end of the text the view is empty; at a separator it is that one byte. So "ab(c" gives
  // "ab", and "(c" gives "(".
  if (ends_token(*at)) return std::string_view(at, *at == '\0' ? 0 : 1);
  while (!ends_token(at[length]) && length < 32) ++length;
  return std::string_view(at, length);
}

// A phrase names at most this many bytes of a token, then "...".
constexpr size_t SHOWN_TOKEN = 64;

// snprintf's contract over pieces appended in turn.
struct phrase {
  char *buffer;
  size_t size;
  size_t length = 0;
  void add(std::string_view text) {
    for (char c : text) {
      // Bytes that do not fit are still counted, and one place is kept for the terminator:
      // "abcdef" with size 4 stores "abc", and length becomes 6.
      if (length + 1 < size) buffer[length] = c;
      ++length;
    }
    if (size > 0) buffer[length < size ? length : size - 1] = '\0';
  }
  // A token from the expression, cut short.
  void token(std::string_view text) {
    // A 70-byte token adds 67 bytes: its first 64 and the dots.
    add(std::string_view(text.data(), text.size() < SHOWN_TOKEN ? text.size() : SHOWN_TOKEN));
    if (text.size() > SHOWN_TOKEN) add("...");
  }
  void number(int32_t n) {
    char digits[16];
    const int used = snprintf(digits, sizeof digits, "%d", static_cast<int>(n));
    add(std::string_view(digits, used > 0 ? static_cast<size_t>(used) : 0));
  }
};

}  // namespace

syntax_fault describe_syntax_fault(const char *code, const dt_compile_notes &notes) {
  syntax_fault f;
  for (const auto &k : KINDS)
    if (notes.message != nullptr && strcmp(notes.message, k.message) == 0) f.kind = k.kind;
  // The element's start is preferred; without one, the place where the compiler stopped serves as
  // both. If `stopped` is null, the kind is still returned, with the other fields at their
  // defaults.
  const char *token = notes.element != nullptr ? notes.element : notes.stopped;
  const char *stopped = notes.stopped;
  if (token == nullptr || stopped == nullptr) return f;
  switch (f.kind) {
    case fault_kind::too_long:
      f.nodes = dt_count_nodes(code, COUNTED_AT_MOST);
      break;
    case fault_kind::unterminated:
      f.token = std::string_view(token, 1);
      // Searches all the text after the opening quote, beyond the element too: in 'a,b' the quote
      // after b is found, and the phrase then explains the split.
      f.quote_again = strchr(token + 1, *token) != nullptr;
      break;
    case fault_kind::unknown_name: {
      size_t length = 0;
      while (is_name_byte(token[length])) ++length;
      f.token = std::string_view(token, length);
      // With no name byte here the token is empty, and word_syntax_fault quotes `found` instead;
      // an empty word gets no suggestion either.
      if (length == 0) f.found = found_at(token);
      f.suggestion = nearest_datatype_name(f.token);
      break;
    }
    case fault_kind::after_name:
    case fault_kind::after_literal: {
      // Steps back over the white space before the stop, but never past the token's start: for
      // "port  x" stopped at x, `before` is "port" and `found` is "x".
      const char *last = stopped;
      while (last > token && is_space(last[-1])) --last;
      f.before = std::string_view(token, static_cast<size_t>(last - token));
      f.found = found_at(stopped);
      f.token = f.found;
      break;
    }
    case fault_kind::end:
    case fault_kind::other:
      break;
  }
  return f;
}

size_t word_syntax_fault(char *buffer, size_t size, const syntax_fault &f, const char *message) {
  phrase out{buffer, size};
  out.add("");
  switch (f.kind) {
    case fault_kind::too_long:
      out.add("expression too long: ");
      out.number(f.nodes);
      // A count that reached COUNTED_AT_MOST may be cut short, so it is worded as a lower bound.
      out.add(f.nodes >= COUNTED_AT_MOST ? " nodes or more; at most " : " nodes; at most ");
      out.number(DT_MOST_WRITTEN_NODES);
      out.add(" (each name, number and quoted text is one)");
      return out.length;
    case fault_kind::unterminated:
      out.add("unterminated string: the quote here is not closed within its element");
      if (f.quote_again) out.add(" (a ',' or ')' splits a quoted text unless a backslash precedes it)");
      return out.length;
    case fault_kind::end:
      out.add("expected an element, found the end of the expression");
      return out.length;
    case fault_kind::unknown_name:
      if (f.token.empty()) {
        out.add("expected a datatype name, a number or a quoted text, found '");
        out.token(f.found);
        out.add("'");
        return out.length;
      }
      out.add("unrecognized function '");
      out.token(f.token);
      // Both branches begin with the quote that closes the token. The suggestion is null when no
      // datatype name is within tolerance.
      if (f.suggestion != nullptr) {
        out.add("'; did you mean '");
        out.add(f.suggestion);
        out.add("'?");
      } else {
        out.add("' (dtcheck --list names them all)");
      }
      return out.length;
    case fault_kind::after_name:
    case fault_kind::after_literal:
      // Both kinds share one layout, but only a name is put in quotes here; a literal appears as
      // written, with whatever quotes it has.
      out.add(f.kind == fault_kind::after_name ? "after the name '" : "after the literal ");
      out.token(f.before);
      out.add(f.kind == fault_kind::after_name ? "', expected '(' or the element's end, found '"
                                               : ", expected ',' or the element's end, found '");
      out.token(f.found);
      out.add("'");
      return out.length;
    case fault_kind::other:
      break;
  }
  // Only fault_kind::other gets here, as the other cases return their own phrase.
  out.add(message != nullptr ? message : "malformed expression");
  return out.length;
}
