// Before editing anything here, read CONTRIBUTING.md at the project root.
// Fuzz target on the schema reader. The input is a schema file. A read that
// fails must say why, one line per bad rule; a read that succeeds must give
// rules whose parts make up their path, and is then checked against a small
// store, strict and not, as text, JSON and with the trace, every violation
// pointing at a rule of the schema or at a package it names.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "cli/explain.h"
#include "tests/scratch.h"
#include "cli/schema.h"
#include "cli/schema_check.h"
#include "cli/schema_explain.h"
#include "cli/schema_report.h"
#include "platform/uci/uci.h"

namespace {

scratch_dir *store;
FILE *sink_file;

struct checked {
  const schema *rules;
  report_style style;
  bool broken;
};

void look_at(void *data, const violation &found) {
  auto *c = static_cast<checked *>(data);
  const schema &s = *c->rules;
  if (found.package.data() == nullptr || key_find(&s.by_package, found.package) < 0) c->broken = true;
  if (found.rule != nullptr && (found.rule < s.rules || found.rule >= s.rules + s.rule_count)) c->broken = true;
  if (found.kind == VIOLATION_VALUE && (found.rule == nullptr || found.value.data() == nullptr)) c->broken = true;
  if (found.line < 0 || found.index < -1 || found.item < -1) c->broken = true;
  report_violation(&c->style, found);
}

void check(const schema &s, uci_context *ctx, bool strict, bool json, bool explain) {
  checked c{&s, report_style{sink_file, json, store->path()}, false};
  violation_tracer tracer;
  if (explain) {
    if (!tracer_open(&tracer, ctx, s.program_count)) return;
    c.style.tracer = &tracer;
  }
  int32_t packages[64];
  const int32_t count = s.package_count < 64 ? s.package_count : 64;
  for (int32_t i = 0; i < count; ++i) packages[i] = i;
  const check_request request{&s, ctx, packages, count, strict, look_at, &c};
  if (schema_check(request) < 0 || c.broken) __builtin_trap();
  tracer_close(&tracer);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  store = new scratch_dir;  // removed with the process's temporary files
  store->write("network",
               "config interface 'lan'\n\toption proto 'static'\n\tlist dns '1.1.1.1'\n\tlist dns 'x'\n"
               "config route\n\toption target '10.0.0.0/8'\n");
  store->write("firewall", "config zone\n\toption name 'lan'\n\tlist network 'lan'\n\tlist network 'wan'\n");
  store->write("broken", "config t 'n'\n\toption a 'open\n");
  setenv("UCI_CONFDIR", store->path().c_str(), 1);
  sink_file = fopen("/dev/null", "w");
  fflush(stdout);
  if (sink_file == nullptr || freopen("/dev/null", "w", stdout) == nullptr) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact-size heap copy, so that a read past the end shows.
  const std::unique_ptr<char[]> text(size != 0 ? new char[size] : nullptr);
  if (size != 0) memcpy(text.get(), data, size);
  char *errors = nullptr;
  size_t errors_size = 0;
  FILE *error_stream = open_memstream(&errors, &errors_size);
  if (error_stream == nullptr) return 0;
  schema s;
  const bool ok = schema_read_text("s", text.get(), size, &s, error_stream);
  fclose(error_stream);
  const std::string said(errors, errors_size);
  free(errors);

  size_t lines = size != 0 && text[size - 1] != '\n' ? 1 : 0;
  for (size_t i = 0; i < size; ++i) lines += text[i] == '\n';
  size_t reports = 0;
  for (char c : said) reports += c == '\n';
  if (!ok) {
    // At least one report, at most one per line, each naming its line.
    if (reports == 0 || reports > lines || said.compare(0, 2, "s:") != 0) __builtin_trap();
    return 0;
  }
  if (!said.empty() || static_cast<size_t>(s.rule_count) > lines) __builtin_trap();
  for (int32_t i = 0; i < s.rule_count; ++i) {
    const schema_rule &rule = s.rules[i];
    const std::string path = std::string(rule.package) + "." + std::string(rule.section) + "." +
                             std::string(rule.option);
    if (path != rule.path || rule.program < 0 || rule.program >= s.program_count) __builtin_trap();
    if (rule.line < 1 || static_cast<size_t>(rule.line) > lines) __builtin_trap();
  }
  uci_context *ctx = uci_alloc_context();
  if (ctx != nullptr) {
    check(s, ctx, false, false, false);
    check(s, ctx, true, true, false);
    check(s, ctx, true, size % 2 == 0, true);
  }
  uci_free_context(ctx);
  schema_release(&s);
  return 0;
}
