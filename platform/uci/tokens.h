// Tokens of a package file: bare words, 'single-quoted' pieces (no
// escapes) and "double-quoted" pieces (a backslash makes the next byte
// stand for itself), adjacent pieces joined into one token.
#pragma once

#include <stddef.h>

#include <string_view>

// Where a scan stands in a text it may write to. The byte at `end` is a
// newline that the text does not hold, so that every loop stops at a line's
// end without also watching for the text's.
struct scanner {
  char *at;
  char *end;
  int line;               // of `at`, the first being 1
  const char *first_nul;  // in the text, or `end`: a scan stops on it, so
                          // it never lies behind `at`
  int first_span;         // the line where the first quoted piece that ran
                          // past its line end opened, or 0
};

// A scanner at the start of the `length` bytes at `text`, whose byte at
// `length` it sets to a newline.
scanner scanner_start(char *text, size_t length);

struct token {
  char *start;
  char *stop;    // just past the raw text: a blank, a newline or `end`
  int quotes;    // quoted pieces in it
  bool escaped;  // a backslash in a double-quoted piece
};

enum line_scan {
  LINE_READ,            // the line's words are read; the scan is past its newline
  LINE_UNTERMINATED,    // a quote that never closes, on the line of the quote
  LINE_NUL,             // a NUL byte, on its line
  LINE_TOO_MANY_WORDS,  // more words than room, on the line of the first
};

// No statement has more words.
constexpr int line_word_room = 3;

struct line_words {
  token words[line_word_room + 1];  // one more, scanned whole before it is refused
  int count;
  int line;           // where the first word starts
  line_scan failure;  // when the scan fails, and where
  int fault_line;
};

// Scans one line from s->at, skipping blanks and a comment: '#' where a
// token could begin runs to the end of the line. A newline inside quotes
// belongs to the token. Every word is scanned before too many are reported.
line_scan scan_line(scanner *s, line_words *out);


// decode_token for a token that has quoted pieces; out of line.
std::string_view decode_pieces(token *raw);

// The token's text, quotes removed and escapes resolved, written over its
// raw bytes and zero-terminated there (decoding never makes it longer and
// the byte at `stop` is no other token's). Call it once the token's line
// has been scanned.
inline std::string_view decode_token(token *raw) {
  char *const start = raw->start;
  const size_t raw_length = static_cast<size_t>(raw->stop - start);
  if (raw->quotes == 0) {
    *raw->stop = '\0';
    return std::string_view(start, raw_length);
  }
  // A lone quoted piece, the usual value, is its own text once its closing
  // quote becomes the terminator.
  if (raw->quotes == 1 && !raw->escaped && (*start == '\'' || *start == '"') && raw->stop[-1] == *start) {
    raw->stop[-1] = '\0';
    return std::string_view(start + 1, raw_length - 2);
  }
  return decode_pieces(raw);
}
