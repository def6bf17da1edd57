// Where libc's strtol, strtoul and strtod stop on a text in the POSIX locale,
// and what strtol and strtoul read there, without a locale or errno.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "engine/chars.h"

// True when a conversion that began at `text` and stopped at `end` took the
// whole text: at least one byte, and nothing after it.
constexpr bool dt_is_whole(const char *text, const char *end) {
  return end != text && *end == '\0';
}

// A base that strtol and strtoul accept: 0 (taken from the prefix) or 2 to 36.
constexpr bool dt_is_conversion_base(int32_t base) {
  return base == 0 || (base >= 2 && base <= 36);
}

// The digit a byte stands for in bases up to 36; 36 for every other byte.
constexpr unsigned dt_digit_value(char c) {
  const unsigned byte = static_cast<unsigned char>(c);
  if (byte - '0' < 10) return byte - '0';
  // Only 'A'..'Z' and 'a'..'z' land on 'a'..'z' when bit 5 is set.
  const unsigned folded = byte | 0x20;
  if (folded - 'a' < 26) return folded - 'a' + 10;
  return 36;
}

// What strtol and strtoul read at the start of a text.
struct dt_integer_text {
  const char *end;     // where the conversion stops; the text itself when it reads nothing
  uint64_t magnitude;  // the digits' value; UINT64_MAX when it does not fit
  bool negative;       // a "-" stood before the digits
  bool overflow;       // the digits' value is 2^64 or more
};

namespace dt_detail {

// What every conversion reads before its digits: white space, then one "+"
// or "-". Moves `*at` past them; true when the sign was "-".
constexpr bool skip_space_and_sign(const char **at) {
  while (dt_is_space(**at)) ++*at;
  if (**at != '-' && **at != '+') return false;
  return *(*at)++ == '-';
}

}  // namespace dt_detail

// Reads as strtol and strtoul do: white space, one sign, then digits of
// `base`, which must pass dt_is_conversion_base. Base 0 takes "0x" or "0X"
// as hexadecimal, a leading "0" as octal and anything else as decimal; base
// 16 allows the "0x". A "0x" with no hexadecimal digit after it reads as 0,
// stopping at the "x".
[[gnu::always_inline]] inline dt_integer_text dt_scan_integer(const char *text, int32_t base) {
  const char *at = text;
  const bool negative = dt_detail::skip_space_and_sign(&at);
  bool prefixed = false;
  if (at[0] == '0') {
    if ((base == 0 || base == 16) && (at[1] | 0x20) == 'x') {
      base = 16;
      at += 2;
      prefixed = true;
    } else if (base == 0) {
      base = 8;
    }
  } else if (base == 0) {
    base = 10;
  }

  const char *digits = at;
  const uint64_t radix = static_cast<uint64_t>(base);
  uint64_t magnitude = 0;
  bool overflow = false;
  for (unsigned digit; (digit = dt_digit_value(*at)) < radix; ++at) {
    overflow |= __builtin_mul_overflow(magnitude, radix, &magnitude);
    overflow |= __builtin_add_overflow(magnitude, digit, &magnitude);
  }
  if (at == digits) return {prefixed ? digits - 1 : text, 0, negative, false};
  return {at, overflow ? UINT64_MAX : magnitude, negative, overflow};
}

// The commonest whole number: 1 to 18 decimal digits, the first not "0",
// and nothing else. strtol in base 0 reads such a text as decimal (no
// prefix, no sign, no white space) and cannot overflow on it, so its value is
// the digits'. False for every other text, which the full scan reads.
constexpr size_t DT_PLAIN_DECIMAL_DIGITS = 18;

inline bool dt_read_plain_decimal(const char *text, int64_t *out) {
  unsigned digit = static_cast<unsigned char>(text[0]) - unsigned{'1'};
  if (digit > 8) return false;
  uint64_t value = digit + 1;  // wraps harmlessly past 18 digits, which are refused
  const char *at = text + 1;
  for (; (digit = static_cast<unsigned char>(*at) - unsigned{'0'}) < 10; ++at) value = value * 10 + digit;
  if (*at != '\0' || static_cast<size_t>(at - text) > DT_PLAIN_DECIMAL_DIGITS) return false;
  *out = static_cast<int64_t>(value);
  return true;
}

// dt_scan_integer(text, 10), quicker on the common text that starts with a
// decimal digit: no white space, sign or prefix is read there, and 19 digits
// stay below 2^64, so such a reading needs no overflow test. Longer runs of
// digits, and every other text, take the full scan.
constexpr size_t DT_DECIMAL_DIGITS_EXACT = 19;

