// Text from hostile input, made safe for a terminal.
#pragma once

#include <stdio.h>

#include <string_view>

// Writes `text` so that no byte of it can drive a terminal: printable ASCII
// as it stands, a backslash as \\, tab, newline and carriage return as \t,
// \n and \r, every other byte as \xHH. Distinct texts stay distinct.
void put_shown(FILE *out, std::string_view text);
