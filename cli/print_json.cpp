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

// Building a string_view from a null pointer is undefined, so null becomes a view whose data is
// null. An empty text keeps a non-null pointer, and put_json_text relies on that to write "" for
// it and null for a missing one.
std::string_view text_of(const char *text) {
  return text != nullptr ? std::string_view(text) : std::string_view();
}

// A key of the format's own with its joints, `,"KEY":`, as one literal
// whose length the call site knows.
void put_json_text(byte_buffer &out, std::string_view key, std::string_view text) {
  put_text(out, key);
  if (text.data() == nullptr)
    put_text(out, "null");
  else
    json_put_string(out, text);
}

// The key is written either way, so each object keeps the same fields; `number` is ignored when
// not present.
void put_json_number(byte_buffer &out, std::string_view key, int64_t number, bool present) {
  put_text(out, key);
  if (present)
    put_decimal(out, number);
  else
    put_text(out, "null");
}

// The reason as the text report words it.
void put_json_reason(byte_buffer &out, const dts_violation &v) {
  // Without a reason text, or without a line for the quote, the text goes out as it is, null
  // included.
  if (v.reason.text == nullptr || v.quote_line <= 0) return put_json_text(out, ",\"reason\":", text_of(v.reason.text));
  char said[160];
  // Cut to 159 bytes if longer; the string is escaped and closed afterwards, so a cut does not
  // break the JSON.
  snprintf(said, sizeof said, "%s; the quote opened at line %d runs past its line", v.reason.text, v.quote_line);
  put_json_text(out, ",\"reason\":", said);
}

void print_violation(byte_buffer &out, report_style &style, const dts_violation &v) {
  put_text(out, "{\"kind\":\"");
  put_text(out, dts_kind_name(v.kind));
  put_text(out, "\",\"file\":");
  json_put_string(out, v.file);
  put_json_number(out, ",\"line\":", v.line, v.line > 0);
  put_json_text(out, ",\"package\":", text_of(v.package));
  put_json_text(out, ",\"section\":", text_of(v.section));
  put_json_text(out, ",\"type\":", text_of(v.type));
  // Zero is a real index or item, so only a negative one is null, whereas line numbers count from
  // 1 and are null at 0.
  put_json_number(out, ",\"index\":", v.index, v.index >= 0);
  put_json_text(out, ",\"option\":", text_of(v.option));
  put_json_number(out, ",\"item\":", v.item, v.item >= 0);
  put_json_text(out, ",\"value\":", v.value != nullptr ? std::string_view(v.value, v.value_length) : std::string_view());
  put_json_text(out, ",\"expression\":", text_of(v.expression));
  put_json_number(out, ",\"rule_line\":", v.rule_line, v.rule_line > 0);
  put_json_text(out, ",\"rule_file\":", text_of(v.rule_file));
  put_text(out, ",\"severity\":\"");
  put_text(out, violation_level(v));
  put_byte(out, '"');
  put_json_text(out, ",\"condition\":", text_of(v.condition));
  put_json_text(out, ",\"message\":", text_of(v.message));
  put_json_text(out, ",\"suggestion\":", text_of(v.suggestion));
  // Both branches must write the same five keys, reason to piece, so a field added to one belongs
  // in the other too.
  if (v.kind == DTS_VALUE && v.reason.name != nullptr) {
    // The record's words, code, figures, alternative and piece.
    put_json_text(out, ",\"reason\":", reason_words(v));
    put_json_text(out, ",\"reason_code\":", v.reason.name);
    put_text(out, ",\"figures\":[");
    // At most two figures are written whatever the count says. A count of 0 gives an empty array,
    // unlike the null of the other branch.
    for (int i = 0; i < v.reason.figure_count && i < 2; ++i) {
      if (i > 0) put_byte(out, ',');
      put_decimal(out, v.reason.figures[i]);
    }
    put_byte(out, ']');
    put_json_text(out, ",\"alternative\":", v.reason.alternative != nullptr
                                          ? std::string_view(v.reason.alternative, v.reason.alternative_length)
                                          : std::string_view());
    put_json_number(out, ",\"piece\":", v.reason.piece, v.reason.piece > 0);
  } else {
    put_json_reason(out, v);
    put_text(out, ",\"reason_code\":null,\"figures\":null,\"alternative\":null,\"piece\":null");
  }
  // The one field that depends on an option: the key is there only under --explain, and null for a
  // violation without a trace.
  if (style.explain) {
    put_text(out, ",\"trace\":");
    if (v.trace == nullptr) {
      put_text(out, "null");
    } else {
      // The trace is written to a FILE while the object grows in a byte_buffer; `steps` joins the
      // two, and is closed before the object's brace is put.
      stream_into steps;
      if (FILE *file = open_into(steps, out))
        explain_json_trace(file, v.trace->source(), v.trace->steps, std::string_view(v.value, v.value_length));
      close_into(steps, out);
    }
  }
  put_bytes(out, "}\n", 2);
}

}  // namespace

// Each line stands alone, so only the violation slot does any work.
const printer json_printer = {print_nothing, print_nothing_around, print_violation, print_nothing_around,
                              print_nothing};
