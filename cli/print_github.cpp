// --schema as GitHub workflow commands, one annotation a line:
//   ::error file=config/network,line=20,title=value::network.lan.netmask: ...
// Hostile text is shown escaped first (no byte of it can drive a terminal,
// nor end the command's line), then escaped as the command's syntax asks:
// % CR LF in the message, and also , and : in a property.
#include <stdlib.h>
#include <unistd.h>

#include <string_view>

#include "cli/printer.h"
#include "text/shown.h"

namespace {

void put_escaped(FILE *out, std::string_view text, bool property) {
  for (const char c : text) {
    switch (c) {
      case '%': fputs("%25", out); break;
      case '\r': fputs("%0D", out); break;
      case '\n': fputs("%0A", out); break;
      case ':': property ? fputs("%3A", out) : fputc(c, out); break;
      case ',': property ? fputs("%2C", out) : fputc(c, out); break;
      default: fputc(c, out); break;
    }
  }
}

// put_shown's text, escaped; false when no memory was left for it.
bool put_shown_escaped(FILE *out, std::string_view text, bool property) {
  char *shown = nullptr;
  size_t length = 0;
  FILE *words = open_memstream(&shown, &length);
  if (words == nullptr) return false;
  put_shown(words, text);
  fclose(words);
  if (shown == nullptr) return false;
  put_escaped(out, std::string_view(shown, length), property);
  free(shown);
  return true;
}

// The working directory, under which a file is named relative to it (a
// runner's checkout).
void begin_run(report_run &run) { run.printer_data = getcwd(nullptr, 0); }
void end_run(report_run &run) {
  free(run.printer_data);
  run.printer_data = nullptr;
}

void print_violation(report_style &style, const dts_violation &v) {
  FILE *out = style.out;
  fprintf(out, "::%s file=", violation_level(v));
  const char *base = style.run != nullptr ? static_cast<const char *>(style.run->printer_data) : nullptr;
  if (!put_shown_escaped(out, path_under(v.file != nullptr ? v.file : "", base), true)) fputs("?", out);
  if (v.line > 0) fprintf(out, ",line=%d", v.line);
  fprintf(out, ",title=dtcheck %s::", dts_kind_name(v.kind));
  char *text = nullptr;
  size_t length = 0;
  FILE *words = open_memstream(&text, &length);
  if (words != nullptr) {
    put_violation_text(words, style, v, put_shown);
    fclose(words);
  }
  if (text != nullptr)
    put_escaped(out, std::string_view(text, length), false);
  else
    fputs("no memory left to word it", out);
  free(text);
  fputc('\n', out);
}

}  // namespace

void report_message_github(FILE *out, const dts_message &m) {
  char *base = getcwd(nullptr, 0);
  fputs("::error file=", out);
  if (!put_shown_escaped(out, path_under(m.source != nullptr ? m.source : "", base), true)) fputs("?", out);
  free(base);
  if (m.line > 0) fprintf(out, ",line=%d", m.line);
  if (m.line > 0 && m.column >= 0) fprintf(out, ",col=%d", m.column + 1);
  fputs(",title=dtcheck bad-rule::", out);
  if (!put_shown_escaped(out, m.text != nullptr ? m.text : "?", false)) fputs("?", out);
  if (m.subject != nullptr) {
    // Cut short, as on standard error: a line may be a megabyte.
    constexpr size_t most = 80;
    const size_t length = m.subject_length < most ? m.subject_length : most;
    fputs(" '", out);
    put_shown_escaped(out, std::string_view(m.subject, length), false);
    fputs(m.subject_length > most ? "'..." : "'", out);
  }
  fputc('\n', out);
}

const printer github_printer = {begin_run, print_nothing_around, print_violation, print_nothing_around, end_run};
