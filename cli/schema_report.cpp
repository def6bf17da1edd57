// Every text from the store or the schema goes out through a text_writer
// (put_shown, or put_raw into what a format escapes): a value may hold any
// byte.
#include "cli/schema_report.h"

#include <string_view>

#include "cli/explain.h"
#include "cli/printer.h"
#include "text/shown.h"

namespace {

void put_location(FILE *out, const dts_violation &v, text_writer put) {
  put(out, v.package);
  if (v.section != nullptr) {
    fputc('.', out);
    put(out, v.section);
  } else if (v.type != nullptr) {
    fputs(".@", out);
    put(out, v.type);
    if (v.index >= 0) fprintf(out, "[%d]", v.index);
  }
  if (v.option != nullptr) {
    fputc('.', out);
    put(out, v.option);
  }
  if (v.item >= 0) fprintf(out, "[%d]", v.item);
}

void put_reason(FILE *out, const dts_violation &v, text_writer put) {
  put(out, v.reason.text != nullptr ? v.reason.text : "?");
  if (v.quote_line > 0) fprintf(out, "; the quote opened at line %d runs past its line", v.quote_line);
}

// Quotes hostile text in a diagnostic, cut short: a line may be a megabyte.
void put_clipped(FILE *out, std::string_view text) {
  constexpr size_t most = 80;
  fputc('\'', out);
  put_shown(out, std::string_view(text.data(), text.size() < most ? text.size() : most));
  fputs(text.size() > most ? "'..." : "'", out);
}

}  // namespace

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
  printer_of(style.format).violation(style, *found);
  ++style.printed;
  return 0;
}

void put_raw(FILE *out, std::string_view text) { fwrite(text.data(), 1, text.size(), out); }

void put_violation_text(FILE *out, report_style &, const dts_violation &v, text_writer put) {
  put_location(out, v, put);
  fputs(": ", out);
  switch (v.kind) {
    case DTS_VALUE:
      fputc('\'', out);
      put(out, std::string_view(v.value, v.value_length));
      fputs("' is not ", out);
      put(out, v.expression);
      if (v.reason.phrase != nullptr) {
        fputs(": ", out);
        put(out, reason_words(v));
      }
      break;
    case DTS_MISSING_OPTION: fputs("required option missing", out); break;
    case DTS_MISSING_PACKAGE: fputs("package file missing", out); break;
    case DTS_UNREADABLE_PACKAGE:
      fputs("package file unreadable: ", out);
      put_reason(out, v, put);
      break;
    case DTS_MALFORMED_PACKAGE:
      fputs("malformed: ", out);
      put_reason(out, v, put);
      break;
    case DTS_UNKNOWN_OPTION: fputs("option not in the schema", out); break;
    case DTS_UNKNOWN_SECTION:
      fputs("section type '", out);
      put(out, v.type);
      fputs("' not in the schema", out);
      break;
    case DTS_MISSING_SECTION: fputs("required section missing", out); break;
    case DTS_UNKNOWN_FILE: fputs("file not in the schema", out); break;
    case DTS_OUTSIDE_LINK: put_reason(out, v, put); break;
    default: fputs("?", out); break;
  }
}

const char *violation_level(const dts_violation &) { return "error"; }

const printer &printer_of(output_format format) {
  switch (format) {
    case output_format::json: return json_printer;
    case output_format::sarif: return sarif_printer;
    case output_format::github: return github_printer;
    case output_format::text: break;
  }
  return text_printer;
}
