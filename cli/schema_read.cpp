// Reading a schema: each line on its own, every bad one reported, and each
// distinct expression compiled once.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "engine/entry.h"
#include "bytes/name_bytes.h"
#include "cli/schema.h"
#include "cli/shown.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// An empty name is refused, which is how "a..b", with its empty section, gets turned down.
bool is_name(std::string_view text, bool dash) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_name_byte(c, dash ? DASHED_NAME_BYTE : NAME_BYTE)) return false;
  return true;
}

// Arrays that double as they fill.
template <typename T>
bool reserve_one(T **items, int32_t count, int32_t *room) {
  // Makes room for one more item: 16, then 32, then 64. When realloc fails, the old array and its
  // room stay as they were, so schema_release can still free it.
  if (count < *room) return true;
  const int32_t bigger = *room == 0 ? 16 : *room * 2;
  T *grown = static_cast<T *>(realloc(*items, static_cast<size_t>(bigger) * sizeof(T)));
  if (grown == nullptr) return false;
  *items = grown;
  *room = bigger;
  return true;
}

// The state of one pass over a schema. The rooms are capacities needed just while the arrays grow,
// so they live here and the counts live in the schema. Once failed is set, nothing clears it, and
// the whole schema is refused at the end.
struct reading {
  const char *file;  // as named to the user
  FILE *errors;
  schema *s;
  int32_t rule_room, program_room, group_room, package_room;
  bool failed;
};

// Quotes hostile text in a diagnostic, cut short: a line may be a megabyte.
void put_clipped(FILE *out, std::string_view text) {
  constexpr size_t most = 80;
  fputc('\'', out);
  put_shown(out, std::string_view(text.data(), text.size() < most ? text.size() : most));
  fputs(text.size() > most ? "'..." : "'", out);
}

// Reports and returns, so that reading goes on with the next line and one run shows the other bad
// lines too.
void complain(reading *r, int line, const char *what, std::string_view text = {}) {
  put_shown(r->errors, r->file);
  fprintf(r->errors, ":%d: %s", line, what);
  if (!text.empty()) {
    fputc(' ', r->errors);
    put_clipped(r->errors, text);
  }
  fputc('\n', r->errors);
  r->failed = true;
}

// Returns false so that a caller can pass the failure on in its own return.
bool out_of_memory(reading *r) {
  fputs("dtcheck: out of memory reading the schema\n", r->errors);
  r->failed = true;
  return false;
}

// The program of `expression`, compiled on its first rule; -1 when it is
// malformed (reported) or no memory is left.
int32_t program_of(reading *r, int line, const char *expression) {
  schema *s = r->s;
  const std::string_view key(expression);
  // Looked up without placing the key: the expression may yet prove malformed, and then it must
  // leave no entry behind.
  const int32_t known = key_find(&s->by_expression, key);
  if (known >= 0) return known;
  dt_program scratch;
  dt_compile_notes notes;
  notes.quiet = true;  // the message is reported with the rule's line
  if (!dt_prepare(&scratch, expression, &notes)) {
    complain(r, line, notes.message != nullptr ? notes.message : "malformed expression");
    return -1;
  }
  // An element with unclosed parentheses is dropped without a message; a
  // rule left with none would fail every value.
  if (scratch.ctx.nodes[0].count == 0) {
    complain(r, line, "the expression has no element");
    return -1;
  }
  // Room and nodes are obtained before the key is placed, so running out of memory leaves no entry
  // without a program.
  if (!reserve_one(&s->programs, s->program_count, &r->program_room)) return out_of_memory(r), -1;
  // Nodes 0 to used are kept, so a used of 5 copies six nodes. The scratch program ends with this
  // call, hence the copy.
  const size_t bytes = static_cast<size_t>(scratch.ctx.used + 1) * sizeof(dt_node);
  dt_node *nodes = static_cast<dt_node *>(malloc(bytes));
  int32_t *slot = nodes == nullptr ? nullptr : key_place(&s->by_expression, key);
  if (slot == nullptr) {
    free(nodes);
    return out_of_memory(r), -1;
  }
  memcpy(nodes, scratch.ctx.nodes, bytes);
  // The expression is not copied: it points into the schema's text, which lives until
  // schema_release.
  s->programs[s->program_count] = schema_program{expression, s->program_count, scratch.ctx.used, nodes};
  *slot = s->program_count;
  return s->program_count++;
}

