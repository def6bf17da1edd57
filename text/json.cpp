/*
 * Writes a text as a quoted JSON string, either straight to a stdio stream or into a byte buffer.
 * Both writers test the byte at `at` in the same order: two-character escapes, other control
 * bytes, then the UTF-8 sequence that starts there. The rules are spelled out in each, so a change
 * to one must be made in the other or their outputs part. Neither returns an error; a buffer that
 * could not grow has `failed` set.
 */
#include "text/json.h"

#include <stdint.h>

#include "text/utf8.h"
#include "text/words.h"

namespace {

constexpr char HEX[] = "0123456789abcdef";

void put_unicode_escape(FILE *out, uint8_t code) {
  const char escape[] = {'\\', 'u', '0', '0', HEX[code >> 4], HEX[code & 0xf]};
  fwrite(escape, 1, sizeof escape, out);
}

// A byte of no UTF-8 (0x80 to 0xff) as the lone low surrogate U+DC80 + its
// value: no text holds one, so it never reads back as another character.
void put_byte_escape(FILE *out, uint8_t byte) {
  const char escape[] = {'\\', 'u', 'd', 'c', HEX[byte >> 4], HEX[byte & 0xf]};
  fwrite(escape, 1, sizeof escape, out);
}

}  // namespace

void json_put_string(FILE *out, std::string_view text) {
  putc('"', out);
  size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<uint8_t>(text[at]);
    switch (byte) {
      case '"': fputs("\\\"", out); ++at; continue;
      case '\\': fputs("\\\\", out); ++at; continue;
      case '\n': fputs("\\n", out); ++at; continue;
      case '\t': fputs("\\t", out); ++at; continue;
      case '\r': fputs("\\r", out); ++at; continue;
      default: break;
    }
    if (byte < 0x20 || byte == 0x7f) {
      put_unicode_escape(out, byte);
      ++at;
      continue;
    }
    const size_t length = utf8_sequence_length(text, at);
    if (length == 0) {
      put_byte_escape(out, byte);  // not UTF-8
      // One byte only, so that a well-formed sequence right after a stray byte is still found.
      ++at;
    } else if (length == 2 && byte == 0xc2 && static_cast<uint8_t>(text[at + 1]) < 0xa0) {
      put_unicode_escape(out, static_cast<uint8_t>(text[at + 1]));  // a C1 control
      at += 2;
    } else {
      fwrite(text.data() + at, 1, length, out);
      at += length;
    }
  }
  putc('"', out);
}

// The same bytes as above, a run of plain ASCII copied at once.
void json_put_string(byte_buffer &out, std::string_view text) {
  put_byte(out, '"');
  const char *const data = text.data();
  size_t at = 0;
  while (at < text.size()) {
    const size_t run = at;
    // Words are read only while eight bytes remain, which keeps word_at inside the text. A word
    // with a special byte is left to the next loop, which finds the exact place: with a quote at
    // offset 10, this loop stops at 8 and that one at 10.
    while (text.size() - at >= 8) {
      const uint64_t word = word_at(data + at);
      if (word_has_unprintable(word) || word_has(word, '"') || word_has(word, '\\')) break;
      at += 8;
    }
    while (at < text.size()) {
      const auto byte = static_cast<uint8_t>(data[at]);
      if (byte < 0x20 || byte >= 0x7f || byte == '"' || byte == '\\') break;
      ++at;
    }
    put_bytes(out, data + run, at - run);
    // The text ended with the run, so there is no byte at `at` to read.
    if (at == text.size()) break;
    const auto byte = static_cast<uint8_t>(data[at]);
    const char *escape = nullptr;
    switch (byte) {
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      case '\n': escape = "\\n"; break;
      case '\t': escape = "\\t"; break;
      case '\r': escape = "\\r"; break;
      default: break;
    }
    if (escape != nullptr) {
      put_bytes(out, escape, 2);
      ++at;
      continue;
    }
    if (byte < 0x20 || byte == 0x7f) {
      const char code[] = {'\\', 'u', '0', '0', HEX[byte >> 4], HEX[byte & 0xf]};
      put_bytes(out, code, sizeof code);
      ++at;
      continue;
    }
    const size_t length = utf8_sequence_length(text, at);
    if (length == 0) {
      const char code[] = {'\\', 'u', 'd', 'c', HEX[byte >> 4], HEX[byte & 0xf]};  // not UTF-8
      put_bytes(out, code, sizeof code);
      ++at;
    } else if (length == 2 && byte == 0xc2 && static_cast<uint8_t>(data[at + 1]) < 0xa0) {
      const auto c1 = static_cast<uint8_t>(data[at + 1]);  // a C1 control
      const char code[] = {'\\', 'u', '0', '0', HEX[c1 >> 4], HEX[c1 & 0xf]};
      put_bytes(out, code, sizeof code);
      at += 2;
    } else {
      put_bytes(out, data + at, length);
      at += length;
    }
  }
  put_byte(out, '"');
}
