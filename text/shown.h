// Text from hostile input, made safe for a terminal.
#pragma once

#include <stdio.h>

#include <string_view>

#include "text/buffer.h"

// Writes `text` so that no byte of it can drive a terminal: printable ASCII
// as it stands, a backslash as \\, tab, newline and carriage return as \t,
// \n and \r, every other byte as \xHH. Distinct texts stay distinct.
void put_shown(FILE *out, std::string_view text);
void put_shown(byte_buffer &out, std::string_view text);

// The same text into `out`: at most `size` bytes with a terminator (when
// size > 0), cut as snprintf cuts; the length of the whole shown text.
size_t shown_into(char *out, size_t size, std::string_view text);
