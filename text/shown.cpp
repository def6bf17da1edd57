/*
 * Turns bytes into printable ASCII for a buffer, a stdio stream or a fixed array. The buffer
 * writer copies plain runs whole and escapes the bytes between them; the stream writer feeds it
 * one piece at a time. shown_into goes byte by byte with its own copy of the escape rules, so the
 * two must be changed together.
 */
#include "text/shown.h"

#include <stdint.h>

#include "text/words.h"

namespace {

constexpr char HEX[] = "0123456789abcdef";

bool plain(uint8_t byte) { return byte >= 0x20 && byte <= 0x7e && byte != '\\'; }

// Where the run of plain bytes from `at` ends: eight at a time while whole
// words are plain.
const char *plain_run_end(const char *at, const char *end) {
  while (end - at >= 8) {
    const uint64_t word = word_at(at);
    if (word_has_unprintable(word) || word_has(word, '\\')) break;
    at += 8;
  }
  while (at < end && plain(static_cast<uint8_t>(*at))) ++at;
  return at;
}

}  // namespace

void put_shown(byte_buffer &out, std::string_view text) {
  const char *at = text.data(), *const end = at + text.size();
  while (at < end) {
    const char *run = at;
    at = plain_run_end(at, end);
    put_bytes(out, run, static_cast<size_t>(at - run));
    if (at == end) break;
    const auto byte = static_cast<uint8_t>(*at++);
    switch (byte) {
      case '\\': put_bytes(out, "\\\\", 2); break;
      case '\t': put_bytes(out, "\\t", 2); break;
      case '\n': put_bytes(out, "\\n", 2); break;
      case '\r': put_bytes(out, "\\r", 2); break;
      default: {
        const char escape[] = {'\\', 'x', HEX[byte >> 4], HEX[byte & 0xf]};
        put_bytes(out, escape, sizeof escape);
      }
    }
  }
}

// In pieces through storage of its own, which never grows: a byte is at
// most four shown.
void put_shown(FILE *out, std::string_view text) {
  constexpr size_t piece = 256;
  char room[4 * piece];
  for (size_t at = 0; at < text.size(); at += piece) {
    // Marked as not on the heap, since `room` is on the stack. A piece may end inside a UTF-8
    // sequence without harm, as each byte is escaped by itself: 600 bytes go out as 256, 256 and
    // 88.
    byte_buffer shown{room, 0, sizeof room, false};
    put_shown(shown, std::string_view(text.data() + at, text.size() - at < piece ? text.size() - at : piece));
    fwrite(shown.data, 1, shown.used, out);
  }
}

size_t shown_into(char *out, size_t size, std::string_view text) {
  size_t used = 0;
  const auto put = [&](const char *bytes, size_t count) {
    // `used` counts on past the end, while the last place is kept for the terminator. With size 4,
    // "ab" and a newline store `ab\` and return 4, so a cut can fall inside an escape.
    for (size_t i = 0; i < count; ++i, ++used)
      if (used + 1 < size) out[used] = bytes[i];
  };
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x20 && byte <= 0x7e && byte != '\\') {
      put(&c, 1);
      continue;
    }
    switch (byte) {
      case '\\': put("\\\\", 2); break;
      case '\t': put("\\t", 2); break;
      case '\n': put("\\n", 2); break;
      case '\r': put("\\r", 2); break;
      default: {
        const char escape[] = {'\\', 'x', HEX[byte >> 4], HEX[byte & 0xf]};
        put(escape, sizeof escape);
      }
    }
  }
  // With size 0 nothing is written at all, and the call only measures.
  if (size > 0) out[used < size ? used : size - 1] = '\0';
  return used;
}
