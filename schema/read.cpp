// Reading a schema: each line on its own, every bad one told, and each
// distinct expression compiled once.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "engine/entry.h"
#include "bytes/name_bytes.h"
#include "files/whole_file.h"
#include "schema/rules.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_name(std::string_view text, bool dash) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_name_byte(c, dash ? DASHED_NAME_BYTE : NAME_BYTE)) return false;
  return true;
}

// Arrays that double as they fill.
template <typename T>
bool reserve_one(T **items, int32_t count, int32_t *room) {
  if (count < *room) return true;
  const int32_t bigger = *room == 0 ? 16 : *room * 2;
  T *grown = static_cast<T *>(realloc(*items, static_cast<size_t>(bigger) * sizeof(T)));
  if (grown == nullptr) return false;
  *items = grown;
  *room = bigger;
  return true;
}

struct reading {
  const char *file;  // as named to the caller
  dts_message_fn on_message;
  void *data;
  schema *s;
  const char *line_start;  // of the line being read, for columns
  int32_t rule_room, program_room, group_room, package_room;
  int status;  // DTS_OK until something fails
};

void tell(const reading *r, const dts_message &message) {
  if (r->on_message != nullptr) r->on_message(r->data, &message);
}

// `at` is where in the line it went wrong (null: nowhere), `subject` what
// the text is about.
void complain(reading *r, int line, const char *at, const char *what, std::string_view subject = {}) {
  const int column = at == nullptr ? -1 : static_cast<int>(at - r->line_start);
  tell(r, dts_message{DTS_ERR_RULES, r->file, line, column, what,
                      subject.empty() ? nullptr : subject.data(), subject.size()});
  if (r->status == DTS_OK) r->status = DTS_ERR_RULES;
}

bool out_of_memory(reading *r) {
  if (r->status != DTS_ERR_MEMORY)
    tell(r, dts_message{DTS_ERR_MEMORY, r->file, 0, -1, "out of memory reading the schema", nullptr, 0});
  r->status = DTS_ERR_MEMORY;
  return false;
}

// The program of `expression`, compiled on its first rule; -1 when it is
// malformed (told) or no memory is left.
int32_t program_of(reading *r, int line, const char *expression) {
  schema *s = r->s;
  const std::string_view key(expression);
  const int32_t known = key_find(&s->by_expression, key);
  if (known >= 0) return known;
  dt_program scratch;
  dt_compile_notes notes;
  notes.quiet = true;  // the message is told with the rule's line
  if (!dt_prepare(&scratch, expression, &notes)) {
    complain(r, line, notes.stopped != nullptr ? notes.stopped : expression,
             notes.message != nullptr ? notes.message : "malformed expression");
    return -1;
  }
  // An element with unclosed parentheses is dropped without a message; a
  // rule left with none would fail every value.
  if (scratch.ctx.nodes[0].count == 0) {
    complain(r, line, expression, "the expression has no element");
    return -1;
  }
  if (!reserve_one(&s->programs, s->program_count, &r->program_room)) return out_of_memory(r), -1;
  const size_t bytes = static_cast<size_t>(scratch.ctx.used + 1) * sizeof(dt_node);
  dt_node *nodes = static_cast<dt_node *>(malloc(bytes));
  int32_t *slot = nodes == nullptr ? nullptr : key_place(&s->by_expression, key);
  if (slot == nullptr) {
    free(nodes);
    return out_of_memory(r), -1;
  }
  memcpy(nodes, scratch.ctx.nodes, bytes);
  s->programs[s->program_count] = schema_program{expression, s->program_count, scratch.ctx.used, nodes};
  *slot = s->program_count;
  return s->program_count++;
}

int32_t package_of(reading *r, std::string_view name) {
  schema *s = r->s;
  int32_t *slot = key_place(&s->by_package, name);
  if (slot == nullptr) return out_of_memory(r), -1;
  if (*slot >= 0) return *slot;
  char *copy = static_cast<char *>(malloc(name.size() + 1));
  if (copy == nullptr || !reserve_one(&s->packages, s->package_count, &r->package_room)) {
    free(copy);
    return out_of_memory(r), -1;
  }
  memcpy(copy, name.data(), name.size());
  copy[name.size()] = '\0';
  s->packages[s->package_count] = schema_package{copy, -1, -1};
  *slot = s->package_count;
  return s->package_count++;
}

// Files an option rule under its path, after those before it.
bool file_rule(reading *r, int32_t index) {
  schema *s = r->s;
  schema_rule &rule = s->rules[index];
  int32_t *same = key_place(&s->by_path, rule.path);
  if (same == nullptr) return out_of_memory(r);
  if (*same < 0) {
    *same = index;
  } else {
    schema_rule &first = s->rules[*same];
    s->rules[first.last_same_path].next_same_path = index;
    first.last_same_path = index;
  }
  return true;
}

