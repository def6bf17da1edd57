// The usual option line, scanned inline where the reader loops over lines:
// most lines of a store are such lines.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string_view>

#include "bytes/name_bytes.h"
#include "platform/uci/byte_classes.h"
#include "platform/uci/tokens.h"

// The commonest line, `option NAME VALUE` or `list NAME VALUE`, with a
// valid NAME and a VALUE that is one bare word or one single-quoted piece
// closed on its line, blanks around them and nothing after.
struct usual_option {
  bool list;
  int line;
  std::string_view name;  // zero-terminated in the text
  const char *value;      // zero-terminated in the text
};

// The first four bytes at p, as one word: two words are equal when their
// bytes are, whatever the byte order.
inline uint32_t four_bytes(const char *p) {
  uint32_t word;
  memcpy(&word, p, sizeof word);
  return word;
}

// Scans such a line from s->at into *out, its name and value terminated in
// place, and moves past it. Any other line, a malformed one too, is left
// untouched for scan_line, which reads it to the same records: false.
inline bool scan_usual_option(scanner *s, usual_option *out) {
  using namespace store_bytes;
  char *p = s->at;
  while (is(*p, BLANK)) ++p;
  // Room for the longer keyword, its blank and a byte, so that reading
  // them stays within the text.
  if (s->end - p < 8) return false;
  const uint32_t first = four_bytes(p);
  if (first == four_bytes("opti") && p[4] == 'o' && p[5] == 'n' && is(p[6], BLANK)) {
    out->list = false;
    p += 7;
  } else if (first == four_bytes("list") && is(p[4], BLANK)) {
    out->list = true;
    p += 5;
  } else {
    return false;
  }
  while (is(*p, BLANK)) ++p;
  char *const name = p;
  while (is_name_byte(*p)) ++p;
  if (p == name || !is(*p, BLANK)) return false;
  char *const name_end = p;
  while (is(*p, BLANK)) ++p;
  char *value = p, *value_end;
  if (*p == '\'') {
    ++value;
    char *const line_end = static_cast<char *>(memchr(value, '\n', static_cast<size_t>(s->end - value) + 1));
    if (s->first_nul < line_end) return false;
    value_end = static_cast<char *>(memchr(value, '\'', static_cast<size_t>(line_end - value)));
    if (value_end == nullptr) return false;
    p = value_end + 1;
  } else {
    if (*p == '#') return false;  // a comment where the value should be
    while (!is(*p, ENDS_WORD)) ++p;
    // No value at all; a quote or a NUL after it fails the line's end.
    if (p == value) return false;
    value_end = p;
  }
  while (is(*p, BLANK)) ++p;
  if (*p != '\n') return false;
  *name_end = '\0';
  *value_end = '\0';
  out->line = s->line;
  out->name = std::string_view(name, static_cast<size_t>(name_end - name));
  out->value = value;
  if (p != s->end) ++p, ++s->line;
  s->at = p;
  return true;
}
