// What each byte is to the store's scans: one table, shared by the
// general scan and the usual line's inline one.
#pragma once

namespace store_bytes {

enum : unsigned char {
  BLANK = 1,        // between tokens; a carriage return too, so CRLF files read
  ENDS_WORD = 2,    // ends a run of plain word bytes: blanks, newline, quotes, NUL
  ENDS_DOUBLE = 4,  // ends a run inside double quotes: '"', '\\', newline, NUL
};

inline constexpr struct byte_classes {
  unsigned char of[256];
} CLASSES = [] {
  byte_classes table{};
  for (const char c : {' ', '\t', '\r', '\v', '\f'}) table.of[static_cast<unsigned char>(c)] |= BLANK | ENDS_WORD;
  for (const char c : {'\n', '\'', '"', '\0'}) table.of[static_cast<unsigned char>(c)] |= ENDS_WORD;
  for (const char c : {'"', '\\', '\n', '\0'}) table.of[static_cast<unsigned char>(c)] |= ENDS_DOUBLE;
  return table;
}();

inline constexpr bool is(char c, unsigned char what) { return (CLASSES.of[static_cast<unsigned char>(c)] & what) != 0; }

}  // namespace store_bytes
