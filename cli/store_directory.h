// The store directories a run was given, checked before it reads any.
#pragma once

#include "cli/options.h"

// Whether every --confdir names a directory that can be read; each one that
// does not is told on stderr, in one line, as --schema tells it.
bool store_directories_usable(const tool_options &options);
