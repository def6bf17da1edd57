// Every text from the store or the schema goes out through a text_writer
// (put_shown, or put_raw into what a format escapes): a value may hold any
// byte.
#include "cli/schema_report.h"

#include <inttypes.h>
#include <stdlib.h>
#include <string.h>

#include <string_view>

#include "cli/explain.h"
#include "cli/printer.h"
#include "text/json.h"
#include "text/shown.h"

namespace {

void put_index(byte_buffer &out, int index) {
  put_byte(out, '[');
  put_decimal(out, index);
  put_byte(out, ']');
}

// Builds the dotted name of the place at fault. A section name wins over a type, and an index is
// written only after a type; negative index or item means none, so 0 is still printed. Package
// "network", type "interface", index 0, option "dns", item 2 give network.@interface[0].dns[2].
void put_location(byte_buffer &out, const dts_violation &v, text_writer put) {
  put(out, v.package);
  if (v.section != nullptr) {
    put_byte(out, '.');
    put(out, v.section);
  } else if (v.type != nullptr) {
    put_text(out, ".@");
    put(out, v.type);
    if (v.index >= 0) put_index(out, v.index);
  }
  if (v.option != nullptr) {
    put_byte(out, '.');
    put(out, v.option);
  }
  if (v.item >= 0) put_index(out, v.item);
}

void put_reason(byte_buffer &out, const dts_violation &v, text_writer put) {
  put(out, v.reason.text != nullptr ? v.reason.text : "?");
  // A quote line of 0 or less adds nothing; the reason then stands alone.
  if (v.quote_line > 0) {
    put_text(out, "; the quote opened at line ");
    put_decimal(out, v.quote_line);
    put_text(out, " runs past its line");
  }
}

// Quotes hostile text in a diagnostic, cut short: a line may be a megabyte.
void put_clipped(FILE *out, std::string_view text) {
  constexpr size_t most = 80;
  fputc('\'', out);
  // The limit counts bytes of the text before put_shown widens any of them, so the output may be
  // longer than 80. Exactly 80 bytes go out whole, without dots.
  put_shown(out, std::string_view(text.data(), text.size() < most ? text.size() : most));
  fputs(text.size() > most ? "'..." : "'", out);
}

void put_suggestion(byte_buffer &out, const dts_violation &v, text_writer put) {
  if (v.suggestion == nullptr) return;
  put_text(out, "; did you mean '");
  put(out, v.suggestion);
  put_text(out, "'?");
}

// A string_view must not be built from a null pointer. Null becomes a view whose data() is null,
// which put_json_text tells apart from an empty text.
std::string_view text_of(const char *text) {
  return text != nullptr ? std::string_view(text) : std::string_view();
}

// Writes the comma first, so the object needs a member before this one. The key goes out unescaped
// and must be a plain literal; a view without data becomes null, an empty one with data an empty
// string.
void put_json_text(FILE *out, const char *key, std::string_view text) {
  fprintf(out, ",\"%s\":", key);
  if (text.data() == nullptr)
    fputs("null", out);
  else
    json_put_string(out, text);
}

// The rule's line, cut to a window around the column when it is long, and
// a caret under the column.
void put_rule_line(FILE *out, const dts_message &m) {
  constexpr size_t half = 80;
  const size_t column = m.column < 0 ? 0 : static_cast<size_t>(m.column);
  // With column 100 in a rule of 300 bytes, from is 20 and to is 180, so 80 bytes stand before the
  // caret. A column of 80 or less keeps the window at the start of the line.
  const size_t from = column > half ? column - half : 0;
  const size_t to = m.rule_length - from > 2 * half ? from + 2 * half : m.rule_length;
  // Ends at the column or at the window's end, whichever comes first, so a column past the text
  // cannot make the view run over.
  const std::string_view before(m.rule + from, (column < to ? column : to) - from);
  fputs(from > 0 ? "  ..." : "  ", out);
  put_shown(out, std::string_view(m.rule + from, to - from));
  fputs(to < m.rule_length ? "...\n" : "\n", out);
  if (m.column < 0) return;
  // The caret stands under the shown form, whose escapes are wider.
  char *shown = nullptr;
  size_t width = 0;
  FILE *measure = open_memstream(&shown, &width);
  if (measure != nullptr) {
    put_shown(measure, before);
    // The stream sets shown and width for good only when it is closed, so both are used after
    // this. If no stream could be opened, width stays 0 and the caret stands at the start of the
    // text.
    fclose(measure);
    free(shown);
  }
  // The padding matches the prefix printed above: 5 for two spaces and three dots, 2 for the
  // spaces alone.
  fprintf(out, "%*s^\n", static_cast<int>(width + (from > 0 ? 5 : 2)), "");
}

}  // namespace

