// Entry points beside dt_parse, for the project's own tools.
#pragma once

// Compiles `code` once as dt_parse would, writing its syntax message if it
// is malformed. True when it compiles.
bool dt_check_syntax(const char *code);
