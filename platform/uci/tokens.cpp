// Scanning checks everything a token can get wrong, so decoding can trust
// the span it is handed.
#include "tokens.h"

#include <string.h>

namespace {

// Blanks between tokens; a carriage return too, so CRLF files read.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The bytes that end a run of plain word bytes: blanks, the newline,
// quotes and NUL. One lookup per byte of a bare word.
constexpr struct word_stops {
  bool of[256];
} STOPS = [] {
  word_stops table{};
  for (int c = 0; c < 256; ++c) {
    const char b = static_cast<char>(c);
    table.of[c] = is_blank(b) || b == '\n' || b == '\'' || b == '"' || b == '\0';
  }
  return table;
}();

constexpr bool stops_word(char c) { return STOPS.of[static_cast<unsigned char>(c)]; }

// Where a scan failed, and why.
token_scan bad(token *out, const char *where, token_scan why) {
  out->start = where;
  out->stop = where;
  return why;
}

}  // namespace

token_scan scan_token(const char **at, const char *end, token *out) {
  const char *p = *at;
  while (p != end && is_blank(*p)) ++p;
  if (p != end && *p == '#') {
    while (p != end && *p != '\n') {
      if (*p == '\0') return bad(out, p, TOKEN_NUL);
      ++p;
    }
  }
  if (p == end || *p == '\n') {
    *at = p == end ? p : p + 1;
    return TOKEN_LINE_END;
  }
  out->start = p;
  out->quoted = false;
  while (p != end && *p != '\n' && !is_blank(*p)) {
    while (p != end && !stops_word(*p)) ++p;
    if (p == end || *p == '\n' || is_blank(*p)) break;
    const char *open = p;
    const char c = *p++;
    if (c == '\0') return bad(out, open, TOKEN_NUL);
    if (c != '\'' && c != '"') continue;
    out->quoted = true;
    if (c == '\'') {
      // No escapes: the text runs to the next quote, and holds no NUL.
      const char *close = static_cast<const char *>(memchr(p, '\'', static_cast<size_t>(end - p)));
      if (close == nullptr) return bad(out, open, TOKEN_UNTERMINATED);
      const char *nul = static_cast<const char *>(memchr(p, '\0', static_cast<size_t>(close - p)));
      if (nul != nullptr) return bad(out, nul, TOKEN_NUL);
      p = close + 1;
      continue;
    }
    for (;;) {
      if (p == end) return bad(out, open, TOKEN_UNTERMINATED);
      if (*p == c) break;
      if (c == '"' && *p == '\\' && ++p == end) return bad(out, open, TOKEN_UNTERMINATED);
      if (*p == '\0') return bad(out, p, TOKEN_NUL);
      ++p;
    }
    ++p;  // the closing quote
  }
  out->stop = p;
  *at = p;
  return TOKEN_FOUND;
}

size_t decode_token(const token *raw, char *out) {
  if (!raw->quoted) {
    memcpy(out, raw->start, static_cast<size_t>(raw->stop - raw->start));
    return static_cast<size_t>(raw->stop - raw->start);
  }
  size_t length = 0;
  for (const char *p = raw->start; p != raw->stop;) {
    const char c = *p++;
    if (c != '\'' && c != '"') {
      out[length++] = c;
      continue;
    }
    if (c == '\'') {
      const char *close = static_cast<const char *>(memchr(p, '\'', static_cast<size_t>(raw->stop - p)));
      memcpy(out + length, p, static_cast<size_t>(close - p));
      length += static_cast<size_t>(close - p);
      p = close + 1;
      continue;
    }
    while (*p != c) {
      if (*p == '\\') ++p;
      out[length++] = *p++;
    }
    ++p;
  }
  return length;
}
