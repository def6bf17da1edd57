// JSON output for the tool: strings escaped so that every line parses,
// whatever bytes the value holds.
#pragma once

#include <stdio.h>

#include <string_view>

#include "text/buffer.h"

// Writes `text` as a JSON string, quotes included. `"`, `\` and control
// bytes are escaped, as are DEL and the C1 controls; well-formed UTF-8 is
// written as it stands. A byte that is not part of well-formed UTF-8 (0x80
// to 0xff) is written as \udcXX, XX its value: a lone low surrogate, which
// no text holds, so it reads back as no other character (U+00XX would: the
// byte 0xd0 as "\u00d0" is "Ð"), and the byte can still be told; this is
// the form Python's "surrogateescape" gives back as the byte.
void json_put_string(FILE *out, std::string_view text);
void json_put_string(byte_buffer &out, std::string_view text);