bool group_rule(reading *r, int32_t index) {
  schema *s = r->s;
  schema_rule &rule = s->rules[index];
  const int32_t package = package_of(r, rule.package);
  if (package < 0) return false;
  const std::string_view key(rule.path, rule.package.size() + 1 + rule.section.size());
  int32_t *slot = key_place(&s->by_group, key);
  if (slot == nullptr) return out_of_memory(r);
  if (*slot < 0) {
    if (!reserve_one(&s->groups, s->group_count, &r->group_room)) return out_of_memory(r);
    s->groups[s->group_count] = schema_group{package, index, index, -1, 0, -1, rule.by_type};
    *slot = s->group_count;
    schema_package &owner = s->packages[package];
    if (owner.last_group < 0)
      owner.first_group = s->group_count;
    else
      s->groups[owner.last_group].next = s->group_count;
    owner.last_group = s->group_count++;
  } else {
    schema_group &group = s->groups[*slot];
    s->rules[group.last_rule].next_in_group = index;
    group.last_rule = index;
  }
  schema_group &group = s->groups[*slot];
  if (rule.of_section) {
    if (group.section_rule < 0) group.section_rule = index;  // a second one asks nothing more
  } else if (rule.required) {
    ++group.required;
  }
  return true;
}

struct path_parts {
  std::string_view package, section, option;
  bool has_option;
};

// "package.section.option" or "package.section" cut at its dots; false,
// told, when it is neither or a part is no name.
bool cut_path(reading *r, int line, std::string_view path, path_parts *out) {
  const size_t first_dot = path.find('.');
  const size_t second_dot = first_dot == path.npos ? path.npos : path.find('.', first_dot + 1);
  if (first_dot == path.npos || (second_dot != path.npos && path.find('.', second_dot + 1) != path.npos)) {
    complain(r, line, path.data(), "expected PACKAGE.SECTION.OPTION, not", path);
    return false;
  }
  // Cut by hand: substr checks its range and would bring in the C++
  // runtime's throw, which the libraries do without.
  const char *at = path.data();
  const size_t section_end = second_dot == path.npos ? path.size() : second_dot;
  out->package = std::string_view(at, first_dot);
  out->section = std::string_view(at + first_dot + 1, section_end - first_dot - 1);
  out->has_option = second_dot != path.npos;
  out->option = out->has_option ? std::string_view(at + second_dot + 1, path.size() - second_dot - 1)
                                : std::string_view();
  const bool by_type = !out->section.empty() && out->section[0] == '@';
  if (!is_name(out->package, true)) {
    complain(r, line, out->package.data(), "bad package name", out->package);
    return false;
  }
  if (by_type ? !is_name(std::string_view(out->section.data() + 1, out->section.size() - 1), true)
              : !is_name(out->section, false)) {
    complain(r, line, out->section.data(), by_type ? "bad section type" : "bad section name", out->section);
    return false;
  }
  if (out->has_option && !is_name(out->option, false)) {
    complain(r, line, out->option.data(), "bad option name", out->option);
    return false;
  }
  return true;
}

// One line, without its newline, zero-terminated in place.
void read_line(reading *r, int line, char *text, size_t length) {
  r->line_start = text;
  if (const void *nul = memchr(text, '\0', length)) return complain(r, line, static_cast<const char *>(nul), "NUL byte");
  char *at = text, *end = text + length;
  while (at != end && is_blank(*at)) ++at;
  if (at == end || *at == '#') return;

  char *path = at;
  while (at != end && !is_blank(*at)) ++at;
  const std::string_view path_text(path, static_cast<size_t>(at - path));
  path_parts parts;
  if (!cut_path(r, line, path_text, &parts)) return;

  while (at != end && is_blank(*at)) ++at;
  bool required = false;
  constexpr std::string_view flag = "required";
  if (static_cast<size_t>(end - at) >= flag.size() && std::string_view(at, flag.size()) == flag &&
      (at + flag.size() == end || is_blank(at[flag.size()]))) {
    required = true;
    at += flag.size();
    while (at != end && is_blank(*at)) ++at;
  }
  while (end != at && (is_blank(end[-1]) || end[-1] == '\r')) --end;
  if (!parts.has_option) {
    // A section rule is the path and the flag, nothing else.
    if (!required || at != end) return complain(r, line, path, "expected PACKAGE.SECTION.OPTION, not", path_text);
  } else if (at == end) {
    return complain(r, line, at, "expected an expression after", path_text);
  }
  *end = '\0';
  path[path_text.size()] = '\0';

  const int32_t program = parts.has_option ? program_of(r, line, at) : -1;
  if (parts.has_option && program < 0) return;
  schema *s = r->s;
  if (!reserve_one(&s->rules, s->rule_count, &r->rule_room)) return (void)out_of_memory(r);
  // The path's parts again, each zero-terminated, at the path's offset.
  char *names = s->names + (path - s->text);
  memcpy(names, path, path_text.size() + 1);
  names[parts.package.size()] = '\0';
  if (parts.has_option) names[parts.package.size() + 1 + parts.section.size()] = '\0';
  const char *section_name = names + parts.package.size() + 1;
  const int32_t index = s->rule_count++;
  const bool by_type = parts.section[0] == '@';
  s->rules[index] = schema_rule{path, parts.package, parts.section, parts.option, names, section_name,
                                parts.has_option ? section_name + parts.section.size() + 1 : nullptr,
                                by_type, required, !parts.has_option, line, program, -1, index, -1};
  if (parts.has_option && !file_rule(r, index)) return;
  group_rule(r, index);
}

