// Before editing anything here, read CONTRIBUTING.md at the project root.
// The writer of a reason's words into a caller's fixed buffer.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string_view>

// Quoted texts are cut, so a phrase stays short whatever the value.
constexpr size_t PHRASE_TEXT_CUT = 48;

// Appends to a fixed buffer, zero-terminated by its user; what does not fit
// is dropped, and `used` counts the whole phrase, as snprintf does.
struct phrase_writer {
  char *out;
  size_t size;
  size_t used = 0;

  void put(std::string_view text) {
    const size_t room = used + 1 < size ? size - 1 - used : 0;
    const size_t copied = text.size() < room ? text.size() : room;
    if (copied > 0) memcpy(out + used, text.data(), copied);
    used += text.size();
  }
  // As printf's %d writes it, without printf's set-up per figure.
  void number(int64_t n) {
    char digits[24];
    size_t at = sizeof digits;
    uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    do {
      digits[--at] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0) digits[--at] = '-';
    put(std::string_view(digits + at, sizeof digits - at));
  }
  // In single quotes, cut to PHRASE_TEXT_CUT bytes.
  void quoted(std::string_view text) {
    put("'");
    if (text.size() > PHRASE_TEXT_CUT) {
      put(std::string_view(text.data(), PHRASE_TEXT_CUT));
      put("...");
    } else {
      put(text);
    }
    put("'");
  }
};
