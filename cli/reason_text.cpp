#include "cli/reason_text.h"

#include <inttypes.h>

#include "text/json.h"
#include "text/shown.h"

void put_reason_shown(FILE *out, const dt_reason &reason, const reason_subject &subject) {
  char phrase[512];
  const size_t length = reason_phrase(phrase, sizeof phrase, reason, subject);
  put_shown(out, std::string_view(phrase, length));
}

void put_worded_reason_json(FILE *out, const dt_reason &reason, const char *phrase, size_t length) {
  fprintf(out, "{\"code\":\"%s\",\"phrase\":", reason_name(reason.code));
  json_put_string(out, std::string_view(phrase, length));
  fputs(",\"figures\":[", out);
  const int32_t figures = reason_figures(reason.code);
  for (int32_t i = 0; i < figures; ++i) fprintf(out, "%s%" PRId64, i == 0 ? "" : ",", reason.figures[i]);
  putc(']', out);
  if (reason.detail != nullptr) {
    fputs(",\"detail\":", out);
    json_put_string(out, reason.detail);
  }
  putc('}', out);
}

void put_reason_json(FILE *out, const dt_reason &reason, const reason_subject &subject) {
  char phrase[512];
  const size_t length = reason_phrase(phrase, sizeof phrase, reason, subject);
  put_worded_reason_json(out, reason, phrase, length);
}