int32_t package_of(reading *r, std::string_view name) {
  schema *s = r->s;
  int32_t *slot = key_place(&s->by_package, name);
  if (slot == nullptr) return out_of_memory(r), -1;
  // A slot just placed holds a negative number until its index is written below; one from an
  // earlier rule gives that package's index.
  if (*slot >= 0) return *slot;
  // The name ends at a dot in the text, not at a zero, so the package owns a terminated copy.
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

// Files the rule under its path and its group, after those before it.
bool file_rule(reading *r, int32_t index) {
  schema *s = r->s;
  schema_rule &rule = s->rules[index];
  // The table holds the first rule of a path; later ones hang from it in a chain.
  int32_t *same = key_place(&s->by_path, rule.path);
  if (same == nullptr) return out_of_memory(r);
  if (*same < 0) {
    *same = index;
  } else {
    // The first rule remembers the chain's tail, so appending needs no walk. With rules 2, 5 and 9
    // on one path, adding 9 links it after 5 and sets the tail kept in rule 2 to 9.
    schema_rule &first = s->rules[*same];
    s->rules[first.last_same_path].next_same_path = index;
    first.last_same_path = index;
  }
  return true;
}

bool group_rule(reading *r, int32_t index) {
  schema *s = r->s;
  schema_rule &rule = s->rules[index];
  // Done before any reference into packages is taken, because adding a package may move that
  // array.
  const int32_t package = package_of(r, rule.package);
  if (package < 0) return false;
  const std::string_view key(rule.path, rule.package.size() + 1 + rule.section.size());
  int32_t *slot = key_place(&s->by_group, key);
  if (slot == nullptr) return out_of_memory(r);
  if (*slot < 0) {
    if (!reserve_one(&s->groups, s->group_count, &r->group_room)) return out_of_memory(r);
    // The new group starts with this rule as both first and last, and is then appended to its
    // package's chain. Packages lead to groups and groups to rules, both in file order.
    s->groups[s->group_count] = schema_group{package, index, index, -1};
    *slot = s->group_count;
    schema_package &owner = s->packages[package];
    if (owner.last_group < 0)
      owner.first_group = s->group_count;
    else
      s->groups[owner.last_group].next = s->group_count;
    owner.last_group = s->group_count++;
    return true;
  }
  schema_group &group = s->groups[*slot];
  s->rules[group.last_rule].next_in_group = index;
  group.last_rule = index;
  return true;
}

// One line, without its newline, zero-terminated in place.
void read_line(reading *r, int line, char *text, size_t length) {
  // The path and expression are later used as zero-terminated strings, so a NUL inside the line
  // would silently cut one short.
  if (memchr(text, '\0', length) != nullptr) return complain(r, line, "NUL byte");
  char *at = text, *end = text + length;
  while (at != end && is_blank(*at)) ++at;
  // A '#' opens a comment just here; further along it is part of the path or the expression.
  if (at == end || *at == '#') return;

  char *path = at;
  while (at != end && !is_blank(*at)) ++at;
  const std::string_view path_text(path, static_cast<size_t>(at - path));
  const size_t first_dot = path_text.find('.');
  const size_t second_dot = first_dot == path_text.npos ? path_text.npos : path_text.find('.', first_dot + 1);
  // Exactly two dots are required: fewer leave a part out, more make the split ambiguous.
  if (second_dot == path_text.npos || path_text.find('.', second_dot + 1) != path_text.npos)
    return complain(r, line, "expected PACKAGE.SECTION.OPTION, not", path_text);
  // Cut by hand: substr checks its range and would bring in the C++
  // runtime's throw, which the tool does without.
  const std::string_view package(path, first_dot);
  // In "network.lan.proto" the dots are at 7 and 11, so the section is 3 bytes from 8 and the
  // option 17 - 11 - 1 = 5 bytes from 12.
  const std::string_view section(path + first_dot + 1, second_dot - first_dot - 1);
  const std::string_view option(path + second_dot + 1, path_text.size() - second_dot - 1);
  const bool by_type = !section.empty() && section[0] == '@';
  if (!is_name(package, true)) return complain(r, line, "bad package name", package);
  // The '@' is skipped before the check, so a lone "@" fails as an empty type. Types may hold a
  // dash, plain section names may not.
  if (by_type ? !is_name(std::string_view(section.data() + 1, section.size() - 1), true)
              : !is_name(section, false))
    return complain(r, line, by_type ? "bad section type" : "bad section name", section);
  if (!is_name(option, false)) return complain(r, line, "bad option name", option);

  while (at != end && is_blank(*at)) ++at;
  bool required = false;
  constexpr std::string_view flag = "required";
  // The word counts as the flag when a blank or the line's end follows; otherwise, as in
  // "required(", it begins the expression. The size is tested first, so the comparison stays
  // within the line.
  if (static_cast<size_t>(end - at) >= flag.size() && std::string_view(at, flag.size()) == flag &&
      (at + flag.size() == end || is_blank(at[flag.size()]))) {
    required = true;
    at += flag.size();
    while (at != end && is_blank(*at)) ++at;
  }
  while (end != at && (is_blank(end[-1]) || end[-1] == '\r')) --end;
  if (at == end) return complain(r, line, "expected an expression after", path_text);
  *end = '\0';
  // The zero replaces the blank after the path, which must exist because an expression follows. It
  // is written after the last message that quotes the path.
  path[path_text.size()] = '\0';

  // Compiled before the rule is added, so a bad expression leaves no rule.
  const int32_t program = program_of(r, line, at);
  if (program < 0) return;
  schema *s = r->s;
  if (!reserve_one(&s->rules, s->rule_count, &r->rule_room)) return (void)out_of_memory(r);
  const int32_t index = s->rule_count++;
  // A new rule is alone in its chains: both links are -1 and it is its own tail.
  s->rules[index] = schema_rule{path, package, section, option, by_type, required, line,
                                program, -1, index, -1};
  if (!file_rule(r, index)) return;
  group_rule(r, index);
}

bool read_text(reading *r, size_t length) {
  schema *s = r->s;
  s->by_path = key_table_start();
  s->by_group = key_table_start();
  s->by_package = key_table_start();
  s->by_expression = key_table_start();
  // A last line without a newline is read too, while a final newline does not start another, empty
  // line.
  char *at = s->text, *end = s->text + length;
  for (int line = 1; at != end; ++line) {
    char *newline = static_cast<char *>(memchr(at, '\n', static_cast<size_t>(end - at)));
    char *stop = newline != nullptr ? newline : end;
    read_line(r, line, at, static_cast<size_t>(stop - at));
    at = newline != nullptr ? newline + 1 : end;
  }
  return !r->failed;
}

bool read_file(const char *path, FILE *errors, char **text, size_t *length) {
  FILE *in = fopen(path, "rb");
  const char *reason = nullptr;
  char *buffer = nullptr;
  size_t used = 0;
  if (in == nullptr) {
    reason = strerror(errno);
  } else {
    size_t room = 0;
    for (;;) {
      if (used == room) {
        // Doubling from 64 KiB hits 16 MiB exactly, so one more step to 32 MiB is needed to tell a
        // file of that size from a larger one. The test after the loop catches sizes in between.
        if (room > schema_file_limit) {
          reason = "larger than 16 MiB";
          break;
        }
        room = room == 0 ? 65536 : room * 2;
        // The spare byte takes the zero that read_line writes after a last line with no newline.
        char *grown = static_cast<char *>(realloc(buffer, room + 1));
        if (grown == nullptr) {
          reason = "out of memory";
          break;
        }
        buffer = grown;
      }
      // A short read is not the end; just a count of 0 is, and ferror then tells a failure from
      // the end of the file.
      const size_t got = fread(buffer + used, 1, room - used, in);
      used += got;
      if (got == 0) {
        if (ferror(in)) reason = strerror(errno);
        break;
      }
    }
    if (reason == nullptr && used > schema_file_limit) reason = "larger than 16 MiB";
    fclose(in);
  }
  if (reason != nullptr) {
    fputs("dtcheck: ", errors);
    put_shown(errors, path);
    fprintf(errors, ": %s\n", reason);
    free(buffer);
    return false;
  }
  *text = buffer;
  *length = used;
  return true;
}

}  // namespace

