// --schema as JSON Lines: one object per violation, every field present
// (null where it does not apply), strings escaped so each line parses.
#include <inttypes.h>
#include <stdint.h>

#include <string_view>

#include "cli/explain.h"
#include "cli/printer.h"
#include "reason/decide.h"
#include "text/json.h"

namespace {

std::string_view text_of(const char *text) {
  return text != nullptr ? std::string_view(text) : std::string_view();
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

void print_violation(report_style &style, const dts_violation &v) {
  FILE *out = style.out;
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
  put_json_text(out, "rule_file", text_of(v.rule_file));
  fprintf(out, ",\"severity\":\"%s\"", violation_level(v));
  put_json_text(out, "condition", text_of(v.condition));
  put_json_text(out, "message", text_of(v.message));
  put_json_text(out, "suggestion", text_of(v.suggestion));
  if (v.kind == DTS_VALUE && v.reason.name != nullptr) {
    // The record's words, code, figures, alternative and piece.
    put_json_text(out, "reason", reason_words(v));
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

}  // namespace

const printer json_printer = {print_nothing, print_nothing_around, print_violation, print_nothing_around,
                              print_nothing};
