// Number conversion as libc does it in the POSIX locale, whatever locale the
// calling process has set (a decimal comma must never change an answer).
#pragma once

#include <locale.h>
#include <stdlib.h>

// glibc hands out its built-in "C" locale object here without allocating.
inline locale_t dt_c_locale() { return newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr)); }

// strtod in the POSIX locale; `*end` is where the conversion stopped.
inline double dt_strtod(const char *text, const char **end) {
  char *stop = nullptr;
  const double number = strtod_l(text, &stop, dt_c_locale());
  *end = stop;
  return number;
}
