// A growing run of bytes that the tool's writers fill, written out with one
// call: a violation's line, or a fleet directory's whole report. Formatting
// through many small stdio calls cost more than checking the values.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string_view>

struct byte_buffer {
  char *data = nullptr;
  size_t used = 0, room = 0;
  bool heap = true;     // false while `data` is the caller's own storage
  bool failed = false;  // a growth found no memory: everything after it is dropped
};

// Room for `more` bytes past `used`; false (and `failed`) when there is none.
bool byte_buffer_grow(byte_buffer &b, size_t more);
// Frees what the buffer took from the heap; it is empty after.
void byte_buffer_free(byte_buffer &b);

inline void put_bytes(byte_buffer &b, const char *bytes, size_t count) {
  if (count == 0 || (count > b.room - b.used && !byte_buffer_grow(b, count))) return;
  memcpy(b.data + b.used, bytes, count);
  b.used += count;
}
inline void put_text(byte_buffer &b, std::string_view text) { put_bytes(b, text.data(), text.size()); }
inline void put_byte(byte_buffer &b, char c) {
  if (b.used == b.room && !byte_buffer_grow(b, 1)) return;
  b.data[b.used++] = c;
}

// A number in decimal, with its minus sign.
void put_decimal(byte_buffer &b, int64_t number);
