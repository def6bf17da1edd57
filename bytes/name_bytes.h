// Before editing anything here, read CONTRIBUTING.md at the project root.
// The bytes of names, one table for every room that reads them: the store's
// package, section and option names, the "uciname" and "hostname" checkers,
// the compiler's labels and the schema's paths. Letters, digits and "_" make
// a name; "-" may also stand in a dashed one (a host name label, a package
// name or section type). No byte of 0x80 or above is in either, whatever the
// locale. Header-only and below every library, so that the store, which
// knows nothing of the engine, shares it too.
#pragma once

#include <stdint.h>

constexpr uint8_t NAME_BYTE = 1;         // letters, digits and "_"
constexpr uint8_t DASHED_NAME_BYTE = 2;  // the same and "-"

struct name_byte_table {
  uint8_t of[256];
};

inline constexpr name_byte_table name_bytes = [] {
  name_byte_table table{};
  for (int c = 0; c < 128; ++c) {
    const bool name = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    table.of[c] = static_cast<uint8_t>((name ? NAME_BYTE : 0) | (name || c == '-' ? DASHED_NAME_BYTE : 0));
  }
  return table;
}();

// Whether byte `c` is of `kind` (NAME_BYTE or DASHED_NAME_BYTE).
constexpr bool is_name_byte(char c, uint8_t kind = NAME_BYTE) {
  return (name_bytes.of[static_cast<unsigned char>(c)] & kind) != 0;
}
