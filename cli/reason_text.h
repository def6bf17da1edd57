// A reason written out: shown for a terminal, or as a JSON object. The
// words come from reason/words.h; these only print them.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string_view>

#include "reason/words.h"

// For a package that is not there, " in DIR" after the `length` bytes of
// `phrase` (of `size`): the directory the store read, as the tool set it.
// The new length.
size_t name_store_directory(char *phrase, size_t length, size_t size, const dt_reason &reason);

// The phrase shown for a terminal (text/shown.h).
void put_reason_shown(FILE *out, const dt_reason &reason, const reason_subject &subject);

// {"code": name, "phrase": ..., "figures": [...]}, with "detail" when the
// store gave one.
void put_reason_json(FILE *out, const dt_reason &reason, const reason_subject &subject);

// The same object for a phrase already worded; with "alternative", the
// "or" argument the value was meant for, and "piece", the list's piece it
// failed in (from 1), when there is one.
void put_worded_reason_json(FILE *out, const dt_reason &reason, const char *phrase, size_t length,
                            std::string_view alternative = {}, int32_t piece = 0);
