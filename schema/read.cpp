// Reading a schema: each line on its own, every bad one told, and each
// distinct expression compiled once.
#include <errno.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/entry.h"
#include "bytes/name_bytes.h"
#include "files/whole_file.h"
#include "hints/nearest.h"
#include "hints/syntax_fault.h"
#include "schema/rules.h"

namespace {


bool is_name(std::string_view text, bool dash) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_name_byte(c, dash ? DASHED_NAME_BYTE : NAME_BYTE)) return false;
  return true;
}

// Arrays that double as they fill.
template <typename T>
bool reserve_one(T **items, int32_t count, int32_t *room) {
  // Room goes 0, 16, 32, 64. When realloc fails, the old array and its room stay as they were,
  // still the schema's to free. Growth may move the array, so references into it must be taken
  // afterwards.
  if (count < *room) return true;
  const int32_t bigger = *room == 0 ? 16 : *room * 2;
  T *grown = static_cast<T *>(realloc(*items, static_cast<size_t>(bigger) * sizeof(T)));
  if (grown == nullptr) return false;
  *items = grown;
  *room = bigger;
  return true;
}

struct reading {
  const char *file = nullptr;  // as named to the caller
  dts_message_fn on_message = nullptr;
  void *data = nullptr;
  schema *s = nullptr;
  const char *line_start = nullptr;  // of the line being read, for columns
  size_t line_length = 0;
  int32_t file_index = 0;  // in s->files, of the line being read
  int32_t rule_room = 0, program_room = 0, group_room = 0, package_room = 0;
  int status = DTS_OK;  // until something fails
  char *shown = nullptr;  // the line being read as it was, for messages
  size_t shown_room = 0;
  char words[640] = {};  // a message's text
  reading(const char *name, dts_message_fn fn, void *d, schema *out) : file(name), on_message(fn), data(d), s(out) {}
  ~reading() { free(shown); }
  reading(const reading &) = delete;
  reading &operator=(const reading &) = delete;
};

dts_message message_of(int status, const char *source, const char *text) {
  dts_message m{};
  m.status = status;
  m.source = source;
  m.column = -1;
  m.text = text;
  return m;
}

void tell(const reading *r, const dts_message &message) {
  if (r->on_message != nullptr) r->on_message(r->data, &message);
}

// `at` is where in the line it went wrong (null: nowhere), `subject` what
// the text is about.
void complain(reading *r, int line, const char *at, const char *what, std::string_view subject = {},
              const char *suggestion = nullptr, size_t token_length = 0, const char *compiler_text = nullptr) {
  const int column = at == nullptr ? -1 : static_cast<int>(at - r->line_start);
  dts_message m = message_of(DTS_ERR_RULES, r->file, what);
  m.line = line;
  m.column = column;
  m.subject = subject.empty() ? nullptr : subject.data();
  m.subject_length = subject.size();
  m.suggestion = suggestion;
  m.compiler_text = compiler_text;
  m.rule = r->shown;
  m.rule_length = r->shown != nullptr ? r->line_length : 0;
  // The token: the subject where it stands in the line, else as given.
  if (at != nullptr && !subject.empty() && subject.data() == at) token_length = subject.size();
  if (at != nullptr && static_cast<size_t>(at - r->line_start) + token_length <= r->line_length)
    m.token_length = token_length;
  tell(r, m);
  if (r->status == DTS_OK) r->status = DTS_ERR_RULES;
}

