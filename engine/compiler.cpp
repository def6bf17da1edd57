// The expression compiler. Its scan is deliberately naive about quotes and
// reads past element boundaries in places: expressions in the field depend on
// exactly these splits, so they are kept as they are.
#include "engine/compiler.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "bytes/name_bytes.h"
#include "engine/c_number.h"
#include "engine/chars.h"
#include "engine/label_index.h"

namespace {

// Writes the message; a tool's notes also learn it, where the element went
// wrong and where its token began, and quiet notes keep it from standard
// output.
bool fail_at(const char *message, const char *at, const char *token, dt_compile_notes *notes) {
  if (notes != nullptr) {
    notes->stopped = at;
    notes->element = token;
    notes->message = message;
    if (notes->quiet) return false;
  }
  puts(message);
  return false;
}

// Byte classes of the compiler's scans, one table lookup each.
constexpr uint8_t SCAN_STOP = 1;     // ( ) , \ and the terminating zero
constexpr uint8_t LABEL = 2;         // letters, digits and "_"
constexpr uint8_t SPACE = 4;         // white space as isspace in the POSIX locale
constexpr uint8_t NAME_START = 8;    // letters and "_"
constexpr uint8_t NUMBER_GOES_ON = 16;  // what strtod may read after decimal digits
constexpr uint8_t QUOTE = 32;        // the two quotes that open a text literal
constexpr uint8_t DIGIT = 64;
constexpr uint8_t I_OR_N = 128;      // what "inf" and "nan" begin with

constexpr struct byte_classes {
  uint8_t of[256];
} CLASSES = [] {
  byte_classes table{};
  for (int c = 0; c < 256; ++c) {
    const char b = static_cast<char>(c);
    if (b == '(' || b == ')' || b == ',' || b == '\\' || b == '\0') table.of[c] |= SCAN_STOP;
    if (is_name_byte(b)) table.of[c] |= LABEL;
    if (dt_is_alpha(b) || b == '_') table.of[c] |= NAME_START;
    if (dt_is_space(b)) table.of[c] |= SPACE;
    if (b == '\'' || b == '"') table.of[c] |= QUOTE;
    if (dt_is_digit(b)) table.of[c] |= DIGIT;
    if (b == 'i' || b == 'I' || b == 'n' || b == 'N') table.of[c] |= I_OR_N;
    if (dt_is_digit(b) || b == '.' || b == 'e' || b == 'E' || b == 'x' || b == 'X')
      table.of[c] |= NUMBER_GOES_ON;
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

// A token that begins with a letter reads as a number only as "inf",
// "infinity" or "nan".
constexpr bool reads_as_word_number(const char *token) {
  const char first = dt_to_lower(*token);
  return (first == 'i' && letters_are(token + 1, 'n', 'f')) ||
         (first == 'n' && letters_are(token + 1, 'a', 'n'));
}

// A plain decimal integer of at most 15 digits, which strtod would end right
// after, is exact as a double and needs no strtod: a few instructions a digit.
constexpr long PLAIN_DIGITS_MAX = 15;

// The decimal digits from `digits` on into *whole, which wraps harmlessly
// past PLAIN_DIGITS_MAX digits (those go to strtod); returns the first byte
// after them.
inline const char *scan_digits(const char *digits, uint64_t *whole) {
  const char *at = digits;
  uint64_t value = 0;
  for (unsigned digit; (digit = static_cast<unsigned char>(*at) - unsigned{'0'}) < 10; ++at) {
    value = value * 10 + digit;
  }
  *whole = value;
  return at;
}

// Whether the digits [digits, after) are a plain integer as strtod would read it.
inline bool is_plain_integer(const char *digits, const char *after) {
  return after - digits <= PLAIN_DIGITS_MAX && !is(*after, NUMBER_GOES_ON);
}

inline bool read_plain_integer(const char *token, double *number, const char **end) {
  const char *digits = token + ((*token == '-' || *token == '+') ? 1 : 0);
  uint64_t whole;
  const char *at = scan_digits(digits, &whole);
  if (at == digits || !is_plain_integer(digits, at)) return false;
  const double magnitude = static_cast<double>(whole);
  *number = *token == '-' ? -magnitude : magnitude;
  *end = at;
  return true;
}

// Reads a number literal as strtod does; false when strtod would read none.
// strtod reads a token that begins with a letter only as "inf", "infinity" or
// "nan", so labels such as "integer" or "not" skip it.
bool read_number(const char *token, double *number, const char **end) {
  if (is(*token, NAME_START) && !reads_as_word_number(token)) return false;
  if (read_plain_integer(token, number, end)) return true;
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

// NOTED: with a tool's notes to fill; dt_parse's compile has none, and its
// code is kept free of every step that only fills them.
template <bool TO_ZERO, bool NOTED>
bool compile_elements(dt_context *ctx, const char *start, const char *end, dt_compile_notes *notes);

// Where the arguments of a call end whose "(" is just before `range_start`:
// at the element's last non-space byte, normally its ")", which is not
// checked.
const char *arguments_end(const char *range_start, const char *boundary) {
  const char *range_end = range_start;
  if (boundary - 1 >= range_start) {
    range_end = boundary - 1;
    while (range_end > range_start && is(*range_end, SPACE)) --range_end;
  }
  return range_end;
}

// Compiles the element [start, boundary) as a new argument of `parent`.
template <bool NOTED>
bool compile_element(dt_context *ctx, int32_t parent, const char *start, const char *boundary,
                     dt_compile_notes *notes) {
  const char *token = skip_space(start);
  if (ctx->used + 1 >= DT_MAX_NODES) {
    return fail_at("Syntax error, expression too long", token, token, notes);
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
      if (close == nullptr) return fail_at("Syntax error, unterminated string", token, token, notes);
      node.kind = NODE_STRING;
      node.text = token + 1;
      node.count = static_cast<int32_t>(close - token - 1);
      token_end = close + 1;
    } else if (*token == '\0') {
      return fail_at("Syntax error, unexpected EOF", token, token, notes);
    } else {
      // The label may take in the byte at the boundary, never one beyond.
      const char *label_end = token;
      while (label_end <= boundary && is(*label_end, LABEL)) ++label_end;
      const dt_checker *row = dt_find_label(token, static_cast<size_t>(label_end - token));
      if (row == nullptr) return fail_at("Syntax error, unrecognized function", token, token, notes);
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
      const char *range_start = follower + 1;
      if (!compile_elements<false, NOTED>(ctx, range_start, arguments_end(range_start, boundary), notes))
        return false;
    } else if (follower != boundary) {
      return fail_at("Syntax error, expected '(' or EOF after function label", follower, token, notes);
    }
  } else if (follower != boundary) {
    return fail_at("Syntax error, expected ',' after literal", follower, token, notes);
  }

  if constexpr (NOTED) {
    const char *last = boundary;
    while (last > token && is(last[-1], SPACE)) --last;
    notes->start[index] = token;
    notes->finish[index] = last;
  }
  ctx->nodes[parent].count += 1;
  return true;
}

// The element scan of the full compiler and of the node count. The top level
// of an expression ends at its terminating zero (TO_ZERO, no strlen needed
// first); an argument list ends at `end`. Elements split at "," outside
// parentheses; a backslash makes the byte after it, the end included, stand
// for itself. `take(element, boundary)` gets each element that is not empty;
// false from it stops the scan, and the scan's answer is false. The element
// that ends the scan without being taken, if any, is told in `*left`.
template <bool TO_ZERO, bool TELLS_LEFT, typename Take>
inline bool split_elements(const char *start, const char *end, Take take, dt_left_element *left) {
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
      if (TO_ZERO ? *at == '\0' : at == end) {  // an escaped end ends nothing
        if constexpr (TELLS_LEFT) *left = {element, at, DT_LEFT_ESCAPED_END};
        return true;
      }
      continue;
    }
    const char c = last ? '\0' : *at;
    if (c == ')') {
      --depth;
    } else if (c == '(') {
      ++depth;
    } else if (depth <= 0) {
      if (at > element && !take(element, at)) return false;
      element = at + 1;
    }
    if (last) {
      if constexpr (TELLS_LEFT) {
        if (depth > 0) *left = {element, at, DT_LEFT_UNCLOSED};
      }
      return true;
    }
  }
}

template <bool TO_ZERO, bool NOTED>
bool compile_elements(dt_context *ctx, const char *start, const char *end, dt_compile_notes *notes) {
  const int32_t parent = ctx->used - 1;
  dt_left_element left{};
  const bool compiled = split_elements<TO_ZERO, NOTED>(
      start, end,
      [&](const char *element, const char *boundary) {
        return compile_element<NOTED>(ctx, parent, element, boundary, notes);
      },
      &left);
  if (!compiled) return false;
  if constexpr (NOTED) {
    if (left.why != DT_LEFT_NONE && notes->left.why == DT_LEFT_NONE) notes->left = left;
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
// many nodes) is left to compile_elements, which also writes the message.
// The descent keeps its own stack of open calls instead of recursing.
bool compile_simple(dt_context *ctx, const char *at, bool *calls_store) {
  struct open_call {
    int32_t index;
    int32_t count;
  };
  open_call open[DT_MAX_NODES];
  int32_t depth = 0;
  open[0] = {0, 0};
  int32_t used = ctx->used;
  bool store = false;
  for (;;) {
    if (used + 1 >= DT_MAX_NODES) return false;
    const char *token = skip_space(at);
    dt_node &node = ctx->nodes[used];
    const char *token_end;
    int32_t length = 0;
    const uint8_t classes = CLASSES.of[static_cast<unsigned char>(*token)];
    if ((classes & DIGIT) != 0) {
      uint64_t whole;
      token_end = scan_digits(token, &whole);
      // A plain integer has at most 15 digits: signed, it converts in one step.
      double number = static_cast<double>(static_cast<int64_t>(whole));
      if (!is_plain_integer(token, token_end) && !read_number(token, &number, &token_end)) return false;
      node.kind = NODE_NUMBER;
      node.number = number;
    } else if ((classes & NAME_START) != 0 &&
               ((classes & I_OR_N) == 0 || !reads_as_word_number(token))) {
      token_end = token + 1;
      while (is(*token_end, LABEL)) ++token_end;
      const dt_checker *row = dt_find_label(token, static_cast<size_t>(token_end - token));
      if (row == nullptr) return false;
      store |= row == &dt_checkers[DT_UCI_ROW];
      node.kind = NODE_CALL;
      node.checker = row;
    } else if ((classes & QUOTE) != 0) {
      const char *quote = token + 1;
      while (*quote != *token) {
        if (is(*quote, SCAN_STOP)) return false;
        ++quote;
      }
      node.kind = NODE_STRING;
      node.text = token + 1;
      length = static_cast<int32_t>(quote - token - 1);
      token_end = quote + 1;
    } else {
      double number;
      if (!may_start_number(*token) || !read_number(token, &number, &token_end)) return false;
      node.kind = NODE_NUMBER;
      node.number = number;
    }
    node.count = length;
    const int32_t index = used++;
    node.next = used;
    at = skip_space(token_end);
    node.end = at;
    open[depth].count += 1;
    if (node.kind == NODE_CALL && *at == '(') {
      open[++depth] = {index, 0};
      ++at;
      continue;
    }
    while (*at == ')' && depth > 0) {
      dt_node &call = ctx->nodes[open[depth].index];
      call.count = open[depth].count;
      call.next = used;
      --depth;
      at = skip_space(at + 1);
    }
    if (*at == ',') {
      ++at;
      continue;
    }
    if (*at != '\0' || depth != 0) return false;
    break;
  }
  dt_node &root = ctx->nodes[0];
  root.count = open[0].count;
  root.next = used;
  ctx->nodes[used] = dt_node{};
  ctx->used = used;
  *calls_store = store;
  return true;
}

}  // namespace

bool dt_compile_simple(dt_context *ctx, const char *text, bool *calls_store) {
  return compile_simple(ctx, text, calls_store);
}


namespace {

// The nodes the element [start, boundary) makes as compile_element reads
// it, no more than `most`: one, and its arguments' when it is a call with
// "(". Elements the compiler would refuse count as they stand.
int32_t count_element(const char *start, const char *boundary, int32_t most) {
  const char *token = skip_space(start);
  double number;
  const char *token_end = token;
  if (may_start_number(*token) && read_number(token, &number, &token_end)) return 1;
  if (*token == '\'' || *token == '"' || *token == '\0' || most <= 1) return 1;
  const char *label_end = token;
  while (label_end <= boundary && is(*label_end, LABEL)) ++label_end;
  const char *follower = skip_space(label_end);
  if (*follower != '(') return 1;
  const char *range_start = follower + 1;
  const char *range_end = arguments_end(range_start, boundary);
  int32_t count = 1;
  dt_left_element left{};
  split_elements<false, false>(
      range_start, range_end,
      [&](const char *element, const char *element_end) {
        count += count_element(element, element_end, most - count);
        return count < most;
      },
      &left);
  return count < most ? count : most;
}

}  // namespace

int32_t dt_count_nodes(const char *text, int32_t most) {
  int32_t count = 0;
  dt_left_element left{};
  split_elements<true, false>(
      text, nullptr,
      [&](const char *element, const char *boundary) {
        count += count_element(element, boundary, most - count);
        return count < most;
      },
      &left);
  return count < most ? count : most;
}

bool dt_compile_text(dt_context *ctx, const char *text) {
  return compile_elements<true, false>(ctx, text, nullptr, nullptr);
}

bool dt_compile_text(dt_context *ctx, const char *text, dt_compile_notes *notes) {
  if (notes != nullptr) {
    notes->element = nullptr;
    notes->left = dt_left_element{};
    const char *first = skip_space(text);
    const char *last = text + strlen(text);
    while (last > first && is(last[-1], SPACE)) --last;
    notes->start[0] = first;
    notes->finish[0] = last;
    notes->stopped = nullptr;
    notes->message = nullptr;
  }
  if (notes == nullptr) return dt_compile_text(ctx, text);
  return compile_elements<true, true>(ctx, text, nullptr, notes);
}
