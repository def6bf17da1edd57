// --schema as text: one line per violation, "FILE:LINE: what", every piece
// of hostile text shown escaped; with --explain, the trace under it.
#include <string_view>

#include "cli/explain.h"
#include "cli/printer.h"
#include "reason/decide.h"
#include "text/shown.h"

namespace {

void print_violation(report_style &style, const dts_violation &v) {
  FILE *out = style.out;
  put_shown(out, v.file);
  if (v.line > 0) fprintf(out, ":%d", v.line);
  fputs(v.severity == DTS_WARNING ? ": warning: " : ": ", out);
  put_violation_text(out, style, v, put_shown);
  fputc('\n', out);
  if (style.explain && v.trace != nullptr)
    explain_text(out, v.trace->source(), v.trace->steps, std::string_view(v.value, v.value_length));
}

}  // namespace

const printer text_printer = {print_nothing, print_nothing_around, print_violation, print_nothing_around,
                              print_nothing};
