// The names a package file may hold.
#pragma once

constexpr bool store_is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// One lookup a byte: bit 1 for a name's bytes, bit 2 for a type's.
struct store_name_bytes {
  unsigned char of[256];
};
inline constexpr store_name_bytes store_name_table = [] {
  store_name_bytes table{};
  for (int c = 0; c < 256; ++c) {
    const bool name = store_is_name_char(static_cast<char>(c));
    table.of[c] = static_cast<unsigned char>((name ? 1 : 0) | (name || c == '-' ? 2 : 0));
  }
  return table;
}();

// Whether the zero-terminated text is non-empty and all of `kind` bytes.
inline bool store_is_all(const char *text, unsigned char kind) {
  const char *at = text;
  while ((store_name_table.of[static_cast<unsigned char>(*at)] & kind) != 0) ++at;
  return *at == '\0' && at != text;
}

// Section and option names: letters, digits and '_'.
inline bool store_is_name(const char *text) { return store_is_all(text, 1); }

// Package names and section types may also hold '-'. A package name is a
// file name, so this is what keeps "..", "/" and "" out of paths.
inline bool store_is_type(const char *text) { return store_is_all(text, 2); }
