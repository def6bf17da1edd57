// Every text from the store or the schema goes out through put_shown or
// json_put_string: a value may hold any byte.
#include "cli/schema_report.h"

#include <inttypes.h>
#include <string.h>

#include <string_view>

#include "cli/explain.h"
#include "text/json.h"
#include "reason/decide.h"
#include "text/shown.h"

namespace {

std::string_view text_of(const char *text) {
  return text != nullptr ? std::string_view(text) : std::string_view();
}

void put_location(FILE *out, const dts_violation &v) {
  put_shown(out, v.package);
  if (v.section != nullptr) {
    fputc('.', out);
    put_shown(out, v.section);
  } else if (v.type != nullptr) {
    fputs(".@", out);
    put_shown(out, v.type);
    if (v.index >= 0) fprintf(out, "[%d]", v.index);
  }
  if (v.option != nullptr) {
    fputc('.', out);
    put_shown(out, v.option);
  }
  if (v.item >= 0) fprintf(out, "[%d]", v.item);
}

void put_reason(FILE *out, const dts_violation &v) {
  put_shown(out, v.reason.text != nullptr ? v.reason.text : "?");
  if (v.quote_line > 0) fprintf(out, "; the quote opened at line %d runs past its line", v.quote_line);
}

// A value's reason, from its record.
std::string_view phrase_of(const dts_violation &v) {
  return v.reason.phrase != nullptr ? std::string_view(v.reason.phrase, v.reason.phrase_length) : std::string_view();
}

void put_text(FILE *out, report_style &style, const dts_violation &v) {
  put_shown(out, v.file);
  if (v.line > 0) fprintf(out, ":%d", v.line);
  fputs(": ", out);
  put_location(out, v);
  fputs(": ", out);
  switch (v.kind) {
    case DTS_VALUE:
      fputc('\'', out);
      put_shown(out, std::string_view(v.value, v.value_length));
      fputs("' is not ", out);
      put_shown(out, v.expression);
      if (v.reason.phrase != nullptr) {
        fputs(": ", out);
        put_shown(out, phrase_of(v));
      }
      break;
    case DTS_MISSING_OPTION: fputs("required option missing", out); break;
    case DTS_MISSING_PACKAGE: fputs("package file missing", out); break;
    case DTS_UNREADABLE_PACKAGE:
      fputs("package file unreadable: ", out);
      put_reason(out, v);
      break;
    case DTS_MALFORMED_PACKAGE:
      fputs("malformed: ", out);
      put_reason(out, v);
      break;
    case DTS_UNKNOWN_OPTION: fputs("option not in the schema", out); break;
    case DTS_UNKNOWN_SECTION:
      fputs("section type '", out);
      put_shown(out, v.type);
      fputs("' not in the schema", out);
      break;
    case DTS_MISSING_SECTION: fputs("required section missing", out); break;
    case DTS_UNKNOWN_FILE: fputs("file not in the schema", out); break;
    default: fputs("?", out); break;
  }
  fputc('\n', out);
  if (style.explain && v.trace != nullptr)
    explain_text(out, v.trace->source(), v.trace->steps, std::string_view(v.value, v.value_length));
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

// The reason as the text report words it.
void put_json_reason(FILE *out, const dts_violation &v) {
  if (v.reason.text == nullptr || v.quote_line <= 0) return put_json_text(out, "reason", text_of(v.reason.text));
  char said[160];
  snprintf(said, sizeof said, "%s; the quote opened at line %d runs past its line", v.reason.text, v.quote_line);
  put_json_text(out, "reason", said);
}

void put_json(FILE *out, report_style &style, const dts_violation &v) {
  fprintf(out, "{\"kind\":\"%s\",\"file\":", dts_kind_name(v.kind));
  json_put_string(out, v.file);
  put_json_number(out, "line", v.line, v.line > 0);
  put_json_text(out, "package", text_of(v.package));
  put_json_text(out, "section", text_of(v.section));
  put_json_text(out, "type", text_of(v.type));
  put_json_number(out, "index", v.index, v.index >= 0);
  put_json_text(out, "option", text_of(v.option));
  put_json_number(out, "item", v.item, v.item >= 0);
  put_json_text(out, "value", v.value != nullptr ? std::string_view(v.value, v.value_length) : std::string_view());
  put_json_text(out, "expression", text_of(v.expression));
  put_json_number(out, "rule_line", v.rule_line, v.rule_line > 0);
  if (v.kind == DTS_VALUE && v.reason.name != nullptr) {
    // The record's words, code, figures, alternative and piece.
    put_json_text(out, "reason", phrase_of(v));
    put_json_text(out, "reason_code", v.reason.name);
    fputs(",\"figures\":[", out);
    for (int i = 0; i < v.reason.figure_count && i < 2; ++i) fprintf(out, "%s%lld", i == 0 ? "" : ",", v.reason.figures[i]);
    fputc(']', out);
    put_json_text(out, "alternative", v.reason.alternative != nullptr
                                          ? std::string_view(v.reason.alternative, v.reason.alternative_length)
                                          : std::string_view());
    put_json_number(out, "piece", v.reason.piece, v.reason.piece > 0);
  } else {
    put_json_reason(out, v);
    fputs(",\"reason_code\":null,\"figures\":null,\"alternative\":null,\"piece\":null", out);
  }
  if (style.explain) {
    fputs(",\"trace\":", out);
    if (v.trace == nullptr)
      fputs("null", out);
    else
      explain_json_trace(out, v.trace->source(), v.trace->steps, std::string_view(v.value, v.value_length));
  }
  fputs("}\n", out);
}

// Quotes hostile text in a diagnostic, cut short: a line may be a megabyte.
void put_clipped(FILE *out, std::string_view text) {
  constexpr size_t most = 80;
  fputc('\'', out);
  put_shown(out, std::string_view(text.data(), text.size() < most ? text.size() : most));
  fputs(text.size() > most ? "'..." : "'", out);
}

}  // namespace

void report_message(FILE *out, const dts_message &m) {
  if (m.line > 0) {
    put_shown(out, m.source);
    fprintf(out, ":%d: %s", m.line, m.text);
  } else if (m.status == DTS_ERR_MEMORY || m.subject != nullptr) {
    fprintf(out, "dtcheck: %s", m.text);
  } else {
    fputs("dtcheck: ", out);
    put_shown(out, m.source);
    fprintf(out, ": %s", m.text);
  }
  if (m.subject != nullptr) {
    fputc(' ', out);
    put_clipped(out, std::string_view(m.subject, m.subject_length));
  }
  fputc('\n', out);
}

int report_violation(void *data, const dts_violation *found) {
  report_style &style = *static_cast<report_style *>(data);
  if (style.json)
    put_json(style.out, style, *found);
  else
    put_text(style.out, style, *found);
  return 0;
}
