// Byte classes of the POSIX locale, whatever locale the process has set.
#pragma once

constexpr bool dt_is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr bool dt_is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool dt_is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool dt_is_alnum(char c) { return dt_is_alpha(c) || dt_is_digit(c); }
constexpr bool dt_is_xdigit(char c) {
  return dt_is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char dt_to_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
