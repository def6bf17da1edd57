// The names a package file may hold.
#pragma once

constexpr bool store_is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Section and option names: letters, digits and '_'.
inline bool store_is_name(const char *text) {
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text)
    if (!store_is_name_char(*text)) return false;
  return true;
}

// Package names and section types may also hold '-'. A package name is a
// file name, so this is what keeps "..", "/" and "" out of paths.
inline bool store_is_type(const char *text) {
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text)
    if (!store_is_name_char(*text) && *text != '-') return false;
  return true;
}