bool out_of_memory(reading *r) {
  if (r->status != DTS_ERR_MEMORY)
    tell(r, message_of(DTS_ERR_MEMORY, r->file, "out of memory reading the schema"));
  r->status = DTS_ERR_MEMORY;
  return false;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A word of a rule: white space (as the compiler skips it) outside quotes
// and parentheses ends it.
struct word {
  char *start, *end;
  std::string_view text() const { return std::string_view(start, static_cast<size_t>(end - start)); }
  bool is(std::string_view name) const { return text() == name; }
};

// The next word from `*at`, or an empty one at the line's end or at a "#"
// that starts a word: a comment, for no valid expression has one there.
word next_word(char **at, char *end) {
  char *p = *at;
  while (p != end && is_space(*p)) ++p;
  if (p == end || *p == '#') {
    *at = end;
    return word{end, end};
  }
  char *start = p;
  int depth = 0;
  char quote = 0;
  for (; p != end; ++p) {
    const char c = *p;
    if (quote != 0) {
      if (c == '\\' && p + 1 != end)
        ++p;
      else if (c == quote)
        quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (is_space(c) && depth == 0) {
      break;
    }
  }
  *at = p;
  return word{start, p};
}

// The flags a rule's path may be followed by.
constexpr const char *FLAGS[] = {"required", "warning"};

// The flag `text` likely means, when it is no flag: in another letter case,
// or misspelt.
const char *nearest_flag(std::string_view text) {
  if (!is_name(text, false)) return nullptr;
  nearest_search search = nearest_start(text, name_tolerance(text.size()));
  for (const char *flag : FLAGS) nearest_offer(&search, flag, flag);
  return search.exact ? nullptr : search.nearest;
}

// Tells why `expression` (in the line) did not compile, in the words the
// tool has for an expression on its command line.
void complain_compile(reading *r, int line, std::string_view expression, const char *copy,
                      const dt_compile_notes &notes) {
  const syntax_fault fault = describe_syntax_fault(copy, notes);
  word_syntax_fault(r->words, sizeof r->words, fault, notes.message);
  const char *stopped = notes.stopped != nullptr ? notes.stopped : copy;
  const size_t offset = static_cast<size_t>(stopped - copy);
  const char *at = expression.data() + (offset <= expression.size() ? offset : expression.size());
  // The token, in the line rather than the copy.
  std::string_view token;
  if (!fault.token.empty()) {
    const size_t from = static_cast<size_t>(fault.token.data() - copy);
    if (from + fault.token.size() <= expression.size())
      token = std::string_view(expression.data() + from, fault.token.size());
  }
  // The caret where the compiler stopped, as under an expression given to
  // the tool.
  complain(r, line, at, r->words, {}, fault.suggestion, token.data() == at ? token.size() : 0,
           notes.message != nullptr ? notes.message : "malformed expression");
}

// An element the compiler left out without a word fails the rule here: a
// rule that checks less than it says is a silent mistake.
bool complain_left(reading *r, int line, std::string_view expression, const char *copy,
                   const dt_compile_notes &notes) {
  const dt_left_element &left = notes.left;
  if (left.why == DT_LEFT_NONE || left.start == nullptr) return false;
  const char *first = left.start;
  while (first < left.end && is_space(*first)) ++first;
  const char *last = left.end;
  while (last > first && is_space(last[-1])) --last;
  const size_t from = static_cast<size_t>(first - copy);
  const std::string_view element(expression.data() + from, static_cast<size_t>(last - first));
  complain(r, line, element.data(),
           left.why == DT_LEFT_UNCLOSED ? "this element's '(' is never closed:"
                                        : "this element ends in a backslash, which escapes its end:",
           element);
  return true;
}

// The program of `expression` (in the line), compiled on its first rule;
// -1 when it is malformed (told) or no memory is left.
int32_t program_of(reading *r, int line, std::string_view expression, const word *flag_word = nullptr,
                   const char *flag = nullptr, bool flag_again = false) {
  schema *s = r->s;
  const int32_t known = key_find(&s->by_expression, expression);
  if (known >= 0) return known;
  // Compiled where it stands, cut after its end: the nodes point into it.
  char *text = const_cast<char *>(expression.data());
  const char saved = text[expression.size()];
  text[expression.size()] = '\0';
  dt_program scratch;
  dt_compile_notes notes;
  notes.quiet = true;  // the message is told with the rule's line
  if (!dt_prepare(&scratch, text, &notes)) {
    if (flag_again) {
      const std::string_view written = flag_word->text();
      snprintf(r->words, sizeof r->words, "the flag '%.*s' is given twice", static_cast<int>(written.size()),
               written.data());
      complain(r, line, flag_word->start, r->words, {}, nullptr, written.size());
    } else if (flag == nullptr) {
      complain_compile(r, line, expression, text, notes);
    } else {
      const std::string_view written = flag_word->text();
      snprintf(r->words, sizeof r->words, "'%.*s' is no flag; did you mean '%s'?",
               static_cast<int>(written.size() < 64 ? written.size() : 64), written.data(), flag);
      complain(r, line, flag_word->start, r->words, {}, flag, written.size());
    }
    text[expression.size()] = saved;
    return -1;
  }
  if (complain_left(r, line, expression, text, notes)) return text[expression.size()] = saved, -1;
  // An element with unclosed parentheses is dropped without a message; a
  // rule left with none would fail every value.
  if (scratch.ctx.nodes[0].count == 0) {
    complain(r, line, expression.data(), "the expression has no element");
    return text[expression.size()] = saved, -1;
  }
  if (!reserve_one(&s->programs, s->program_count, &r->program_room)) return out_of_memory(r), -1;
  const size_t bytes = static_cast<size_t>(scratch.ctx.used + 1) * sizeof(dt_node);
  dt_node *nodes = static_cast<dt_node *>(malloc(bytes));
  // The key and the program's text: the line's own bytes, cut after the
  // expression once the whole rule is read.
  int32_t *slot = nodes == nullptr ? nullptr : key_place(&s->by_expression, expression);
  if (slot == nullptr) {
    free(nodes);
    return out_of_memory(r), -1;
  }
  memcpy(nodes, scratch.ctx.nodes, bytes);
  schema_program &program = s->programs[s->program_count];
  program = schema_program{expression.data(), s->program_count, scratch.ctx.used, nodes, {}, {}};
  memcpy(program.start, notes.start, sizeof program.start);
  memcpy(program.finish, notes.finish, sizeof program.finish);
  *slot = s->program_count;
  return s->program_count++;
}

// The index of the package, added at its first mention, or -1 when memory runs out. The table's
// key borrows the schema's text; the zero-terminated copy belongs to the package and is freed with
// it.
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

bool same_text(const char *a, const char *b) {
  return a == b || (a != nullptr && b != nullptr && strcmp(a, b) == 0);
}

// The same rule in all it says: kept once.
bool same_rule(const schema_rule &a, const schema_rule &b) {
  return a.program == b.program && a.required == b.required && a.warning == b.warning &&
         a.when_absent == b.when_absent && same_text(a.when_option, b.when_option) &&
         a.when_program == b.when_program && same_text(a.message, b.message);
}

// Files an option rule under its path, after those before it; false, and
// the rule marked, when one before it says the same.
bool file_rule(reading *r, int32_t index) {
  schema *s = r->s;
  schema_rule &rule = s->rules[index];
  int32_t *same = key_place(&s->by_path, rule.path);
  if (same == nullptr) return out_of_memory(r);
  if (*same < 0) {
    *same = index;
  } else {
    for (int32_t at = *same; at >= 0; at = s->rules[at].next_same_path)
      if (same_rule(s->rules[at], rule)) {
        rule.duplicate_of = at;
        return false;
      }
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
    s->groups[s->group_count] = schema_group{package, index, index, -1, 0, 0, -1, rule.by_type};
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
  rule.group = *slot;
  schema_group &group = s->groups[*slot];
  if (rule.of_section) {
    if (group.section_rule < 0) {
      group.section_rule = index;
    } else {
      const schema_rule &first = s->rules[group.section_rule];
      if (first.warning == rule.warning && same_text(first.message, rule.message)) rule.duplicate_of = group.section_rule;
      // Else a second one asks nothing more.
    }
  } else if (rule.condition != nullptr) {
    ++group.conditional;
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
  // In "network.wan.proto" the dots are at 7 and 11, so the section starts at 8 with 11 - 7 - 1 =
  // 3 bytes and the option at 12 with 17 - 11 - 1 = 5. A third dot is refused.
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
  // The name is checked without its "@", so "@" alone is refused as an empty name.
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

// What a line says after its path, before anything of it is cut.
struct rule_words {
  bool required = false, warning = false;
  word expression{nullptr, nullptr};  // empty when there is none
  word first_word{nullptr, nullptr};  // the expression's first word
  bool more_words = false;            // the expression has more than one
  word condition{nullptr, nullptr};   // after "when": the whole condition
  word when_option{nullptr, nullptr};
  bool when_absent = false;
  word when_expression{nullptr, nullptr};
  word message{nullptr, nullptr};  // within its quotes
};

// The words after the path: flags, the expression, "when" and its
// condition, "message" and its text. False, told, on a fault.
bool read_words(reading *r, int line, char *at, char *end, rule_words *out) {
  word w = next_word(&at, end);
  bool flags_done = false;
  while (!flags_done && w.start != end) {
    if (w.is("required") && !out->required)
      out->required = true;
    else if (w.is("warning") && !out->warning)
      out->warning = true;
    else
      flags_done = true;
    if (!flags_done) w = next_word(&at, end);
  }
  // The expression: every word up to "when", "message" or the end.
  out->first_word = w;
  for (; w.start != end && !w.is("when") && !w.is("message"); w = next_word(&at, end)) {
    if (out->expression.start == nullptr)
      out->expression.start = w.start;
    else
      out->more_words = true;
    out->expression.end = w.end;
  }
  if (w.is("when")) {
    const char *when = w.start;
    w = next_word(&at, end);
    if (w.start == end)
      return complain(r, line, when, "expected an option after", std::string_view(when, 4)), false;
    out->condition.start = w.start;
    out->when_absent = w.start[0] == '!';
    out->when_option = word{w.start + (out->when_absent ? 1 : 0), w.end};
    if (!is_name(out->when_option.text(), false))
      return complain(r, line, w.start, "bad option name", out->when_option.text()), false;
    out->condition.end = w.end;
    for (w = next_word(&at, end); w.start != end && !w.is("message"); w = next_word(&at, end)) {
      if (out->when_expression.start == nullptr) out->when_expression.start = w.start;
      out->when_expression.end = out->condition.end = w.end;
    }
    if (out->when_absent && out->when_expression.start != nullptr)
      return complain(r, line, out->when_expression.start, "an option that is not there has no value to check:",
                      out->when_expression.text()),
             false;
  }
  if (w.is("message")) {
    const char *keyword = w.start;
    w = next_word(&at, end);
    const size_t length = static_cast<size_t>(w.end - w.start);
    if (length < 2 || (w.start[0] != '\'' && w.start[0] != '"') || w.end[-1] != w.start[0])
      return complain(r, line, w.start == end ? keyword : w.start, "expected a quoted text after",
                      std::string_view(keyword, 7)),
             false;
    out->message = word{w.start + 1, w.end - 1};
    w = next_word(&at, end);
    if (w.start != end) return complain(r, line, w.start, "expected the line's end after the message, found", w.text()), false;
  }
  return true;
}

// One line, without its newline, zero-terminated in place.
void read_line(reading *r, int line, char *text, size_t length) {
  r->line_start = text;
  r->line_length = length;
  // Kept as it was: the rule's texts are cut in place as it is read.
  if (length > r->shown_room) {
    char *grown = static_cast<char *>(realloc(r->shown, length));
    if (grown == nullptr) return (void)out_of_memory(r);
    r->shown = grown;
    r->shown_room = length;
  }
  if (length != 0) memcpy(r->shown, text, length);
  while (length > 0 && is_space(text[length - 1])) --length;
  if (const void *nul = memchr(text, '\0', length)) return complain(r, line, static_cast<const char *>(nul), "NUL byte");
  char *at = text, *end = text + length;
  while (at != end && is_space(*at)) ++at;
  if (at == end || *at == '#') return;

  char *path = at;
  while (at != end && !is_space(*at)) ++at;
  const std::string_view path_text(path, static_cast<size_t>(at - path));
  path_parts parts;
  if (!cut_path(r, line, path_text, &parts)) return;

  rule_words words;
  if (!read_words(r, line, at, end, &words)) return;
  const bool has_expression = words.expression.start != nullptr;
  if (!parts.has_option) {
    // A section rule is the path and its flags, nothing else.
    if (!words.required || has_expression || words.condition.start != nullptr)
      return complain(r, line, path, "expected PACKAGE.SECTION.OPTION, not", path_text);
  } else if (!has_expression && !(words.required && words.condition.start != nullptr)) {
    return complain(r, line, words.first_word.start != nullptr ? words.first_word.start : end,
                    "expected an expression after", path_text);
  }

  int32_t program = -1;
  if (has_expression) {
    // A flag misspelt, or written in capitals, is read as the expression's
    // first name; when the expression fails, that is told instead.
    const char *flag = words.more_words ? nearest_flag(words.first_word.text()) : nullptr;
    // A flag given again is read as the expression's first name too.
    const bool again = (words.required && words.first_word.is("required")) ||
                       (words.warning && words.first_word.is("warning"));
    program = program_of(r, line, words.expression.text(), flag != nullptr || again ? &words.first_word : nullptr,
                         flag, again);
    if (program < 0) return;
  }
  int32_t when_program = -1;
  if (words.when_expression.start != nullptr) {
    when_program = program_of(r, line, words.when_expression.text());
    if (when_program < 0) return;
  }

  schema *s = r->s;
  if (!reserve_one(&s->rules, s->rule_count, &r->rule_room)) return (void)out_of_memory(r);
  // The whole rule is read: its texts are cut in place.
  if (has_expression) *words.expression.end = '\0';
  if (words.condition.start != nullptr) *words.condition.end = '\0';
  if (words.message.start != nullptr) *words.message.end = '\0';
  // The path's parts again, each zero-terminated, at the path's offset.
  char *names = s->names + (path - s->text);
  memcpy(names, path, path_text.size());
  names[path_text.size()] = '\0';
  path[path_text.size()] = '\0';
  names[parts.package.size()] = '\0';
  if (parts.has_option) names[parts.package.size() + 1 + parts.section.size()] = '\0';
  const char *when_option = nullptr;
  if (words.when_option.start != nullptr) {
    char *copy = s->names + (words.when_option.start - s->text);
    memcpy(copy, words.when_option.start, words.when_option.text().size());
    copy[words.when_option.text().size()] = '\0';
    when_option = copy;
  }
  const char *section_name = names + parts.package.size() + 1;
  const int32_t index = s->rule_count++;
  const bool by_type = parts.section[0] == '@';
  schema_rule &rule = s->rules[index];
  rule = schema_rule{};
  rule.path = path;
  rule.package = parts.package;
  rule.section = parts.section;
  rule.option = parts.option;
  rule.package_name = names;
  rule.section_name = section_name;
  rule.option_name = parts.has_option ? section_name + parts.section.size() + 1 : nullptr;
  rule.by_type = by_type;
  rule.required = words.required;
  rule.of_section = !parts.has_option;
  rule.warning = words.warning;
  rule.when_absent = words.when_absent;
  rule.line = line;
  rule.file = r->file_index;
  rule.program = program;
  rule.message = words.message.start;
  rule.condition = words.condition.start;
  rule.when_option = when_option;
  rule.when_program = when_program;
  rule.duplicate_of = -1;
  rule.group = -1;
  rule.next_same_path = -1;
  rule.last_same_path = index;
  rule.next_in_group = -1;
  if (parts.has_option && !file_rule(r, index)) return;
  group_rule(r, index);
}

// The lines of every file, counted from 1 in each; file i's text ends at
// ends[i], and the byte there is a newline of its own, so that cutting a
// file's last line cannot touch the next.
int read_text(reading *r, const size_t *ends, int32_t file_count, size_t length) {
  schema *s = r->s;
  s->by_path = key_table_start();
  s->by_group = key_table_start();
  s->by_package = key_table_start();
  s->by_expression = key_table_start();
  s->names = static_cast<char *>(malloc(length + 1));
  if (s->names == nullptr) return out_of_memory(r), r->status;
  char *from = s->text;
  for (int32_t file = 0; file < file_count && r->status != DTS_ERR_MEMORY; ++file) {
    r->file = s->files[file];
    r->file_index = file;
    char *at = from, *end = s->text + ends[file];
    for (int line = 1; at != end && r->status != DTS_ERR_MEMORY; ++line) {
      char *newline = static_cast<char *>(memchr(at, '\n', static_cast<size_t>(end - at)));
      char *stop = newline != nullptr ? newline : end;
      read_line(r, line, at, static_cast<size_t>(stop - at));
      at = newline != nullptr ? newline + 1 : end;
    }
    from = end + 1;
  }
  if (r->status == DTS_OK && s->rule_count == 0) {
    r->file = file_count == 1 ? s->files[0] : r->file;
    tell(r, message_of(DTS_ERR_EMPTY, r->file, "no rules"));
    r->status = DTS_ERR_EMPTY;
  }
  return r->status;
}

// The schema's list of files: `name` alone.
bool one_file(reading *r, const char *name) {
  schema *s = r->s;
  s->files = static_cast<char **>(malloc(sizeof(char *)));
  if (s->files == nullptr || (s->files[0] = strdup(name)) == nullptr) return out_of_memory(r);
  s->file_count = 1;
  return true;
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
  tell(r, message_of(DTS_ERR_FILE, r->file, reason));
  return r->status = DTS_ERR_FILE;
}

bool ends_with(const char *name, const char *tail) {
  const size_t n = strlen(name), t = strlen(tail);
  return n >= t && memcmp(name + n - t, tail, t) == 0;
}

int by_name(const void *a, const void *b) {
  return strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

// A growing list of owned texts.
struct name_list {
  char **items = nullptr;
  int32_t used = 0, room = 0;
  bool add(char *text) {
    if (text == nullptr || !reserve_one(&items, used, &room)) {
      free(text);
      return false;
    }
    items[used++] = text;
    return true;
  }
  void release() {
    for (int32_t i = 0; i < used; ++i) free(items[i]);
    free(items);
    *this = name_list{};
  }
};

char *joined(const char *dir, const char *name) {
  const size_t d = strlen(dir), n = strlen(name);
  char *path = static_cast<char *>(malloc(d + 1 + n + 1));
  if (path == nullptr) return nullptr;
  memcpy(path, dir, d);
  path[d] = '/';
  memcpy(path + d + 1, name, n + 1);
  return path;
}

// `path` as files: itself, or a directory's "*.schema" files by name.
// Hidden files are left out: an editor's or a package manager's leftovers
// (".x.schema.swp", ".#x.schema") are no rules of the device's.
bool expand(reading *r, const char *path, name_list *files) {
  struct stat status;
  if (stat(path, &status) != 0 || !S_ISDIR(status.st_mode)) return files->add(strdup(path)) || out_of_memory(r);
  DIR *dir = opendir(path);
  if (dir == nullptr) {
    r->file = path;
    tell(r, message_of(DTS_ERR_FILE, path, file_reason(errno)));
    r->status = DTS_ERR_FILE;
    return false;
  }
  name_list found;
  bool ok = true;
  while (const dirent *entry = readdir(dir))
    if (entry->d_name[0] != '.' && ends_with(entry->d_name, ".schema") && !(ok = found.add(strdup(entry->d_name))))
      break;
  closedir(dir);
  if (!ok) {
    found.release();
    return out_of_memory(r);
  }
  if (found.used > 1) qsort(found.items, static_cast<size_t>(found.used), sizeof(char *), by_name);
  for (int32_t i = 0; i < found.used && ok; ++i) ok = files->add(joined(path, found.items[i]));
  found.release();
  return ok || out_of_memory(r);
}

}  // namespace

int schema_read_paths(const char *const *paths, size_t count, schema *out, dts_message_fn on_message,
                      void *data) {
  *out = schema{};
  reading r(count > 0 ? paths[0] : "", on_message, data, out);
  name_list files;
  for (size_t i = 0; i < count && r.status == DTS_OK; ++i) expand(&r, paths[i], &files);
  // Each file read whole, then all of them in one text.
  char **texts = static_cast<char **>(calloc(static_cast<size_t>(files.used) + 1, sizeof(char *)));
  size_t *lengths = static_cast<size_t *>(calloc(static_cast<size_t>(files.used) + 1, sizeof(size_t)));
  if (r.status == DTS_OK && (texts == nullptr || lengths == nullptr)) out_of_memory(&r);
  size_t total = 0;
  for (int32_t i = 0; i < files.used && r.status != DTS_ERR_MEMORY; ++i) {
    r.file = files.items[i];
    const int status = r.status;
    if (read_file(&r, &texts[i], &lengths[i]) == DTS_OK) r.status = status;
    total += lengths[i] + 1;
  }
  if (r.status == DTS_OK && files.used == 0) {
    tell(&r, message_of(DTS_ERR_EMPTY, r.file, "no rules"));
    r.status = DTS_ERR_EMPTY;
  }
  size_t *ends = static_cast<size_t *>(malloc((static_cast<size_t>(files.used) + 1) * sizeof(size_t)));
  if (r.status == DTS_OK) {
    out->text = static_cast<char *>(malloc(total + 1));
    if (out->text == nullptr || ends == nullptr) out_of_memory(&r);
  }
  if (r.status == DTS_OK) {
    size_t at = 0;
    for (int32_t i = 0; i < files.used; ++i) {
      if (lengths[i] != 0) memcpy(out->text + at, texts[i], lengths[i]);
      at += lengths[i];
      ends[i] = at;
      out->text[at++] = '\n';
    }
    out->files = files.items;
    out->file_count = files.used;
    files = name_list{};
    read_text(&r, ends, out->file_count, total);
  }
  for (int32_t i = 0; texts != nullptr && i < files.used + out->file_count; ++i) free(texts[i]);
  free(texts);
  free(lengths);
  free(ends);
  files.release();
  if (r.status == DTS_OK) return DTS_OK;
  schema_release(out);
  return r.status;
}

int schema_read_text(const char *name, const char *text, size_t length, schema *out,
                     dts_message_fn on_message, void *data) {
  *out = schema{};
  reading r(name, on_message, data, out);
  out->text = static_cast<char *>(malloc(length + 1));
  if (out->text == nullptr || !one_file(&r, name)) return out_of_memory(&r), schema_release(out), r.status;
  if (length != 0) memcpy(out->text, text, length);
  if (read_text(&r, &length, 1, length) == DTS_OK) return DTS_OK;
  schema_release(out);
  return r.status;
}

int schema_read_file(const char *path, schema *out, dts_message_fn on_message, void *data) {
  *out = schema{};
  reading r(path, on_message, data, out);
  char *text = nullptr;
  size_t length = 0;
  if (read_file(&r, &text, &length) != DTS_OK) return r.status;
  out->text = text;
  if (!one_file(&r, path)) return schema_release(out), r.status;
  if (read_text(&r, &length, 1, length) == DTS_OK) return DTS_OK;
  schema_release(out);
  return r.status;
}

void schema_release(schema *s) {
  for (int32_t i = 0; i < s->file_count; ++i) free(s->files[i]);
  free(s->files);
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
