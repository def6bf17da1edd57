// Lookups into the configuration store for the "uci" checker.
#pragma once

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <string_view>

#include "engine/context.h"

struct uci_element;

// The package, section or option that the path names, when it exists in
// ctx's store and is of `expected_type` (UCI_TYPE_PACKAGE, UCI_TYPE_SECTION
// or UCI_TYPE_OPTION); null otherwise, and when ctx has no store. `section`
// and `option` may be null.
uci_element *dt_uci_lookup(const dt_context *ctx, const char *package, const char *section,
                           const char *option, int expected_type);

// True when ctx's value equals the option's text, or one whole item of it
// when it is a list.
bool dt_uci_match_option(const dt_context *ctx, const char *package, const char *section,
                         const char *option);

// A uci call's first three arguments; only text literals count. Inline:
// the checker's own path, on which a call would cost every lookup.
struct dt_uci_arguments {
  std::string_view raw[3];
  bool present[3];
  size_t size;  // of the present ones, each with its terminator
};
inline dt_uci_arguments dt_uci_read_arguments(const dt_context *ctx, int32_t argc) {
  dt_uci_arguments a{{}, {false, false, false}, 0};
  for (int32_t at = 0; at < argc && at < 3; ++at) {
    a.present[at] = dt_arg_text(ctx, argc, at, &a.raw[at]);
    if (a.present[at]) a.size += a.raw[at].size() + 1;
  }
  return a;
}

// The usual arguments fit the caller's stack room: a check of many values
// then allocates nothing per value.
constexpr size_t DT_UCI_NAMES_ROOM = 256;

// The present arguments, each zero-terminated, with names[i] pointing at
// them (null when absent): in `room` (DT_UCI_NAMES_ROOM bytes) when they
// fit, else in one heap block that the caller frees (dt_uci_free_names);
// null when out of memory.
inline char *dt_uci_copy_names(const dt_uci_arguments &arguments, const char *names[3], char *room) {
  char *scratch = arguments.size <= DT_UCI_NAMES_ROOM ? room : static_cast<char *>(malloc(arguments.size));
  if (scratch == nullptr) return nullptr;
  char *at = scratch;
  for (int i = 0; i < 3; ++i) {
    names[i] = nullptr;
    if (!arguments.present[i]) continue;
    memcpy(at, arguments.raw[i].data(), arguments.raw[i].size());
    at[arguments.raw[i].size()] = '\0';
    names[i] = at;
    at += arguments.raw[i].size() + 1;
  }
  return scratch;
}

inline void dt_uci_free_names(char *scratch, char *room) {
  if (scratch != room) free(scratch);
}
