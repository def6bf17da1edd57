// Every text from the store or the schema goes out through put_shown or
// json_put_string: a value may hold any byte.
#include "cli/schema_report.h"

#include <inttypes.h>
#include <stdlib.h>
#include <string.h>

#include "cli/explain.h"
#include "cli/json.h"
#include "cli/shown.h"

namespace {

void put_file(FILE *out, const report_style &style, std::string_view package) {
  put_shown(out, style.confdir);
  fputc('/', out);
  put_shown(out, package);
}

void put_location(FILE *out, const violation &v) {
  put_shown(out, v.package);
  if (v.section.data() != nullptr) {
    fputc('.', out);
    put_shown(out, v.section);
  } else if (v.type.data() != nullptr) {
    fputs(".@", out);
    put_shown(out, v.type);
    fprintf(out, "[%" PRId32 "]", v.index);
  }
  if (v.option.data() != nullptr) {
    fputc('.', out);
    put_shown(out, v.option);
  }
  if (v.item >= 0) fprintf(out, "[%" PRId32 "]", v.item);
}

void put_text(FILE *out, report_style &style, const violation &v) {
  put_file(out, style, v.package);
  if (v.line > 0) fprintf(out, ":%" PRId32, v.line);
  fputs(": ", out);
  put_location(out, v);
  fputs(": ", out);
  switch (v.kind) {
    case VIOLATION_VALUE:
      fputc('\'', out);
      put_shown(out, v.value);
      fputs("' is not ", out);
      put_shown(out, v.program->expression);
      break;
    case VIOLATION_MISSING_OPTION: fputs("required option missing", out); break;
    case VIOLATION_MISSING_PACKAGE: fputs("package file missing", out); break;
    case VIOLATION_UNREADABLE_PACKAGE:
      fputs("package file unreadable: ", out);
      put_shown(out, v.reason != nullptr ? v.reason : "?");
      break;
    case VIOLATION_MALFORMED_PACKAGE:
      fputs("malformed: ", out);
      put_shown(out, v.reason != nullptr ? v.reason : "?");
      break;
    case VIOLATION_UNKNOWN_OPTION: fputs("option not in the schema", out); break;
    case VIOLATION_UNKNOWN_SECTION:
      fputs("section type '", out);
      put_shown(out, v.type);
      fputs("' not in the schema", out);
      break;
  }
  fputc('\n', out);
  if (style.tracer == nullptr) return;
  trace steps;
  const explained_program *explained = trace_violation(style.tracer, v, &steps);
  if (explained != nullptr) explain_text(out, *explained, steps, v.value);
  trace_free(&steps);
}

void put_json_text(FILE *out, const char *key, std::string_view text) {
  fprintf(out, ",\"%s\":", key);
  if (text.data() == nullptr)
    fputs("null", out);
  else
    json_put_string(out, text);
}

void put_json_number(FILE *out, const char *key, int64_t number, bool present) {
  if (present)
    fprintf(out, ",\"%s\":%" PRId64, key, number);
  else
    fprintf(out, ",\"%s\":null", key);
}

void put_json(FILE *out, report_style &style, const violation &v) {
  fprintf(out, "{\"kind\":\"%s\",\"file\":", violation_kind_name(v.kind));
  // The path as one JSON string: joined first, then escaped as a whole.
  const size_t length = style.confdir.size() + 1 + v.package.size();
  char *path = static_cast<char *>(malloc(length));
  if (path == nullptr) {
    fputs("null", out);
  } else {
    memcpy(path, style.confdir.data(), style.confdir.size());
    path[style.confdir.size()] = '/';
    memcpy(path + style.confdir.size() + 1, v.package.data(), v.package.size());
    json_put_string(out, std::string_view(path, length));
    free(path);
  }
  put_json_number(out, "line", v.line, v.line > 0);
  put_json_text(out, "package", v.package);
  put_json_text(out, "section", v.section);
  put_json_text(out, "type", v.type);
  put_json_number(out, "index", v.index, v.index >= 0);
  put_json_text(out, "option", v.option);
  put_json_number(out, "item", v.item, v.item >= 0);
  put_json_text(out, "value", v.value);
  put_json_text(out, "expression", v.program != nullptr ? std::string_view(v.program->expression) : std::string_view());
  put_json_number(out, "rule_line", v.rule != nullptr ? v.rule->line : 0, v.rule != nullptr);
  put_json_text(out, "reason", v.reason != nullptr ? std::string_view(v.reason) : std::string_view());
  if (style.tracer != nullptr) {
    fputs(",\"trace\":", out);
    trace steps;
    const explained_program *explained = trace_violation(style.tracer, v, &steps);
    if (explained == nullptr)
      fputs("null", out);
    else
      explain_json_trace(out, *explained, steps, v.value);
    trace_free(&steps);
  }
  fputs("}\n", out);
}

}  // namespace

const char *violation_kind_name(violation_kind kind) {
  switch (kind) {
    case VIOLATION_VALUE: return "value";
    case VIOLATION_MISSING_OPTION: return "missing-option";
    case VIOLATION_MISSING_PACKAGE: return "missing-package";
    case VIOLATION_UNREADABLE_PACKAGE: return "unreadable-package";
    case VIOLATION_MALFORMED_PACKAGE: return "malformed-package";
    case VIOLATION_UNKNOWN_OPTION: return "unknown-option";
    case VIOLATION_UNKNOWN_SECTION: return "unknown-section";
  }
  return "?";
}

void report_violation(void *data, const violation &found) {
  report_style &style = *static_cast<report_style *>(data);
  if (style.json)
    put_json(style.out, style, found);
  else
    put_text(style.out, style, found);
}
