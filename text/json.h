// JSON output for the tool: strings escaped so that every line parses,
// whatever bytes the value holds.
#pragma once

#include <stdio.h>

#include <string_view>

// Writes `text` as a JSON string, quotes included. `"`, `\` and control
// bytes are escaped, as are DEL and the C1 controls; well-formed UTF-8 is
// written as it stands. A byte that is not part of well-formed UTF-8 is
// written as \u00XX of its own value, so the line stays valid JSON and the
// byte can still be told.
void json_put_string(FILE *out, std::string_view text);
