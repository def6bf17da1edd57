// Tokens of a package file: bare words, 'single-quoted' pieces (no
// escapes) and "double-quoted" pieces (a backslash makes the next byte
// stand for itself), adjacent pieces joined into one token.
#pragma once

#include <stddef.h>

struct token {
  const char *start;
  const char *stop;  // just past the raw text; decoding never makes it longer
  bool quoted;       // holds a quote; else its raw text is its text
};

enum token_scan {
  TOKEN_FOUND,         // *out holds the next token of the line
  TOKEN_LINE_END,      // past the newline, or at the end of the text
  TOKEN_UNTERMINATED,  // a quote that never closes; out->start is on it
  TOKEN_NUL,           // a NUL byte; out->start is on it
};

// Scans from *at (before `end`), skipping blanks and a comment: '#' where a
// token could begin runs to the end of the line. A newline inside quotes
// belongs to the token.
token_scan scan_token(const char **at, const char *end, token *out);

// Writes the token's bytes, quotes removed and escapes resolved, to `out`
// (room for stop - start bytes) and returns how many; adds no terminator.
size_t decode_token(const token *raw, char *out);
