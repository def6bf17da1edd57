#include "text/buffer.h"

#include <stdlib.h>

namespace {

// No room is left, so that nothing written after a lost piece lands.
bool fail(byte_buffer &b) {
  b.failed = true;
  b.room = b.used;
  return false;
}

}  // namespace

bool byte_buffer_grow(byte_buffer &b, size_t more) {
  if (b.failed) return false;
  size_t room = b.room < 256 ? 256 : b.room;
  while (room - b.used < more) {
    if (room > SIZE_MAX / 2) return fail(b);
    room *= 2;
  }
  char *grown = static_cast<char *>(b.heap ? realloc(b.data, room) : malloc(room));
  if (grown == nullptr) return fail(b);
  if (!b.heap && b.used > 0) memcpy(grown, b.data, b.used);
  b.data = grown;
  b.room = room;
  b.heap = true;
  return true;
}

void byte_buffer_free(byte_buffer &b) {
  if (b.heap) free(b.data);
  b = byte_buffer{};
}

void put_decimal(byte_buffer &b, int64_t number) {
  char digits[24];
  size_t at = sizeof digits;
  // Negated as unsigned, so that the least number has its digits too.
  uint64_t rest = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  do {
    digits[--at] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (number < 0) digits[--at] = '-';
  put_bytes(b, digits + at, sizeof digits - at);
}
