// The names a package file may hold (bytes/name_bytes.h).
#pragma once

#include "bytes/name_bytes.h"

// Whether the zero-terminated text is non-empty and all of `kind` bytes.
inline bool store_is_all(const char *text, uint8_t kind) {
  const char *at = text;
  while (is_name_byte(*at, kind)) ++at;
  return *at == '\0' && at != text;
}

// Section and option names: letters, digits and '_'.
inline bool store_is_name(const char *text) { return store_is_all(text, NAME_BYTE); }

// Package names and section types may also hold '-'. A package name is a
// file name, so this is what keeps "..", "/" and "" out of paths.
inline bool store_is_type(const char *text) { return store_is_all(text, DASHED_NAME_BYTE); }
