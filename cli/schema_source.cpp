/*
 * Loads a schema by path through dts_load_file, or for "-" gathers standard input in memory first
 * and passes it to dts_load_buffer.
 */
#include "cli/schema_source.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "files/whole_file.h"

int load_schema_source(const char *path, dts_schema **out, dts_message_fn on_message, void *data) {
  if (strcmp(path, "-") != 0) return dts_load_file(path, out, on_message, data);
  char *text = nullptr;
  size_t length = 0;
  int error = 0;
  const char *fault = read_whole_file(STDIN_FILENO, WHOLE_FILE_TO_END, &text, &length, &error);
  if (fault != nullptr) {
    // The system's error text is preferred; without an error number the reader's own words serve.
    const char *why = error != 0 ? strerror(error) : fault;
    dts_message m{};
    m.status = DTS_ERR_FILE;
    m.source = SCHEMA_FROM_STDIN;
    // Zero would mean the first column, so -1 says there is none.
    m.column = -1;
    m.text = why;
    if (on_message != nullptr) on_message(data, &m);
    return DTS_ERR_FILE;
  }
  const int status = dts_load_buffer(SCHEMA_FROM_STDIN, text, length, out, on_message, data);
  free(text);
  return status;
}
