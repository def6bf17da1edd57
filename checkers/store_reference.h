// Lookups into the configuration store for the "uci" checker.
#pragma once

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
