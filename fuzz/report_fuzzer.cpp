// Before editing anything here, read CONTRIBUTING.md at the project root.
// Fuzz target on the writers of --schema's report, every format: the input
// is one violation record (a byte of its kind, one of its numbers, then its
// texts cut at NUL bytes: file, package, section, type, option, value,
// expression, reason), printed in a run of two directories as the tool
// prints a fleet. Text and GitHub output must be one line per violation of
// printable ASCII, GitHub's properties must decode to the file as the text
// shows it (relative to the working directory), each JSON line and the SARIF log must parse, with a result per
// violation.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include <dtcheck-schema.h>

#include "cli/printer.h"
#include "fuzz/json_check.h"
#include "text/shown.h"

namespace {

dts_schema *rules;
std::string working_directory;

struct memory_out {
  char *text = nullptr;
  size_t length = 0;
  FILE *file = open_memstream(&text, &length);
  std::string taken() {
    fclose(file);
    file = nullptr;
    std::string got(text != nullptr ? text : "", length);
    free(text);
    text = nullptr;
    return got;
  }
  ~memory_out() {
    if (file != nullptr) fclose(file);
    free(text);
  }
};

// Prints `v` `times` times in the first directory and `later` times in the
// second, as a fleet: each directory held, then written between its begin
// and end.
std::string print_run(output_format format, const dts_violation &v, int times, int later) {
  memory_out out;
  if (out.file == nullptr) abort();
  report_run run{out.file, format, rules, 2};
  const printer &p = printer_of(format);
  p.begin_run(run);
  for (const int count : {times, later}) {
    memory_out held;
    if (held.file == nullptr) abort();
    report_style style{held.file, format};
    style.run = &run;
    for (int i = 0; i < count; ++i) report_violation(&style, &v);
    const std::string text = held.taken();
    p.begin_directory(run, style);
    fwrite(text.data(), 1, text.size(), out.file);
    p.end_directory(run, style);
    run.printed += style.printed;
  }
  p.end_run(run);
  return out.taken();
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) __builtin_trap();  // every line ends
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

void printable_lines(std::string_view text, size_t count) {
  if (lines_of(text).size() != count) __builtin_trap();
  for (const char c : text)
    if (c != '\n' && (c < 0x20 || c > 0x7e)) __builtin_trap();
}

// A workflow command's escapes undone; the text must hold no other %.
std::string unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const std::string_view code = text.substr(i + 1, 2);
    const char *codes[] = {"25", "0D", "0A", "3A", "2C"};
    const char plain[] = {'%', '\r', '\n', ':', ','};
    size_t which = 0;
    while (which < 5 && code != codes[which]) ++which;
    if (which == 5) __builtin_trap();
    out += plain[which];
    i += 2;
  }
  return out;
}

std::string shown(std::string_view text) {
  memory_out out;
  if (out.file == nullptr) abort();
  put_shown(out.file, text);
  return out.taken();
}

void check_github(std::string_view text, size_t count, const dts_violation &v) {
  printable_lines(text, count);
  for (std::string_view line : lines_of(text)) {
    const std::string_view head = v.severity == DTS_WARNING ? "::warning " : "::error ";
    if (line.substr(0, head.size()) != head) __builtin_trap();
    line.remove_prefix(head.size());
    const size_t end = line.find("::");
    if (end == std::string_view::npos) __builtin_trap();
    std::string_view properties = line.substr(0, end);
    bool file_seen = false;
    while (!properties.empty()) {
      const size_t comma = properties.find(',');
      const std::string_view property = properties.substr(0, comma);
      if (property.substr(0, 5) == "file=") {
        if (unescaped(property.substr(5)) != shown(path_under(v.file, working_directory.c_str()))) __builtin_trap();
        file_seen = true;
      } else if (property.substr(0, 5) != "line=" && property.substr(0, 6) != "title=") {
        __builtin_trap();
      }
      properties.remove_prefix(comma == std::string_view::npos ? properties.size() : comma + 1);
    }
    if (!file_seen) __builtin_trap();
    unescaped(line.substr(end + 2));
  }
}

