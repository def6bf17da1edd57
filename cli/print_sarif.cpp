// --schema as one SARIF 2.1.0 log for the whole run: one run, a rule for
// each line of the schema (its id the rule's text) and for each kind of
// violation that no line causes, a result for each violation. Files are
// relative URIs where they lie under the working directory.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string_view>

#include "cli/printer.h"
#include "text/json.h"

namespace {

constexpr int KIND_ROOM = 64;  // kinds asked of dts_kind_name

// The rules as begin_run wrote them, read by every directory's violations.
struct sarif_rules {
  size_t count = 0;            // the schema's rules
  int *lines = nullptr;        // each rule's line in its file
  const char **files = nullptr;  // each rule's schema file, or null
  const char **messages = nullptr;  // each rule's own message, or null
  bool *warns = nullptr;            // a rule of warnings
  char **ids = nullptr;
  size_t *order = nullptr;     // the rules by file, then line
  bool several_files = false;
  int kind_index[KIND_ROOM];  // a kind's rule, after the lines; -1 for none
  char *working_directory = nullptr;
};

bool known_kind(int kind) { return strcmp(dts_kind_name(kind), "?") != 0; }

const char *file_of(const char *file) { return file != nullptr ? file : ""; }

// Whether the rule at `index` comes before the place (file, line).
bool before(const sarif_rules &rules, size_t index, const char *file, int line) {
  const int by_file = strcmp(file_of(rules.files[index]), file_of(file));
  return by_file < 0 || (by_file == 0 && rules.lines[index] < line);
}

// A rule as the sorts see it: each carries what it is compared by.
struct rule_entry {
  const char *id;
  const char *file;
  int line;
  size_t index;
};

int by_index(size_t left, size_t right) { return left < right ? -1 : left > right; }
int by_text(const void *a, const void *b) {
  const auto &left = *static_cast<const rule_entry *>(a), &right = *static_cast<const rule_entry *>(b);
  const int by = strcmp(left.id, right.id);
  return by != 0 ? by : by_index(left.index, right.index);
}
int by_place(const void *a, const void *b) {
  const auto &left = *static_cast<const rule_entry *>(a), &right = *static_cast<const rule_entry *>(b);
  const int by = strcmp(file_of(left.file), file_of(right.file));
  if (by != 0) return by;
  if (left.line != right.line) return left.line < right.line ? -1 : 1;
  return by_index(left.index, right.index);
}

// Each rule's text as its id; a rule that repeats an earlier one's text
// gets its place too, so that every id names one rule.
bool read_rules(const dts_schema *schema, sarif_rules *rules) {
  const size_t count = schema != nullptr ? dts_rule_count(schema) : 0;
  rules->lines = static_cast<int *>(calloc(count + 1, sizeof(int)));
  rules->files = static_cast<const char **>(calloc(count + 1, sizeof(char *)));
  rules->ids = static_cast<char **>(calloc(count + 1, sizeof(char *)));
  rules->order = static_cast<size_t *>(calloc(count + 1, sizeof(size_t)));
  rules->messages = static_cast<const char **>(calloc(count + 1, sizeof(char *)));
  rules->warns = static_cast<bool *>(calloc(count + 1, sizeof(bool)));
  if (rules->lines == nullptr || rules->files == nullptr || rules->ids == nullptr || rules->order == nullptr ||
      rules->messages == nullptr || rules->warns == nullptr)
    return false;
  for (size_t i = 0; i < count; ++i) {
    dts_rule rule{};
    if (dts_rule_at(schema, i, &rule) != DTS_OK) return false;
    rules->lines[i] = rule.line;
    rules->files[i] = rule.file;
    rules->messages[i] = rule.message;
    rules->warns[i] = rule.severity == DTS_WARNING;
    if (i > 0 && strcmp(file_of(rule.file), file_of(rules->files[0])) != 0) rules->several_files = true;
  }
  for (size_t i = 0; i < count; ++i) {
    dts_rule rule{};
    if (dts_rule_at(schema, i, &rule) != DTS_OK) return false;
    const size_t length = dts_format_rule(&rule, nullptr, 0);
    // Room for " (line N)", or " (FILE:N)" when the schema has several files.
    const size_t room = 24 + (rules->several_files ? strlen(file_of(rule.file)) : 0);
    rules->ids[i] = static_cast<char *>(malloc(length + room));
    if (rules->ids[i] == nullptr) return false;
    dts_format_rule(&rule, rules->ids[i], length + 1);
    rules->count = i + 1;
  }
  auto *entries = static_cast<rule_entry *>(calloc(count + 1, sizeof(rule_entry)));
  if (entries == nullptr) return false;
  for (size_t i = 0; i < count; ++i) entries[i] = rule_entry{rules->ids[i], rules->files[i], rules->lines[i], i};
  qsort(entries, count, sizeof *entries, by_text);
  // Of equal texts, all but the first (the first in the schema) get their place.
  for (size_t i = 0; i < count;) {
    size_t end = i + 1;
    while (end < count && strcmp(entries[end].id, entries[i].id) == 0) ++end;
    for (size_t j = i + 1; j < end; ++j) {
      const rule_entry &e = entries[j];
      char *id = rules->ids[e.index];
      const size_t length = strlen(id);
      if (rules->several_files)
        snprintf(id + length, 24 + strlen(file_of(e.file)), " (%s:%d)", file_of(e.file), e.line);
      else
        snprintf(id + length, 24, " (line %d)", e.line);
    }
    i = end;
  }
  qsort(entries, count, sizeof *entries, by_place);
  for (size_t i = 0; i < count; ++i) rules->order[i] = entries[i].index;
  free(entries);
  int next = static_cast<int>(count);
  for (int kind = 0; kind < KIND_ROOM; ++kind) rules->kind_index[kind] = known_kind(kind) ? next++ : -1;
  return true;
}

void free_rules(sarif_rules *rules) {
  for (size_t i = 0; i < rules->count; ++i) free(rules->ids[i]);
  free(rules->ids);
  free(rules->lines);
  free(rules->files);
  free(rules->order);
  free(rules->messages);
  free(rules->warns);
  free(rules->working_directory);
  free(rules);
}

// The rule of the violation's schema line, or of its kind; -1 for none.
long rule_index(const sarif_rules &rules, const dts_violation &v) {
  size_t low = 0, high = rules.count;
  while (v.rule_line > 0 && low < high) {
    const size_t middle = low + (high - low) / 2;
    if (before(rules, rules.order[middle], v.rule_file, v.rule_line))
      low = middle + 1;
    else
      high = middle;
  }
  if (v.rule_line > 0 && low < rules.count) {
    const size_t at = rules.order[low];
    if (rules.lines[at] == v.rule_line && strcmp(file_of(rules.files[at]), file_of(v.rule_file)) == 0)
      return static_cast<long>(at);
  }
  return v.kind >= 0 && v.kind < KIND_ROOM ? rules.kind_index[v.kind] : -1;
}

void begin_run(report_run &run) {
  auto *rules = static_cast<sarif_rules *>(calloc(1, sizeof(sarif_rules)));
  if (rules != nullptr && !read_rules(run.schema, rules)) {
    free_rules(rules);
    rules = nullptr;
  }
  if (rules != nullptr) rules->working_directory = getcwd(nullptr, 0);
  run.printer_data = rules;
  FILE *out = run.out;
  fprintf(out,
          "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\","
          "\"runs\":[{\"tool\":{\"driver\":{\"name\":\"dtcheck\",\"version\":\"%s\",\"rules\":[",
          dts_version());
  const char *joint = "\n";
  for (size_t i = 0; rules != nullptr && i < rules->count; ++i, joint = ",\n") {
    fprintf(out, "%s{\"id\":", joint);
    json_put_string(out, rules->ids[i]);
    fprintf(out, ",\"shortDescription\":{\"text\":");
    json_put_string(out, rules->ids[i]);
    fputc('}', out);
    if (rules->messages[i] != nullptr) {
      fputs(",\"fullDescription\":{\"text\":", out);
      json_put_string(out, rules->messages[i]);
      fputc('}', out);
    }
    if (rules->warns[i]) fputs(",\"defaultConfiguration\":{\"level\":\"warning\"}", out);
    fputs(",\"properties\":{\"file\":", out);
    json_put_string(out, file_of(rules->files[i]));
    fprintf(out, ",\"line\":%d}}", rules->lines[i]);
  }
  for (int kind = 0; rules != nullptr && kind < KIND_ROOM; ++kind) {
    if (rules->kind_index[kind] < 0) continue;
    fprintf(out, "%s{\"id\":\"%s\",\"shortDescription\":{\"text\":\"a violation of kind %s\"}}", joint,
            dts_kind_name(kind), dts_kind_name(kind));
    joint = ",\n";
  }
  fputs("]}},\n\"results\":[", out);
}

// A URI reference of `path`: every byte but the unreserved ones and "/"
// percent-encoded.
void put_uri_path(byte_buffer &out, std::string_view path) {
  static const char hex[] = "0123456789ABCDEF";
  const char *at = path.data(), *const end = at + path.size();
  const auto plain = [](unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
  };
  while (at < end) {
    const char *run = at;
    while (at < end && plain(static_cast<unsigned char>(*at))) ++at;
    put_bytes(out, run, static_cast<size_t>(at - run));
    if (at == end) break;
    const auto byte = static_cast<unsigned char>(*at++);
    const char code[] = {'%', hex[byte >> 4], hex[byte & 15]};
    put_bytes(out, code, sizeof code);
  }
}

// The file relative to the working directory where it lies under it (a
// fleet's trees in a checkout), else an absolute file URI.
void put_location(byte_buffer &out, const sarif_rules *rules, const dts_violation &v) {
  const std::string_view path =
      path_under(v.file != nullptr ? v.file : "", rules != nullptr ? rules->working_directory : nullptr);
  put_text(out, "\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"");
  if (!path.empty() && path[0] == '/') {
    put_text(out, "file://");
    put_uri_path(out, path);
    put_byte(out, '"');
  } else {
    put_uri_path(out, path);
    put_text(out, "\",\"uriBaseId\":\"SRCROOT\"");
  }
  put_byte(out, '}');
  if (v.line > 0) {
    put_text(out, ",\"region\":{\"startLine\":");
    put_decimal(out, v.line);
    put_byte(out, '}');
  }
  put_text(out, "}}]");
}

void begin_directory(report_run &run, const report_style &directory) {
  // Results of the directories before are on the line above.
  if (run.printed > 0 && directory.printed > 0) fputc(',', run.out);
}

void print_violation(byte_buffer &out, report_style &style, const dts_violation &v) {
  const auto *rules = style.run != nullptr ? static_cast<const sarif_rules *>(style.run->printer_data) : nullptr;
  const long index = rules != nullptr ? rule_index(*rules, v) : -1;
  put_text(out, style.printed > 0 ? ",\n{\"ruleId\":" : "\n{\"ruleId\":");
  if (index >= 0 && static_cast<size_t>(index) < rules->count) {
    json_put_string(out, rules->ids[index]);
  } else {
    put_byte(out, '"');
    put_text(out, dts_kind_name(v.kind));
    put_byte(out, '"');
  }
  if (index >= 0) {
    put_text(out, ",\"ruleIndex\":");
    put_decimal(out, index);
  }
  put_text(out, ",\"level\":\"");
  put_text(out, violation_level(v));
  put_text(out, "\",\"message\":{\"text\":");
  char room[1024];
  byte_buffer text{room, 0, sizeof room, false};
  put_violation_text(text, v, put_raw);
  json_put_string(out, !text.failed ? std::string_view(text.data, text.used) : std::string_view("no memory left to word it"));
  byte_buffer_free(text);
  put_text(out, "},");
  put_location(out, rules, v);
  put_byte(out, '}');
}

void end_run(report_run &run) {
  fputs("\n]}]}\n", run.out);
  if (run.printer_data != nullptr) free_rules(static_cast<sarif_rules *>(run.printer_data));
  run.printer_data = nullptr;
}

}  // namespace

const printer sarif_printer = {begin_run, begin_directory, print_violation, print_nothing_around, end_run};