int read_text(reading *r, size_t length) {
  schema *s = r->s;
  s->by_path = key_table_start();
  s->by_group = key_table_start();
  s->by_package = key_table_start();
  s->by_expression = key_table_start();
  s->names = static_cast<char *>(malloc(length + 1));
  if (s->names == nullptr) return out_of_memory(r), r->status;
  char *at = s->text, *end = s->text + length;
  for (int line = 1; at != end && r->status != DTS_ERR_MEMORY; ++line) {
    char *newline = static_cast<char *>(memchr(at, '\n', static_cast<size_t>(end - at)));
    char *stop = newline != nullptr ? newline : end;
    read_line(r, line, at, static_cast<size_t>(stop - at));
    at = newline != nullptr ? newline + 1 : end;
  }
  if (r->status == DTS_OK && s->rule_count == 0) {
    tell(r, dts_message{DTS_ERR_EMPTY, r->file, 0, -1, "no rules", nullptr, 0});
    r->status = DTS_ERR_EMPTY;
  }
  return r->status;
}

// Why a file cannot be had, in the system's words but the same in every
// locale.
const char *file_reason(int error) {
  switch (error) {
    case ENOENT: return "no such file";
    case EACCES: return "permission denied";
    case ELOOP: return "too many levels of symbolic links";
    case EISDIR: return "is a directory";
    case ENOTDIR: return "a part of the path is not a directory";
    case ENAMETOOLONG: return "file name too long";
    case EIO: return "input/output error";
    case ENOMEM: return "out of memory";
    default: return "cannot be read";
  }
}

// The file read to its end: a regular file only, opened without waiting,
// so that a FIFO with no writer cannot hold the load up.
int read_file(reading *r, char **text, size_t *length) {
  const char *reason = nullptr;
  int error = 0;
  const int fd = open_regular_file(r->file, &reason, &error);
  if (fd >= 0) {
    reason = read_whole_file(fd, WHOLE_FILE_TO_END, text, length, &error);
    close(fd);
  }
  if (error != 0) reason = file_reason(error);
  if (reason == nullptr) return DTS_OK;
  tell(r, dts_message{DTS_ERR_FILE, r->file, 0, -1, reason, nullptr, 0});
  return r->status = DTS_ERR_FILE;
}

}  // namespace

int schema_read_text(const char *name, const char *text, size_t length, schema *out,
                     dts_message_fn on_message, void *data) {
  *out = schema{};
  reading r{name, on_message, data, out, nullptr, 0, 0, 0, 0, DTS_OK};
  out->text = static_cast<char *>(malloc(length + 1));
  if (out->text == nullptr) return out_of_memory(&r), r.status;
  if (length != 0) memcpy(out->text, text, length);
  if (read_text(&r, length) == DTS_OK) return DTS_OK;
  schema_release(out);
  return r.status;
}

int schema_read_file(const char *path, schema *out, dts_message_fn on_message, void *data) {
  *out = schema{};
  reading r{path, on_message, data, out, nullptr, 0, 0, 0, 0, DTS_OK};
  char *text = nullptr;
  size_t length = 0;
  if (read_file(&r, &text, &length) != DTS_OK) return r.status;
  out->text = text;
  if (read_text(&r, length) == DTS_OK) return DTS_OK;
  schema_release(out);
  return r.status;
}

void schema_release(schema *s) {
  for (int32_t i = 0; i < s->program_count; ++i) free(s->programs[i].nodes);
  for (int32_t i = 0; i < s->package_count; ++i) free(s->packages[i].name);
  free(s->programs);
  free(s->packages);
  free(s->groups);
  free(s->rules);
  free(s->text);
  free(s->names);
  key_table_release(&s->by_path);
  key_table_release(&s->by_group);
  key_table_release(&s->by_package);
  key_table_release(&s->by_expression);
  *s = schema{};
}