size_t occurrences(std::string_view text, std::string_view piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The input's next text, up to a NUL byte; `absent` when the input is used
// up (null, where the record allows it).
const char *next_text(std::string_view *rest, std::vector<std::string> *kept, const char *absent) {
  if (rest->empty()) return absent;
  const size_t end = rest->find('\0');
  kept->emplace_back(rest->substr(0, end));
  rest->remove_prefix(end == std::string_view::npos ? rest->size() : end + 1);
  return kept->back().c_str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const char schema[] =
      "network.@interface.proto required or('static', 'dhcp')\n"
      "network.lan.ipaddr list(ip4addr)\n"
      "network.@interface.proto required or('static', 'dhcp')\n";
  if (dts_load_buffer("s", schema, sizeof schema - 1, &rules, nullptr, nullptr) != DTS_OK) abort();
  char *cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) abort();
  working_directory = cwd;
  free(cwd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const uint8_t control = data[0], number = data[1];
  std::string_view rest(reinterpret_cast<const char *>(data) + 2, size - 2);
  std::vector<std::string> kept;
  kept.reserve(8);  // next_text's pointers stay valid
  dts_violation v{};
  v.kind = control % 16;  // the kinds and some past them
  v.confdir = "c";
  // Bit 4: the file under the working directory, as an absolute path.
  std::string file = next_text(&rest, &kept, "");
  if ((control & 16) != 0) file = working_directory + "/" + file;
  v.file = file.c_str();
  v.line = (control & 32) != 0 ? number : 0;
  v.package = next_text(&rest, &kept, "");
  v.section = next_text(&rest, &kept, nullptr);
  v.type = next_text(&rest, &kept, v.kind == DTS_UNKNOWN_SECTION ? "" : nullptr);
  v.index = (control & 64) != 0 ? number % 5 : -1;
  v.option = next_text(&rest, &kept, nullptr);
  v.item = (control & 128) != 0 ? number % 3 : -1;
  const char *value = next_text(&rest, &kept, v.kind == DTS_VALUE ? "" : nullptr);
  v.value = value;
  v.value_length = value != nullptr ? strlen(value) : 0;
  v.expression = next_text(&rest, &kept, v.kind == DTS_VALUE ? "" : nullptr);
  if (v.kind == DTS_VALUE && v.expression == nullptr) v.expression = "";
  v.rule_line = number % 5;  // 0, the schema's three lines, a line past them
  v.quote_line = number % 7 == 0 ? 3 : 0;
  v.reason.text = next_text(&rest, &kept, nullptr);
  v.severity = (number & 128) != 0 ? DTS_WARNING : DTS_ERROR;
  v.rule_file = (number & 64) != 0 ? "s" : "other.schema";
  const int times = 1 + number % 2, later = (number >> 1) % 3;
  const size_t count = static_cast<size_t>(times + later);

  printable_lines(print_run(output_format::text, v, times, later), count);
  check_github(print_run(output_format::github, v, times, later), count, v);
  const std::string json = print_run(output_format::json, v, times, later);
  const std::vector<std::string_view> objects = lines_of(json);
  if (objects.size() != count) __builtin_trap();
  for (const std::string_view object : objects)
    if (!json_check::whole(object)) __builtin_trap();
  const std::string sarif = print_run(output_format::sarif, v, times, later);
  if (!json_check::whole(sarif) || occurrences(sarif, "{\"ruleId\":") != count) __builtin_trap();
  // Each result names the rule of its schema line, else that of its kind.
  long index = -1;
  if (v.rule_line >= 1 && v.rule_line <= 3 && strcmp(v.rule_file, "s") == 0) {
    index = v.rule_line - 1;
  } else if (strcmp(dts_kind_name(v.kind), "?") != 0) {
    index = 3;
    for (int kind = 0; kind < v.kind; ++kind) index += strcmp(dts_kind_name(kind), "?") != 0;
  }
  const std::string named = index >= 0 ? ",\"ruleIndex\":" + std::to_string(index) + "," : "\"ruleId\":\"?\",\"level";
  if (occurrences(sarif, named) != count) __builtin_trap();
  return 0;
}