bool schema_read_text(const char *name, const char *text, size_t length, schema *out, FILE *errors) {
  *out = schema{};
  // Copied because reading cuts the lines in place and the rules keep pointing into the text; the
  // caller's own stays unchanged.
  out->text = static_cast<char *>(malloc(length + 1));
  if (out->text == nullptr) {
    fputs("dtcheck: out of memory reading the schema\n", errors);
    return false;
  }
  if (length != 0) memcpy(out->text, text, length);
  reading r{name, errors, out, 0, 0, 0, 0, false};
  if (read_text(&r, length)) return true;
  schema_release(out);
  return false;
}

// The file's buffer becomes the schema's text without a copy, so schema_release frees it. On
// failure the schema is left empty.
bool schema_read(const char *path, schema *out, FILE *errors) {
  *out = schema{};
  char *text = nullptr;
  size_t length = 0;
  if (!read_file(path, errors, &text, &length)) return false;
  out->text = text;
  reading r{path, errors, out, 0, 0, 0, 0, false};
  if (read_text(&r, length)) return true;
  schema_release(out);
  return false;
}

// Node arrays and package names are separate blocks, freed before the arrays that lead to them.
// Paths and expressions lie in the text and go with it.
void schema_release(schema *s) {
  for (int32_t i = 0; i < s->program_count; ++i) free(s->programs[i].nodes);
  for (int32_t i = 0; i < s->package_count; ++i) free(s->packages[i].name);
  free(s->programs);
  free(s->packages);
  free(s->groups);
  free(s->rules);
  free(s->text);
  key_table_release(&s->by_path);
  key_table_release(&s->by_group);
  key_table_release(&s->by_package);
  key_table_release(&s->by_expression);
  *s = schema{};
}
