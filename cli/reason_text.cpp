/*
 * Turns a reason into output in two forms, escaped terminal text or a JSON object. Both word the
 * phrase into a 512-byte stack buffer, let name_store_directory extend it in place, and pass the
 * resulting length on to the writer. The JSON form ends in put_worded_reason_json, which also
 * serves callers that hold a finished phrase.
 */
#include "cli/reason_text.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>

#include "text/json.h"
#include "text/shown.h"

size_t name_store_directory(char *phrase, size_t length, size_t size, const dt_reason &reason) {
  // At least one byte must be free besides the terminator, which also keeps `size - length` below
  // from wrapping.
  if (reason.code != DT_REASON_NO_PACKAGE || length + 1 >= size) return length;
  // The directory the store read: UCI_CONFDIR, which --confdir sets, else
  // the system's (an empty one is unset, as the store takes it).
  const char *dir = getenv("UCI_CONFDIR");
  if (dir == nullptr || *dir == '\0') dir = "/etc/config";
  const int added = snprintf(phrase + length, size - length, " in %s", dir);
  if (added < 0) return length;
  // snprintf returns the length it wanted, not what fitted. With size 512 and length 500, " in
  // /etc/config" wants 15 bytes, and 515 is cut to 511, the last place before the terminator.
  return length + static_cast<size_t>(added) < size ? length + static_cast<size_t>(added) : size - 1;
}

void put_reason_shown(FILE *out, const dt_reason &reason, const reason_subject &subject) {
  char phrase[512];
  size_t length = reason_phrase(phrase, sizeof phrase, reason, subject);
  length = name_store_directory(phrase, length, sizeof phrase, reason);
  put_shown(out, std::string_view(phrase, length));
}

void put_worded_reason_json(FILE *out, const dt_reason &reason, const char *phrase, size_t length,
                            std::string_view alternative, int32_t piece) {
  fprintf(out, "{\"code\":\"%s\",\"phrase\":", reason_name(reason.code));
  json_put_string(out, std::string_view(phrase, length));
  fputs(",\"figures\":[", out);
  // The code alone decides how many figures count; with none the array is still written, as [].
  const int32_t figures = reason_figures(reason.code);
  for (int32_t i = 0; i < figures; ++i) fprintf(out, "%s%" PRId64, i == 0 ? "" : ",", reason.figures[i]);
  putc(']', out);
  if (!alternative.empty()) {
    fputs(",\"alternative\":", out);
    json_put_string(out, alternative);
  }
  // Pieces count from 1, so the default 0 leaves the member out.
  if (piece > 0) fprintf(out, ",\"piece\":%d", piece);
  if (reason.detail != nullptr) {
    fputs(",\"detail\":", out);
    json_put_string(out, reason.detail);
  }
  putc('}', out);
}

void put_reason_json(FILE *out, const dt_reason &reason, const reason_subject &subject) {
  char phrase[512];
  size_t length = reason_phrase(phrase, sizeof phrase, reason, subject);
  length = name_store_directory(phrase, length, sizeof phrase, reason);
  put_worded_reason_json(out, reason, phrase, length);
}
