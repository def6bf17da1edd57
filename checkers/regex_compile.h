// Compiling a POSIX extended regular expression, read as glibc reads it in
// the C locale, into a regex_program.
#pragma once

#include <string_view>

#include "checkers/regex_program.h"

regex_status regex_compile(std::string_view pattern, const regex_room &room, regex_program *out);

// The bracket expression whose "[" stands just before *at, with *at moved
// past its "]": its bytes into `set` (already complemented for "[^").
regex_status regex_read_bracket(std::string_view pattern, size_t *at, regex_byteset *set);

// The bytes of "\w" (letters, digits, "_") and "\s" (white space).
regex_byteset regex_word_bytes();
regex_byteset regex_space_bytes();
