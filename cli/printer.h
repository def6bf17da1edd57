// The printers of dtcheck --schema: one table of five calls per format, one
// file per format (print_text, print_json, print_sarif, print_github). The
// walk never prints and a printer never checks: it formats records.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include <dtcheck-schema.h>

#include "cli/options.h"
#include "cli/schema_report.h"

// A whole run: every directory, in the order given, into one output.
struct report_run {
  FILE *out;
  output_format format;
  const dts_schema *schema;
  size_t directories;      // how many the run checks
  size_t printed = 0;      // violations written out, of the directories done
  void *printer_data = nullptr;  // the printer's own, from begin_run to end_run
};

// violation writes for the directory, the others to the run's `out`.
// begin_directory and end_directory come in the run's order on the thread
// that writes the output, before and after the directory's violations reach
// it; begin_directory is told the
// directory's count (`printed`) when its violations were held back (a fleet),
// 0 when they stream after it (a lone directory). violation may run on a
// worker of its own for each directory, with its own `out`, and only reads
// the run. violation writes into `out`, which its caller writes out whole.
struct printer {
  void (*begin_run)(report_run &run);
  void (*begin_directory)(report_run &run, const report_style &directory);
  void (*violation)(byte_buffer &out, report_style &directory, const dts_violation &found);
  void (*end_directory)(report_run &run, const report_style &directory);
  void (*end_run)(report_run &run);
};

extern const printer text_printer;
extern const printer json_printer;
extern const printer sarif_printer;
extern const printer github_printer;

const printer &printer_of(output_format format);

// A bad rule of the schema as one GitHub annotation on its line ("::error
// file=SCHEMA,line=L,col=C,title=dtcheck bad-rule::WHAT 'subject'").
void report_message_github(FILE *out, const dts_message &m);

// A call that writes nothing, for the slots a format leaves empty.
inline void print_nothing(report_run &) {}
inline void print_nothing_around(report_run &, const report_style &) {}