void report_rule_fault(FILE *out, const dts_message &m) {
  // Without a rule text and a line number there is nothing to draw a caret under, so such messages
  // take the one-line form.
  if (m.status != DTS_ERR_RULES || m.rule == nullptr || m.line <= 0) return report_message(out, m);
  put_shown(out, m.source);
  fprintf(out, ":%d", m.line);
  // Columns are counted from 0 in the message and from 1 in what is printed; a negative one is
  // left out.
  if (m.column >= 0) fprintf(out, ":%d", m.column + 1);
  fputs(": ", out);
  put_shown(out, m.text);
  if (m.subject != nullptr) {
    fputc(' ', out);
    put_clipped(out, std::string_view(m.subject, m.subject_length));
  }
  fputc('\n', out);
  put_rule_line(out, m);
}

// Each key is written whether or not its value is known, with null for a missing one, so a reader
// can count on the same members in each object.
void report_message_json(FILE *out, const dts_message &m) {
  fputs("{\"kind\":\"bad-rule\",\"severity\":\"error\",\"file\":", out);
  json_put_string(out, m.source != nullptr ? m.source : "");
  if (m.line > 0)
    fprintf(out, ",\"line\":%d", m.line);
  else
    fputs(",\"line\":null", out);
  if (m.column >= 0)
    fprintf(out, ",\"column\":%d", m.column + 1);
  else
    fputs(",\"column\":null", out);
  put_json_text(out, "error", text_of(m.text));
  // The token is a stretch of the rule, so it needs the rule, a column and a length; column plus
  // token_length must stay within the rule.
  const bool token = m.rule != nullptr && m.column >= 0 && m.token_length > 0;
  put_json_text(out, "token", token ? std::string_view(m.rule + m.column, m.token_length) : std::string_view());
  put_json_text(out, "suggestion", text_of(m.suggestion));
  put_json_text(out, "rule", m.rule != nullptr ? std::string_view(m.rule, m.rule_length) : std::string_view());
  fputs("}\n", out);
}

std::string_view reason_words(const dts_violation &v) {
  return v.reason.phrase != nullptr ? std::string_view(v.reason.phrase, v.reason.phrase_length) : std::string_view();
}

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
  // Any severity other than DTS_WARNING counts as an error, as in violation_level. The counts rise
  // before printing, so they hold even when the writing fails.
  ++(found->severity == DTS_WARNING ? style.warnings : style.errors);
  const printer &p = printer_of(style.format);
  if (style.held != nullptr) {
    p.violation(*style.held, style, *found);
  } else {
    // Worded whole, then written with one call.
    char room[1024];
    byte_buffer line{room, 0, sizeof room, false};
    p.violation(line, style, *found);
    // What was gathered before memory ran out is still written; the flag tells the caller that the
    // line may be incomplete.
    if (line.failed) style.lost = true;
    fwrite(line.data, 1, line.used, style.out);
    byte_buffer_free(line);
  }
  // Counts held violations too, not only those already written to the stream.
  ++style.printed;
  return 0;
}

