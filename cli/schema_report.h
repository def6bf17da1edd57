// Writing violations: the records come from the schema library; a printer
// per format (printer.h) formats them out of the pieces here.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include <string_view>

#include <dtcheck-schema.h>

#include "cli/options.h"
#include "text/buffer.h"

struct report_run;

// One directory's report, handed to every violation of its check.
struct report_style {
  FILE *out;
  output_format format = output_format::text;
  // With --explain: the trace of each rejected value, which the check
  // keeps (DTS_TRACE).
  bool explain = false;
  const report_run *run = nullptr;  // the run it belongs to; null outside one
  size_t printed = 0;               // its violations written so far
  // What was told, by severity, and whether a warning fails the run.
  size_t errors = 0, warnings = 0;
  bool fail_on_warning = false;
  // Where the violations are held, in a fleet; null: each is written to
  // `out` whole as it comes.
  byte_buffer *held = nullptr;
  bool lost = false;  // no memory was left to write a violation to `out`
};

// A bad rule as "SOURCE:LINE: what 'subject'", a failure as "dtcheck: ...",
// one line.
void report_message(FILE *out, const dts_message &m);

// A bad rule as "SOURCE:LINE:COLUMN: what 'subject'" (the column from 1),
// then its line and a caret under the column; anything else as
// report_message.
void report_rule_fault(FILE *out, const dts_message &m);

// A bad rule as one JSON object on its own line: "kind" "bad-rule",
// "severity", "file", "line", "column" (from 1, or null), "error", "token",
// "suggestion" and "rule" (the line as written).
void report_message_json(FILE *out, const dts_message &m);

// A dts_violation_fn; `data` is a report_style, whose format's printer
// writes the violation. Never asks to stop.
int report_violation(void *data, const dts_violation *found);

// How a piece of hostile text is written: put_shown for a terminal,
// put_raw where the format escapes it afterwards.
using text_writer = void (*)(byte_buffer &out, std::string_view text);
inline void put_raw(byte_buffer &out, std::string_view text) { put_text(out, text); }

// The violation after its "FILE:LINE: ", as the text report words it:
// "network.lan.proto: 'x' is not or('static', 'dhcp'): none of 2 matched".
void put_violation_text(byte_buffer &out, const dts_violation &v, text_writer put);

// A stream whose bytes join a buffer when it closes, for the writers that
// take a FILE (the trace under --explain).
struct stream_into {
  FILE *file = nullptr;
  char *text = nullptr;
  size_t length = 0;
};
// Null when no stream could be had; `out` is then failed.
FILE *open_into(stream_into &s, byte_buffer &out);
void close_into(stream_into &s, byte_buffer &out);

// Why a value was rejected, in the record's words (raw); empty when it has none.
std::string_view reason_words(const dts_violation &v);

// An absolute `path` relative to the absolute `directory` (the working
// directory) where it lies under it; else `path` as it is.
std::string_view path_under(std::string_view path, const char *directory);

// Whether the violation is to be fixed ("error") or only told ("warning"):
// its severity.
const char *violation_level(const dts_violation &v);
