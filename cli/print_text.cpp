// --schema as text: one line per violation, "FILE:LINE: what", every piece
// of hostile text shown escaped; with --explain, the trace under it.
#include <string_view>

#include "cli/explain.h"
#include "cli/printer.h"
#include "reason/decide.h"
#include "text/shown.h"

namespace {

void print_violation(byte_buffer &out, report_style &style, const dts_violation &v) {
  put_shown(out, v.file);
  if (v.line > 0) {
    put_byte(out, ':');
    put_decimal(out, v.line);
  }
  put_text(out, v.severity == DTS_WARNING ? ": warning: " : ": ");
  put_violation_text(out, v, put_shown);
  put_byte(out, '\n');
  if (style.explain && v.trace != nullptr) {
    stream_into steps;
    if (FILE *file = open_into(steps, out))
      explain_text(file, v.trace->source(), v.trace->steps, std::string_view(v.value, v.value_length));
    close_into(steps, out);
  }
}

}  // namespace

const printer text_printer = {print_nothing, print_nothing_around, print_violation, print_nothing_around,
                              print_nothing};
