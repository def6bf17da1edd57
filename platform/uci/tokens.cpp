// Scanning checks everything a token can get wrong, so decoding can trust
// the span it is handed. One table tells each byte's part in the scan;
// memchr finds line ends and closing quotes; the rarer pieces (double
// quotes, a quote over lines, a NUL) are scanned out of line, so that the
// loops over plain bytes stay small.
#include "platform/uci/tokens.h"

#include <stdint.h>
#include <string.h>

#include "platform/uci/byte_classes.h"

using namespace store_bytes;

namespace {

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
__attribute__((noinline)) char *scan_piece(scanner *s, char *p, bool *escaped, line_words *out) {
  const char quote = *p++;
  if (quote == '\0') return piece_failed(out, s->line, LINE_NUL);
  if (quote == '\'') {
    // No escapes: the text runs to the next quote, and holds no NUL.
    char *close = static_cast<char *>(memchr(p, '\'', static_cast<size_t>(s->end - p)));
    if (close == nullptr) return piece_failed(out, s->line, LINE_UNTERMINATED);
    if (s->first_nul < close) return piece_failed(out, s->line + newlines(p, s->first_nul), LINE_NUL);
    const int spanned = newlines(p, close);
    if (spanned != 0 && s->first_span == 0) s->first_span = s->line;
    s->line += spanned;
    return close + 1;
  }
  const int open_line = s->line;
  for (;; ++p) {
    while (!is(*p, ENDS_DOUBLE)) ++p;
    if (*p == '"') break;
    if (*p == '\\') {
      *escaped = true;
      ++p;
    }
    if (p == s->end) return piece_failed(out, open_line, LINE_UNTERMINATED);
    if (*p == '\0') return piece_failed(out, s->line, LINE_NUL);
    if (*p == '\n') {
      if (s->first_span == 0) s->first_span = open_line;
      ++s->line;
    }
  }
  return p + 1;
}

// The word at p, into *word; past it, or null.
char *scan_word(scanner *s, char *p, char **line_end, token *word, line_words *out) {
  word->start = p;
  word->quotes = 0;
  word->escaped = false;
  for (;; ++word->quotes) {
    while (!is(*p, ENDS_WORD)) ++p;
    if (*p == '\'') {
      // The usual piece: closed on its own line, no NUL in it.
      char *close = static_cast<char *>(memchr(p + 1, '\'', static_cast<size_t>(*line_end - p - 1)));
      if (close != nullptr && close < s->first_nul) {
        p = close + 1;
        continue;
      }
    } else if (is(*p, BLANK) || *p == '\n') {
      break;
    }
    p = scan_piece(s, p, &word->escaped, out);
    if (p == nullptr) return nullptr;
    if (p > *line_end) *line_end = static_cast<char *>(memchr(p, '\n', static_cast<size_t>(s->end - p) + 1));
  }
  word->stop = p;
  return p;
}

}  // namespace

scanner scanner_start(char *text, size_t length) {
  text[length] = '\n';
  const char *nul = static_cast<const char *>(memchr(text, '\0', length));
  return scanner{text, text + length, 1, nul != nullptr ? nul : text + length, 0};
}

line_scan scan_line(scanner *s, line_words *out) {
  char *p = s->at;
  // The first newline from p on, moved when a quoted piece runs past it.
  char *line_end = static_cast<char *>(memchr(p, '\n', static_cast<size_t>(s->end - p) + 1));
  out->line = s->line;  // lines change only inside quotes, after the first word starts
  int count = 0;
  for (;; ++count) {
    while (is(*p, BLANK)) ++p;
    if (*p == '#') {
      if (s->first_nul < line_end) return failed(out, s->line, LINE_NUL);
      p = line_end;
    }
    if (*p == '\n') break;
    p = scan_word(s, p, &line_end, &out->words[count], out);
    if (p == nullptr) return out->failure;
    if (count == line_word_room) return failed(out, out->line, LINE_TOO_MANY_WORDS);
  }
  out->count = count;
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
