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

// The command's escapes over text already shown; the rest as it stands.
void put_escaped(byte_buffer &out, std::string_view text, bool property) {
  const char *at = text.data(), *const end = at + text.size();
  while (at < end) {
    const char *run = at;
    while (at < end && *at != '%' && *at != '\r' && *at != '\n' && (!property || (*at != ':' && *at != ','))) ++at;
    put_bytes(out, run, static_cast<size_t>(at - run));
    if (at == end) break;
    switch (*at++) {
      case '%': put_text(out, "%25"); break;
      case '\r': put_text(out, "%0D"); break;
      case '\n': put_text(out, "%0A"); break;
      case ':': put_text(out, "%3A"); break;
      default: put_text(out, "%2C"); break;
    }
  }
}

void put_escaped(FILE *out, std::string_view text, bool property) {
  char room[512];
  byte_buffer escaped{room, 0, sizeof room, false};
  put_escaped(escaped, text, property);
  fwrite(escaped.data, 1, escaped.used, out);
  if (escaped.failed) fputs("?", out);
  byte_buffer_free(escaped);
}

// put_shown's text, escaped; false when no memory was left for it.
template <typename Out>
bool put_shown_escaped(Out &out, std::string_view text, bool property) {
  char room[512];
  byte_buffer shown{room, 0, sizeof room, false};
  put_shown(shown, text);
  const bool whole = !shown.failed;
  if (whole) put_escaped(out, std::string_view(shown.data, shown.used), property);
  byte_buffer_free(shown);
  return whole;
}

// The working directory, under which a file is named relative to it (a
// runner's checkout).
void begin_run(report_run &run) { run.printer_data = getcwd(nullptr, 0); }
void end_run(report_run &run) {
  free(run.printer_data);
  run.printer_data = nullptr;
}

void print_violation(byte_buffer &out, report_style &style, const dts_violation &v) {
  put_text(out, "::");
  put_text(out, violation_level(v));
  put_text(out, " file=");
  const char *base = style.run != nullptr ? static_cast<const char *>(style.run->printer_data) : nullptr;
  if (!put_shown_escaped(out, path_under(v.file != nullptr ? v.file : "", base), true)) put_byte(out, '?');
  if (v.line > 0) {
    put_text(out, ",line=");
    put_decimal(out, v.line);
  }
  put_text(out, ",title=dtcheck ");
  put_text(out, dts_kind_name(v.kind));
  put_text(out, "::");
  char room[1024];
  byte_buffer text{room, 0, sizeof room, false};
  put_violation_text(text, v, put_shown);
  if (!text.failed)
    put_escaped(out, std::string_view(text.data, text.used), false);
  else
    put_text(out, "no memory left to word it");
  byte_buffer_free(text);
  put_byte(out, '\n');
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