// The same wording serves each format, so every text from the record must go through `put`;
// put_text is for the fixed words. The condition and the rule's own message come last, in that
// order.
void put_violation_text(byte_buffer &out, const dts_violation &v, text_writer put) {
  put_location(out, v, put);
  put_text(out, ": ");
  switch (v.kind) {
    case DTS_VALUE:
      put_byte(out, '\'');
      // The value is taken by its length, not up to a terminating zero.
      put(out, std::string_view(v.value, v.value_length));
      put_text(out, "' is not ");
      put(out, v.expression);
      if (v.reason.phrase != nullptr) {
        put_text(out, ": ");
        put(out, reason_words(v));
      }
      break;
    case DTS_MISSING_OPTION: put_text(out, "required option missing"); break;
    case DTS_MISSING_PACKAGE: put_text(out, "package file missing"); break;
    case DTS_UNREADABLE_PACKAGE:
      put_text(out, "package file unreadable: ");
      put_reason(out, v, put);
      break;
    case DTS_MALFORMED_PACKAGE:
      put_text(out, "malformed: ");
      put_reason(out, v, put);
      break;
    case DTS_UNKNOWN_OPTION:
    case DTS_LIKELY_TYPO:
      put_text(out, "option not in the schema");
      put_suggestion(out, v, put);
      break;
    case DTS_UNUSED_RULE:
      put_text(out, "unused rule: ");
      put_reason(out, v, put);
      break;
    case DTS_DUPLICATE_RULE:
      put_text(out, "rule given again: ");
      put_reason(out, v, put);
      break;
    case DTS_UNKNOWN_SECTION:
      put_text(out, "section type '");
      put(out, v.type);
      put_text(out, "' not in the schema");
      break;
    case DTS_MISSING_SECTION: put_text(out, "required section missing"); break;
    case DTS_UNKNOWN_FILE: put_text(out, "file not in the schema"); break;
    case DTS_OUTSIDE_LINK: put_reason(out, v, put); break;
    default: put_text(out, "?"); break;
  }
  // Other kinds leave the condition out even when the record has one.
  if (v.condition != nullptr && (v.kind == DTS_VALUE || v.kind == DTS_MISSING_OPTION)) {
    put_text(out, " (when ");
    put(out, v.condition);
    put_byte(out, ')');
  }
  if (v.message != nullptr) {
    put_text(out, ": ");
    put(out, v.message);
  }
}

FILE *open_into(stream_into &s, byte_buffer &out) {
  // The stream keeps the addresses of s.text and s.length and writes to them later, so `s` must
  // not be moved or copied before close_into.
  s.file = open_memstream(&s.text, &s.length);
  if (s.file == nullptr) out.failed = true;
  return s.file;
}

void close_into(stream_into &s, byte_buffer &out) {
  if (s.file == nullptr) return;
  // Closing comes first in the test because it flushes the last bytes and settles text and length;
  // on failure nothing is appended and `out` is marked failed.
  if (fclose(s.file) != 0 || s.text == nullptr)
    out.failed = true;
  else
    put_bytes(out, s.text, s.length);
  free(s.text);
  // Clearing the pointers makes a second close do nothing and lets `s` be opened again.
  s = stream_into{};
}

const char *violation_level(const dts_violation &v) { return v.severity == DTS_WARNING ? "warning" : "error"; }

std::string_view path_under(std::string_view path, const char *directory) {
  const size_t length = directory != nullptr ? strlen(directory) : 0;
  // Requiring the path to be longer than the directory keeps path[length] below in range, and
  // returns a path equal to the directory unchanged.
  if (path.empty() || path[0] != '/' || length == 0 || path.size() <= length ||
      memcmp(path.data(), directory, length) != 0)
    return path;
  // remove_prefix, as substr may throw: the tool links no C++ runtime.
  if (directory[length - 1] == '/')
    path.remove_prefix(length);
  else if (path[length] == '/')
    path.remove_prefix(length + 1);
  return path;
}

const printer &printer_of(output_format format) {
  // No default case, so a compiler that checks switches over enums can point out a new format; a
  // value that matches no case gets the text printer.
  switch (format) {
    case output_format::json: return json_printer;
    case output_format::sarif: return sarif_printer;
    case output_format::github: return github_printer;
    case output_format::text: break;
  }
  return text_printer;
}
