// Reading UTF-8 as the tool's writers need it.
#pragma once

#include <stddef.h>

#include <string_view>

// The length of the well-formed UTF-8 sequence that starts `text` at `at`
// (shortest form, no surrogate, at most U+10FFFF), or 0 when the byte there
// starts none.
size_t utf8_sequence_length(std::string_view text, size_t at);
