// The engine writes a malformed expression's message to standard output;
// the schema reader wants it as text, to report it with the rule's line.
#pragma once

#include <stddef.h>

struct message_capture {
  int saved_stdout;  // -1 when standard output was closed
  int pipe_read;     // -1 when nothing is captured
};

// From here on, what is written to standard output is kept for
// capture_take. Without a pipe nothing is captured and the messages go on
// where they went.
message_capture capture_start();

// Copies what standard output took since the last call into `text` (size
// bytes, zero-terminated, its last newline dropped); "" when nothing.
void capture_take(message_capture *capture, char *text, size_t size);

// Standard output is again what it was.
void capture_stop(message_capture *capture);
