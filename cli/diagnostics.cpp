#include "cli/diagnostics.h"

#include "bytes/name_bytes.h"

#include <stdlib.h>
#include <string.h>

#include <string_view>

#include "cli/explain.h"
#include "text/json.h"
#include "text/shown.h"
#include "cli/suggest.h"

namespace {

// The node count stops here (its work grows with it); more is told as
// "or more".
constexpr int32_t COUNTED_AT_MOST = 100;

enum class fault_kind { other, too_long, unterminated, end, unknown_name, after_name, after_literal };

// The engine's messages are fixed text; each names one kind of fault.
constexpr struct {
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

bool ends_token(char c) { return is_space(c) || c == ',' || c == '(' || c == ')' || c == '\0'; }

// What is found at `at`: the run of bytes up to white space or a split
// byte, or that byte alone; at most a few dozen bytes of it.
std::string_view found_at(const char *at) {
  size_t length = 0;
  if (ends_token(*at)) return std::string_view(at, *at == '\0' ? 0 : 1);
  while (!ends_token(at[length]) && length < 32) ++length;
  return std::string_view(at, length);
}

struct fault {
  fault_kind kind = fault_kind::other;
  std::string_view token;          // what the fault is about, as written
  const char *suggestion = nullptr;
  int32_t nodes = 0;                // too long: how many the text makes
  std::string_view before;          // the name or literal the found token follows
  std::string_view found;           // what stands where something else was expected
  bool quote_again = false;         // unterminated: the quote comes again later
};

fault describe(const char *code, const dt_compile_notes &notes) {
  fault f;
  for (const auto &k : KINDS)
    if (notes.message != nullptr && strcmp(notes.message, k.message) == 0) f.kind = k.kind;
  const char *token = notes.element != nullptr ? notes.element : notes.stopped;
  const char *stopped = notes.stopped;
  if (token == nullptr || stopped == nullptr) return f;
  switch (f.kind) {
    case fault_kind::too_long:
      f.nodes = dt_count_nodes(code, COUNTED_AT_MOST);
      break;
    case fault_kind::unterminated:
      f.token = std::string_view(token, 1);
      f.quote_again = strchr(token + 1, *token) != nullptr;
      break;
    case fault_kind::unknown_name: {
      size_t length = 0;
      while (is_name_byte(token[length])) ++length;
      f.token = std::string_view(token, length);
      if (length == 0) f.found = found_at(token);
      f.suggestion = nearest_datatype_name(f.token);
      break;
    }
    case fault_kind::after_name:
    case fault_kind::after_literal: {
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

// A phrase names at most this many bytes of a token, then "...".
constexpr size_t SHOWN_TOKEN = 64;

// The phrase for the fault, with `put_text` writing text from the expression.
template <typename Put>
void put_phrase(FILE *out, const fault &f, const char *message, Put put_text) {
  auto put = [&](std::string_view text) {
    // Not substr, which may throw.
    put_text(std::string_view(text.data(), text.size() < SHOWN_TOKEN ? text.size() : SHOWN_TOKEN));
    if (text.size() > SHOWN_TOKEN) fputs("...", out);
  };
  switch (f.kind) {
    case fault_kind::too_long:
      if (f.nodes >= COUNTED_AT_MOST)
        fprintf(out, "expression too long: %d nodes or more; at most %d", f.nodes, DT_MOST_WRITTEN_NODES);
      else
        fprintf(out, "expression too long: %d nodes; at most %d", f.nodes, DT_MOST_WRITTEN_NODES);
      fputs(" (each name, number and quoted text is one)", out);
      return;
    case fault_kind::unterminated:
      fputs("unterminated string: the quote here is not closed within its element", out);
      if (f.quote_again) fputs(" (a ',' or ')' splits a quoted text unless a backslash precedes it)", out);
      return;
    case fault_kind::end:
      fputs("expected an element, found the end of the expression", out);
      return;
    case fault_kind::unknown_name:
      if (f.token.empty()) {
        fputs("expected a datatype name, a number or a quoted text, found '", out);
        put(f.found);
        fputs("'", out);
        return;
      }
      fputs("unrecognized function '", out);
      put(f.token);
      if (f.suggestion != nullptr)
        fprintf(out, "'; did you mean '%s'?", f.suggestion);
      else
        fputs("' (dtcheck --list names them all)", out);
      return;
    case fault_kind::after_name:
    case fault_kind::after_literal:
      fputs(f.kind == fault_kind::after_name ? "after the name '" : "after the literal ", out);
      put(f.before);
      fputs(f.kind == fault_kind::after_name ? "', expected '(' or the element's end, found '"
                                             : ", expected ',' or the element's end, found '",
            out);
      put(f.found);
      fputs("'", out);
      return;
    case fault_kind::other:
      break;
  }
  fputs(message != nullptr ? message : "malformed expression", out);
}

}  // namespace

void tell_syntax_fault(FILE *out, const char *code, const dt_compile_notes &notes) {
  const fault f = describe(code, notes);
  fputs("dtcheck: ", out);
  put_phrase(out, f, notes.message, [out](std::string_view text) { put_shown(out, text); });
  putc('\n', out);
  show_stop(out, code, notes.stopped);
}

void json_syntax_fault(FILE *out, const char *code, const dt_compile_notes &notes) {
  const fault f = describe(code, notes);
  // The phrase as the terminal shows it, then as one JSON string.
  char *phrase = nullptr;
  size_t length = 0;
  FILE *text = open_memstream(&phrase, &length);
  if (text != nullptr) {
    put_phrase(text, f, notes.message, [text](std::string_view t) { put_shown(text, t); });
    fclose(text);
  }
  fputs("{\"error\":", out);
  json_put_string(out, phrase != nullptr ? std::string_view(phrase, length) : "malformed expression");
  free(phrase);
  fputs(",\"message\":", out);
  json_put_string(out, notes.message != nullptr ? notes.message : "");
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
    fputs("' is ignored: it ends in a backslash, which escapes the end", out);
  }
  putc('\n', out);
  show_stop(out, code, first);
}
