// Where --schema reads its rules from: a file, or standard input for "-".
#pragma once

#include <dtcheck-schema.h>

// The name messages give standard input's rules as their source.
inline constexpr char SCHEMA_FROM_STDIN[] = "(standard input)";

// dts_load_file, or for "-" the whole of standard input (up to the limit of
// a file read whole) through dts_load_buffer. A fault of reading is a
// message like the schema library's, its status DTS_ERR_FILE.
int load_schema_source(const char *path, dts_schema **out, dts_message_fn on_message, void *data);
