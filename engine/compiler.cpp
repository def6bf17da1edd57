// The expression compiler. Its scan is deliberately naive about quotes and
// reads past element boundaries in places: expressions in the field depend on
// exactly these splits, so they are kept as they are.
#include "compiler.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "c_number.h"
#include "chars.h"

namespace {

// Writes the message; a tool's notes also learn where the element went wrong.
bool fail_at(const char *message, const char *at, dt_compile_notes *notes) {
  if (notes != nullptr) notes->stopped = at;
  puts(message);
  return false;
}

// Byte classes of the compiler's scans, one table lookup each.
constexpr uint8_t SCAN_STOP = 1;  // ( ) , \ and the terminating zero
constexpr uint8_t LABEL = 2;      // letters, digits and "_"
constexpr uint8_t SPACE = 4;      // white space as isspace in the POSIX locale

constexpr struct byte_classes {
  uint8_t of[256];
} CLASSES = [] {
  byte_classes table{};
  for (int c = 0; c < 256; ++c) {
    const char b = static_cast<char>(c);
    if (b == '(' || b == ')' || b == ',' || b == '\\' || b == '\0') table.of[c] |= SCAN_STOP;
    if (dt_is_alnum(b) || b == '_') table.of[c] |= LABEL;
    if (dt_is_space(b)) table.of[c] |= SPACE;
  }
  return table;
}();

constexpr bool is(char c, uint8_t classes) {
  return (CLASSES.of[static_cast<unsigned char>(c)] & classes) != 0;
}

constexpr bool may_start_number(char c) {
  return dt_is_digit(c) || c == '+' || c == '-' || c == '.' || c == 'i' || c == 'I' ||
         c == 'n' || c == 'N';
}

constexpr bool letters_are(const char *at, char a, char b) {
  return dt_to_lower(at[0]) == a && dt_to_lower(at[1]) == b;
}

// Reads a number literal as strtod does; false when strtod would read none.
// strtod reads a token that begins with a letter only as "inf", "infinity" or
// "nan", so labels such as "integer" or "not" skip it; and a plain decimal
// integer of at most 15 digits, which strtod would end right after, is exact
// as a double and needs no strtod either.
bool read_number(const char *token, double *number, const char **end) {
  const char first = *token;
  if (first == 'i' || first == 'I') {
    if (!letters_are(token + 1, 'n', 'f')) return false;
  } else if (first == 'n' || first == 'N') {
    if (!letters_are(token + 1, 'a', 'n')) return false;
  } else {
    const char *digits = token + ((first == '-' || first == '+') ? 1 : 0);
    const char *at = digits;
    uint64_t whole = 0;
    while (dt_is_digit(*at) && at - digits < 15) {
      whole = whole * 10 + static_cast<uint64_t>(*at++ - '0');
    }
    const char stop = *at;
    if (at > digits && !dt_is_digit(stop) && stop != '.' && stop != 'e' && stop != 'E' &&
        stop != 'x' && stop != 'X') {
      const double magnitude = static_cast<double>(whole);
      *number = first == '-' ? -magnitude : magnitude;
      *end = at;
      return true;
    }
  }
  const char *stop = token;
  *number = dt_strtod(token, &stop);
  *end = stop;
  return stop > token;
}

const char *skip_space(const char *at) {
  while (is(*at, SPACE)) ++at;
  return at;
}

// Scans a quoted literal opened at `open`, up to and including `boundary`.
// Returns the closing quote, or null.
const char *find_closing_quote(const char *open, const char *boundary) {
  bool escaped = false;
  for (const char *at = open + 1; at <= boundary; ++at) {
    if (escaped) {
      escaped = false;
    } else if (*at == '\\') {
      escaped = true;
    } else if (*at == *open) {
      return at;
    }
  }
  return nullptr;
}

template <bool TO_ZERO>
bool compile_elements(dt_context *ctx, const char *start, const char *end, dt_compile_notes *notes);

// Compiles the element [start, boundary) as a new argument of `parent`.
bool compile_element(dt_context *ctx, int32_t parent, const char *start, const char *boundary,
                     dt_compile_notes *notes) {
  const char *token = skip_space(start);
  if (ctx->used + 1 >= DT_MAX_NODES) {
    return fail_at("Syntax error, expression too long", token, notes);
  }

  const int32_t index = ctx->used;
  dt_node &node = ctx->nodes[index];
  node = dt_node{};
  const char *token_end = nullptr;

  if (may_start_number(*token)) {
    const char *stop = token;
    double number = 0;
    if (read_number(token, &number, &stop)) {
      node.kind = NODE_NUMBER;
      node.number = number;
      token_end = stop;
    }
  }
  if (token_end == nullptr) {
    if (*token == '\'' || *token == '"') {
      const char *close = find_closing_quote(token, boundary);
      if (close == nullptr) return fail_at("Syntax error, unterminated string", token, notes);
      node.kind = NODE_STRING;
      node.text = token + 1;
      node.count = static_cast<int32_t>(close - token - 1);
      token_end = close + 1;
    } else if (*token == '\0') {
      return fail_at("Syntax error, unexpected EOF", token, notes);
    } else {
      // The label may take in the byte at the boundary, never one beyond.
      const char *label_end = token;
      while (label_end <= boundary && is(*label_end, LABEL)) ++label_end;
      const dt_checker *row =
          dt_lookup_label(std::string_view(token, static_cast<size_t>(label_end - token)));
      if (row == nullptr) return fail_at("Syntax error, unrecognized function", token, notes);
      node.kind = NODE_CALL;
      node.checker = row;
      token_end = label_end;
    }
  }

  ctx->used = index + 1;
  node.next = ctx->used;
  const char *follower = skip_space(token_end);
  node.end = follower;

  if (node.kind == NODE_CALL) {
    if (*follower == '(') {
      // The range ends at the element's last non-space byte, normally its
      // ")", which is not checked.
      const char *range_start = follower + 1;
      const char *range_end = range_start;
      if (boundary - 1 >= range_start) {
        range_end = boundary - 1;
        while (range_end > range_start && is(*range_end, SPACE)) --range_end;
      }
      if (!compile_elements<false>(ctx, range_start, range_end, notes)) return false;
    } else if (follower != boundary) {
      return fail_at("Syntax error, expected '(' or EOF after function label", follower, notes);
    }
  } else if (follower != boundary) {
    return fail_at("Syntax error, expected ',' after literal", follower, notes);
  }

  if (notes != nullptr) {
    const char *last = boundary;
    while (last > token && is(last[-1], SPACE)) --last;
    notes->start[index] = token;
    notes->finish[index] = last;
  }
  ctx->nodes[parent].count += 1;
  return true;
}

// The element scan of dt_compile. The top level of an expression ends at its
// terminating zero (TO_ZERO, no strlen needed first); an argument list ends
// at `end`. Elements split at "," outside parentheses; a backslash makes the
// byte after it, the end included, stand for itself.
template <bool TO_ZERO>
bool compile_elements(dt_context *ctx, const char *start, const char *end, dt_compile_notes *notes) {
  const int32_t parent = ctx->used - 1;
  int32_t depth = 0;
  const char *element = start;

  for (const char *at = start;; ++at) {
    if constexpr (TO_ZERO) {
      while (!is(*at, SCAN_STOP)) ++at;
    } else {
      while (at != end && !is(*at, SCAN_STOP)) ++at;
    }
    const bool last = TO_ZERO ? *at == '\0' : at == end;
    if (!last && *at == '\\') {
      ++at;
      if (TO_ZERO ? *at == '\0' : at == end) break;  // an escaped end ends nothing
      continue;
    }
    const char c = last ? '\0' : *at;
    if (c == ')') {
      --depth;
    } else if (c == '(') {
      ++depth;
    } else if (depth <= 0) {
      if (at > element && !compile_element(ctx, parent, element, at, notes)) return false;
      element = at + 1;
    }
    if (last) break;
  }
  ctx->nodes[parent].next = ctx->used;
  ctx->nodes[ctx->used] = dt_node{};
  return true;
}

// The common shape of expressions, in one pass: elements that are numbers,
// quoted texts without ( ) , or backslash inside, and registry names with an
// optional list of such elements in parentheses, separated by "," with white
// space around tokens. On that shape the element scan above splits exactly
// where this descent does, so the nodes come out the same. Anything else
// (an empty element, stray text, unbalanced parentheses, an unknown name, too
// many nodes) returns null and is left to compile_elements, which also writes
// the message. `close` is ")" for an argument list, the zero for the top
// level; the result points at it.
const char *compile_simple_elements(dt_context *ctx, int32_t parent, const char *at, char close) {
  for (;;) {
    if (ctx->used + 1 >= DT_MAX_NODES) return nullptr;
    const char *token = skip_space(at);
    const int32_t index = ctx->used;
    dt_node &node = ctx->nodes[index];
    node = dt_node{};
    const char *token_end = nullptr;
    double number = 0;
    if (may_start_number(*token) && read_number(token, &number, &token_end)) {
      node.kind = NODE_NUMBER;
      node.number = number;
    } else if (*token == '\'' || *token == '"') {
      const char *quote = token + 1;
      while (*quote != *token) {
        if (is(*quote, SCAN_STOP)) return nullptr;
        ++quote;
      }
      node.kind = NODE_STRING;
      node.text = token + 1;
      node.count = static_cast<int32_t>(quote - token - 1);
      token_end = quote + 1;
    } else {
      token_end = token;
      while (is(*token_end, LABEL)) ++token_end;
      const dt_checker *row =
          dt_lookup_label(std::string_view(token, static_cast<size_t>(token_end - token)));
      if (row == nullptr) return nullptr;
      node.kind = NODE_CALL;
      node.checker = row;
    }
    ctx->used = index + 1;
    node.next = ctx->used;
    at = skip_space(token_end);
    node.end = at;
    if (node.kind == NODE_CALL && *at == '(') {
      const char *list_end = compile_simple_elements(ctx, index, at + 1, ')');
      if (list_end == nullptr) return nullptr;
      at = skip_space(list_end + 1);
    }
    ctx->nodes[parent].count += 1;
    if (*at == close) break;
    if (*at != ',') return nullptr;
    ++at;
  }
  ctx->nodes[parent].next = ctx->used;
  ctx->nodes[ctx->used] = dt_node{};
  return at;
}

}  // namespace

bool dt_compile_simple(dt_context *ctx, const char *text) {
  return compile_simple_elements(ctx, ctx->used - 1, text, '\0') != nullptr;
}

bool dt_compile(dt_context *ctx, const char *start, const char *end) {
  return compile_elements<false>(ctx, start, end, nullptr);
}

bool dt_compile_text(dt_context *ctx, const char *text, dt_compile_notes *notes) {
  if (notes != nullptr) {
    const char *first = skip_space(text);
    const char *last = text + strlen(text);
    while (last > first && is(last[-1], SPACE)) --last;
    notes->start[0] = first;
    notes->finish[0] = last;
    notes->stopped = nullptr;
  }
  return compile_elements<true>(ctx, text, nullptr, notes);
}
