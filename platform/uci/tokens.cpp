// Scanning checks everything a token can get wrong, so decoding can trust
// the span it is handed. One table tells each byte's part in the scan; the
// quoted pieces are scanned out of line, so that the loop over plain bytes
// stays small.
#include "tokens.h"

#include <string.h>

namespace {

enum : unsigned char {
  BLANK = 1,        // between tokens; a carriage return too, so CRLF files read
  ENDS_WORD = 2,    // ends a run of plain word bytes: blanks, newline, quotes, NUL
  ENDS_DOUBLE = 4,  // ends a run inside double quotes: '"', '\\', newline, NUL
};

constexpr struct byte_classes {
  unsigned char of[256];
} CLASSES = [] {
  byte_classes table{};
  for (const char c : {' ', '\t', '\r', '\v', '\f'}) table.of[static_cast<unsigned char>(c)] |= BLANK | ENDS_WORD;
  for (const char c : {'\n', '\'', '"', '\0'}) table.of[static_cast<unsigned char>(c)] |= ENDS_WORD;
  for (const char c : {'"', '\\', '\n', '\0'}) table.of[static_cast<unsigned char>(c)] |= ENDS_DOUBLE;
  return table;
}();

constexpr bool is(char c, unsigned char what) { return (CLASSES.of[static_cast<unsigned char>(c)] & what) != 0; }

int newlines(const char *from, const char *to) {
  int count = 0;
  while (const void *newline = memchr(from, '\n', static_cast<size_t>(to - from))) {
    ++count;
    from = static_cast<const char *>(newline) + 1;
  }
  return count;
}

line_scan failed(line_words *out, int line, line_scan why) {
  out->failure = why;
  out->fault_line = line;
  return why;
}

char *piece_failed(line_words *out, int line, line_scan why) {
  failed(out, line, why);
  return nullptr;
}

// The quoted piece or the NUL at p; past the piece, or null.
__attribute__((noinline)) char *scan_piece(scanner *s, char *p, token *word, line_words *out) {
  const char quote = *p++;
  if (quote == '\0') return piece_failed(out, s->line, LINE_NUL);
  ++word->quotes;
  if (quote == '\'') {
    // No escapes: the text runs to the next quote, and holds no NUL.
    char *close = static_cast<char *>(memchr(p, '\'', static_cast<size_t>(s->end - p)));
    if (close == nullptr) return piece_failed(out, s->line, LINE_UNTERMINATED);
    if (s->first_nul < close) return piece_failed(out, s->line + newlines(p, s->first_nul), LINE_NUL);
    s->line += newlines(p, close);
    return close + 1;
  }
  const int open_line = s->line;
  for (;; ++p) {
    while (!is(*p, ENDS_DOUBLE)) ++p;
    if (*p == '"') break;
    if (*p == '\\') {
      word->escaped = true;
      ++p;
    }
    if (p == s->end) return piece_failed(out, open_line, LINE_UNTERMINATED);
    if (*p == '\0') return piece_failed(out, s->line, LINE_NUL);
    if (*p == '\n') ++s->line;
  }
  return p + 1;
}

}  // namespace

scanner scanner_start(char *text, size_t length) {
  text[length] = '\n';
  const char *nul = static_cast<const char *>(memchr(text, '\0', length));
  return scanner{text, text + length, 1, nul != nullptr ? nul : text + length};
}

line_scan scan_line(scanner *s, line_words *out) {
  char *p = s->at;
  out->count = 0;
  for (;;) {
    while (is(*p, BLANK)) ++p;
    if (*p == '#') {
      char *newline = static_cast<char *>(memchr(p, '\n', static_cast<size_t>(s->end - p) + 1));
      if (s->first_nul < newline) return failed(out, s->line, LINE_NUL);
      p = newline;
    }
    if (*p == '\n') break;
    token *word = &out->words[out->count];
    *word = token{p, p, s->line, 0, false};
    for (;;) {
      while (!is(*p, ENDS_WORD)) ++p;
      if (is(*p, BLANK) || *p == '\n') break;
      p = scan_piece(s, p, word, out);
      if (p == nullptr) return out->failure;
    }
    word->stop = p;
    if (out->count == line_word_room) return failed(out, out->words[0].line, LINE_TOO_MANY_WORDS);
    ++out->count;
  }
  if (p != s->end) ++p, ++s->line;
  s->at = p;
  return LINE_READ;
}

std::string_view decode_pieces(token *raw) {
  char *const start = raw->start;
  char *out = start;
  for (const char *p = start; p != raw->stop;) {
    const char c = *p++;
    if (c == '\'') {
      const char *close = static_cast<const char *>(memchr(p, '\'', static_cast<size_t>(raw->stop - p)));
      memmove(out, p, static_cast<size_t>(close - p));
      out += close - p;
      p = close + 1;
    } else if (c == '"') {
      for (; *p != '"'; ++p) {
        if (*p == '\\') ++p;
        *out++ = *p;
      }
      ++p;
    } else {
      *out++ = c;
    }
  }
  *out = '\0';
  return std::string_view(start, static_cast<size_t>(out - start));
}