[[gnu::always_inline]] inline dt_integer_text dt_scan_decimal(const char *text) {
  uint64_t magnitude = 0;
  const char *at = text;
  for (unsigned digit; (digit = static_cast<unsigned char>(*at) - unsigned{'0'}) < 10; ++at) {
    magnitude = magnitude * 10 + digit;  // wraps harmlessly past 19 digits, which the full scan reads
  }
  const size_t digits = static_cast<size_t>(at - text);
  if (digits - 1 < DT_DECIMAL_DIGITS_EXACT) return {at, magnitude, false, false};
  return dt_scan_integer(text, 10);
}

// strtol's result: the signed value, saturated at the 64-bit limits.
constexpr int64_t dt_as_long(const dt_integer_text &number) {
  if (number.negative) {
    if (number.magnitude > static_cast<uint64_t>(INT64_MAX) + 1) return INT64_MIN;
    return static_cast<int64_t>(0 - number.magnitude);
  }
  if (number.magnitude > static_cast<uint64_t>(INT64_MAX)) return INT64_MAX;
  return static_cast<int64_t>(number.magnitude);
}

// What strtod reads at the start of a text.
enum dt_float_form : int32_t {
  DT_FLOAT_NONE,      // no number: the conversion stops at the text itself
  DT_FLOAT_FINITE,    // digits; may still be too large for a double
  DT_FLOAT_INFINITE,  // "inf" or "infinity"
  DT_FLOAT_NAN,       // "nan", optionally with "(...)"
};

struct dt_float_text {
  const char *end;  // where the conversion stops
  bool negative;    // a "-" stood before the number
  dt_float_form form;
};

namespace dt_detail {

// True when `text` starts with `word` (lower-case letters), ASCII case ignored.
constexpr bool starts_folded(const char *text, const char *word) {
  for (; *word != '\0'; ++text, ++word) {
    if ((*text | 0x20) != *word) return false;
  }
  return true;
}

// An exponent: the marker, an optional sign and at least one decimal digit.
// Returns where it ends, or `at` when there is none.
constexpr const char *skip_exponent(const char *at, char marker) {
  if ((*at | 0x20) != marker) return at;
  const char *digits = at + 1;
  if (*digits == '+' || *digits == '-') ++digits;
  if (!dt_is_digit(*digits)) return at;
  while (dt_is_digit(*digits)) ++digits;
  return digits;
}

}  // namespace dt_detail

// Reads as strtod does: white space, one sign, then a decimal number with
// optional fraction and "e" exponent, a "0x" number with optional fraction and
// "p" exponent, "inf", "infinity" or "nan" with an optional "(" letters,
// digits and "_" ")". A "0x" without a hexadecimal digit reads as 0, stopping
// at the "x"; an exponent or "(...)" that is not complete is not read.
inline dt_float_text dt_scan_float(const char *text) {
  using dt_detail::skip_exponent;
  using dt_detail::starts_folded;
  const char *at = text;
  const bool negative = dt_detail::skip_space_and_sign(&at);

  if (!dt_is_digit(*at) && !(*at == '.' && dt_is_digit(at[1]))) {
    if (starts_folded(at, "inf")) {
      at += starts_folded(at + 3, "inity") ? 8 : 3;
      return {at, negative, DT_FLOAT_INFINITE};
    }
    if (starts_folded(at, "nan")) {
      at += 3;
      if (*at == '(') {
        const char *close = at + 1;
        while (dt_is_alnum(*close) || *close == '_') ++close;
        if (*close == ')') at = close + 1;
      }
      return {at, negative, DT_FLOAT_NAN};
    }
    return {text, false, DT_FLOAT_NONE};
  }

  if (at[0] == '0' && (at[1] | 0x20) == 'x') {
    const char *digits = at + 2;
    if (!dt_is_xdigit(*digits) && !(*digits == '.' && dt_is_xdigit(digits[1]))) {
      return {at + 1, negative, DT_FLOAT_FINITE};
    }
    while (dt_is_xdigit(*digits)) ++digits;
    if (*digits == '.') {
      ++digits;
      while (dt_is_xdigit(*digits)) ++digits;
    }
    return {skip_exponent(digits, 'p'), negative, DT_FLOAT_FINITE};
  }

  while (dt_is_digit(*at)) ++at;
  if (*at == '.') {
    ++at;
    while (dt_is_digit(*at)) ++at;
  }
  return {skip_exponent(at, 'e'), negative, DT_FLOAT_FINITE};
}
