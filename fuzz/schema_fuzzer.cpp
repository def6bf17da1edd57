// Before editing anything here, read CONTRIBUTING.md at the project root.
// Fuzz target on the schema reader. The input is a schema file. A read that
// fails must say why, one line per bad rule; a read that succeeds must give
// rules whose parts make up their path and that format back to themselves,
// and is then checked against a small store, strict and not, as text, JSON,
// GitHub annotations, a SARIF log that must parse and with the trace, every
// violation pointing at a rule of the schema or at a package it names, and
// the same violations as a plain walk that asks dt_parse of every value;
// then once more as a run, whose unused and duplicate rules each name a
// rule of the schema.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include <dtcheck-schema.h>

#include "cli/printer.h"
#include "cli/schema_report.h"
#include "fuzz/json_check.h"
#include "schema/rules.h"
#include "tests/schema_plain_walk.h"
#include "tests/scratch.h"

namespace {

scratch_dir *store;
FILE *sink_file;

struct checked {
  const schema *rules;
  report_style style;
  bool broken;
};

bool names_rule(const schema &s, const dts_violation &found) {
  for (int32_t i = 0; i < s.rule_count; ++i)
    if (s.rules[i].line == found.rule_line && found.rule_file != nullptr &&
        strcmp(s.files[s.rules[i].file], found.rule_file) == 0)
      return true;
  return false;
}

int look_at(void *data, const dts_violation *v) {
  auto *c = static_cast<checked *>(data);
  const schema &s = *c->rules;
  const dts_violation &found = *v;
  if (found.package == nullptr || found.file == nullptr) c->broken = true;
  if (found.kind != DTS_UNKNOWN_FILE && found.package != nullptr && key_find(&s.by_package, found.package) < 0)
    c->broken = true;
  if (found.rule_line != 0 && !names_rule(s, found)) c->broken = true;
  if (found.kind == DTS_VALUE && (found.expression == nullptr || found.value == nullptr)) c->broken = true;
  // A value's reason is worded, and its steps kept only when asked.
  if (found.kind == DTS_VALUE && (found.reason.phrase == nullptr || found.reason.name == nullptr ||
                                  strlen(found.reason.phrase) != found.reason.phrase_length))
    c->broken = true;
  if ((found.trace != nullptr) != (found.kind == DTS_VALUE && c->style.explain)) c->broken = true;
  if (found.value != nullptr && strlen(found.value) != found.value_length) c->broken = true;
  if (found.line < 0 || found.index < -1 || found.item < -1) c->broken = true;
  if (found.severity != DTS_ERROR && found.severity != DTS_WARNING) c->broken = true;
  const bool of_rule = found.kind == DTS_UNUSED_RULE || found.kind == DTS_DUPLICATE_RULE;
  if (of_rule && (found.reason.text == nullptr || found.rule_line == 0)) c->broken = true;
  if (found.kind == DTS_LIKELY_TYPO && (found.suggestion == nullptr || found.severity != DTS_WARNING)) c->broken = true;
  report_violation(&c->style, v);
  return 0;
}

void check(const schema &s, bool strict, output_format format, bool explain) {
  checked c{&s, report_style{sink_file, format}, false};
  c.style.explain = explain;
  size_t found = 0;
  const unsigned flags = (strict ? DTS_STRICT : 0u) | (explain ? DTS_TRACE : 0u);
  const int status = dts_check(&s, store->path().c_str(), nullptr, 0, flags, look_at, &c, &found, nullptr);
  if (status != DTS_OK || c.broken) __builtin_trap();
}

// The whole run as one SARIF log, its rules this schema's: it must parse.
void check_sarif(const schema &s, bool strict) {
  char *text = nullptr;
  size_t length = 0;
  FILE *out = open_memstream(&text, &length);
  if (out == nullptr) return;
  report_run run{out, output_format::sarif, &s, 1};
  sarif_printer.begin_run(run);
  report_style style{out, output_format::sarif};
  style.run = &run;
  sarif_printer.begin_directory(run, style);
  const int status = dts_check(&s, store->path().c_str(), nullptr, 0, strict ? DTS_STRICT : 0, report_violation,
                               &style, nullptr, nullptr);
  sarif_printer.end_directory(run, style);
  sarif_printer.end_run(run);
  fclose(out);
  const bool parses = json_check::whole(std::string_view(text, length));
  free(text);
  if (status != DTS_OK || !parses) __builtin_trap();
}

// A run of the store twice: what the rules matched, told once.
void check_run(const schema &s, bool strict) {
  checked c{&s, report_style{sink_file, output_format::text}, false};
  dts_run *run = nullptr;
  if (dts_run_start(&s, &run) != DTS_OK) return;
  for (int i = 0; i < 2; ++i)
    if (dts_run_check(run, store->path().c_str(), nullptr, 0, strict ? DTS_STRICT : 0, look_at, &c, nullptr,
                      nullptr) != DTS_OK)
      __builtin_trap();
  size_t told = 0;
  if (dts_run_finish(run, strict ? DTS_STRICT : 0, look_at, &c, &told) != DTS_OK || c.broken) __builtin_trap();
  if (told > static_cast<size_t>(s.rule_count)) __builtin_trap();
  dts_run_free(run);
}

// The walk and its shortcuts against the plain walk, record for record.
void compare_with_plain_walk(const schema &s, bool strict) {
  std::vector<std::string> walked;
  if (dts_check(&s, store->path().c_str(), nullptr, 0, strict ? DTS_STRICT : 0, keep_violation, &walked, nullptr,
                nullptr) != DTS_OK)
    __builtin_trap();
  if (walked != plain_walk(&s, store->path(), strict, {"broken", "firewall", "network"})) __builtin_trap();
}

// Each message as text, and a bad rule also as a GitHub annotation.
struct message_streams {
  FILE *text;
  FILE *github;
};
void write_message(void *data, const dts_message *message) {
  const auto *to = static_cast<message_streams *>(data);
  report_message(to->text, *message);
  if (message->status == DTS_ERR_RULES && message->line > 0) report_message_github(to->github, *message);
}

// One annotation a line, of printable ASCII, for each bad rule told.
void check_annotations(const std::string &annotations, size_t told) {
  size_t count = 0;
  for (size_t at = 0; at < annotations.size(); ++count) {
    if (annotations.compare(at, 20, "::error file=s,line=") != 0) __builtin_trap();
    const size_t end = annotations.find('\n', at);
    if (end == std::string::npos) __builtin_trap();
    for (size_t i = at; i < end; ++i)
      if (annotations[i] < 0x20 || annotations[i] > 0x7e) __builtin_trap();
    at = end + 1;
  }
  if (count != told) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  store = new scratch_dir;  // removed with the process's temporary files
  // Two types that share option names, and a section of a type whose
  // options come in another order: what the walk remembers by type and name.
  store->write("network",
               "config interface 'lan'\n\toption proto 'static'\n\tlist dns '1.1.1.1'\n\tlist dns 'x'\n"
               "config route\n\toption target '10.0.0.0/8'\n"
               "config alias\n\toption target 'lan'\n\toption proto 'dhcp'\n"
               "config interface 'wan'\n\tlist dns '8.8.8.8'\n\toption proto 'pppoe'\n\toption target 'x'\n");
  store->write("firewall", "config zone\n\toption name 'lan'\n\tlist network 'lan'\n\tlist network 'wan'\n");
  store->write("broken", "config t 'n'\n\toption a 'open\n");
  setenv("UCI_CONFDIR", store->path().c_str(), 1);  // where the plain walk's dt_parse reads
  sink_file = fopen("/dev/null", "w");
  fflush(stdout);
  if (sink_file == nullptr || freopen("/dev/null", "w", stdout) == nullptr) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact-size heap copy, so that a read past the end shows.
  const std::unique_ptr<char[]> text(size != 0 ? new char[size] : nullptr);
  if (size != 0) memcpy(text.get(), data, size);
  char *errors = nullptr, *annotated = nullptr;
  size_t errors_size = 0, annotated_size = 0;
  message_streams streams{open_memstream(&errors, &errors_size), open_memstream(&annotated, &annotated_size)};
  if (streams.text == nullptr || streams.github == nullptr) abort();
  schema s;
  const int status = schema_read_text("s", text.get(), size, &s, write_message, &streams);
  const bool ok = status == DTS_OK;
  fclose(streams.text);
  fclose(streams.github);
  const std::string said(errors, errors_size), annotations(annotated, annotated_size);
  free(errors);
  free(annotated);

  size_t lines = size != 0 && text[size - 1] != '\n' ? 1 : 0;
  for (size_t i = 0; i < size; ++i) lines += text[i] == '\n';
  size_t reports = 0;
  for (char c : said) reports += c == '\n';
  if (status == DTS_ERR_EMPTY) {
    if (said != "dtcheck: s: no rules\n") __builtin_trap();
    return 0;
  }
  if (!ok) {
    // At least one report, at most one per line, each naming its line.
    if (reports == 0 || reports > lines || said.compare(0, 2, "s:") != 0) __builtin_trap();
    size_t of_lines = 0;
    for (size_t at = 0; at < said.size(); at = said.find('\n', at) + 1) of_lines += said.compare(at, 2, "s:") == 0;
    check_annotations(annotations, of_lines);
    return 0;
  }
  if (!said.empty() || static_cast<size_t>(s.rule_count) > lines) __builtin_trap();
  for (int32_t i = 0; i < s.rule_count; ++i) {
    const schema_rule &rule = s.rules[i];
    std::string path = std::string(rule.package) + "." + std::string(rule.section);
    if (!rule.of_section) path += "." + std::string(rule.option);
    // Only a section rule, or a required one with a condition, has no
    // expression.
    const bool bare = rule.of_section || (rule.required && rule.condition != nullptr);
    if (path != rule.path || rule.program >= s.program_count || (rule.program < 0 && !bare)) __builtin_trap();
    if (rule.line < 1 || static_cast<size_t>(rule.line) > lines) __builtin_trap();
    // A rule formats to a line that reads back as the same rule.
    dts_rule record{};
    if (dts_rule_at(&s, static_cast<size_t>(i), &record) != DTS_OK) __builtin_trap();
    std::string line(dts_format_rule(&record, nullptr, 0), '\0');
    dts_format_rule(&record, line.data(), line.size() + 1);
    schema again;
    if (schema_read_text("s", line.data(), line.size(), &again, nullptr, nullptr) != DTS_OK) __builtin_trap();
    dts_rule back{};
    dts_rule_at(&again, 0, &back);
    std::string line_again(dts_format_rule(&back, nullptr, 0), '\0');
    dts_format_rule(&back, line_again.data(), line_again.size() + 1);
    if (line != line_again) __builtin_trap();
    schema_release(&again);
  }
  compare_with_plain_walk(s, false);
  compare_with_plain_walk(s, true);
  check(s, false, output_format::text, false);
  check(s, true, output_format::json, false);
  check(s, true, size % 2 == 0 ? output_format::json : output_format::text, true);
  check(s, size % 3 == 0, output_format::github, false);
  check_sarif(s, size % 3 != 0);
  check_run(s, size % 3 == 0);
  schema_release(&s);
  return 0;
}
