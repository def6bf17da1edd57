// One pass over a package file, a statement per line:
//   package NAME              at most once, before any section; the file's
//                             own name names the package, so NAME is only
//                             checked
//   config TYPE [NAME]        opens a section; without NAME it is anonymous;
//                             a NAME seen before reopens that section, which
//                             must then be of the same TYPE
//   option NAME VALUE         sets an option, replacing an earlier value or
//                             list of the same name in place
//   list NAME VALUE           appends an item; an earlier option of the same
//                             name becomes the list's first item
// Anything else, or a text that does not scan, makes the whole file
// malformed.
#include <string.h>

#include <string_view>

#include "anonymous.h"
#include "names.h"
#include "package.h"
#include "reader.h"
#include "store.h"
#include "tokens.h"

namespace {

struct reader {
  const char *at;
  const char *end;
  store_package *package;
  uci_section *section;  // where options go; null before the first section
  bool named;            // a package line has been read
  int line;              // the line of `counted`
  const char *counted;   // newlines before it are in `line`
  const char *reason;    // what is wrong, once something is
  int fault_line;
};

// The line of `p`, which never lies before a position asked about earlier,
// so the whole file's newlines are counted once.
int line_of(reader *r, const char *p) {
  while (r->counted != p) {
    const void *newline = memchr(r->counted, '\n', static_cast<size_t>(p - r->counted));
    if (newline == nullptr) {
      r->counted = p;
      break;
    }
    r->counted = static_cast<const char *>(newline) + 1;
    ++r->line;
  }
  return r->line;
}

int malformed(reader *r, int line, const char *reason) {
  r->reason = reason;
  r->fault_line = line;
  return UCI_ERR_PARSE;
}

void append(uci_list *list, uci_element *element) {
  if (list->first == nullptr)
    list->first = element;
  else
    list->last->next = element;
  list->last = element;
}

// The token's text, zero-terminated, in the package's arena; null when out
// of memory.
const char *keep(reader *r, const token &raw) {
  char *text = arena_text(&r->package->arena, static_cast<size_t>(raw.stop - raw.start) + 1);
  if (text != nullptr) text[decode_token(&raw, text)] = '\0';
  return text;
}

template <typename Record>
Record *make(reader *r, int type, int line, const char *name) {
  Record *record = static_cast<Record *>(arena_record(&r->package->arena, sizeof(Record)));
  if (record == nullptr) return nullptr;
  memset(record, 0, sizeof *record);
  record->e.type = type;
  record->e.line = line;
  record->e.name = name;
  return record;
}

int add_item(reader *r, uci_option *option, int line, const char *text) {
  uci_element *item = static_cast<uci_element *>(arena_record(&r->package->arena, sizeof(uci_element)));
  if (item == nullptr) return UCI_ERR_MEM;
  *item = uci_element{UCI_TYPE_ITEM, line, text, nullptr};
  append(&option->v.list, item);
  return UCI_OK;
}

int read_package_line(reader *r, int line, const token *args, int count) {
  if (count != 1) return malformed(r, line, "package takes one name");
  if (r->named) return malformed(r, line, "second package line");
  if (r->package->package.sections.first != nullptr)
    return malformed(r, line, "package line after a section");
  const char *name = keep(r, args[0]);
  if (name == nullptr) return UCI_ERR_MEM;
  if (!store_is_type(name)) return malformed(r, line, "bad package name");
  r->named = true;
  return UCI_OK;
}

int read_config(reader *r, int line, const token *args, int count) {
  if (count < 1 || count > 2) return malformed(r, line, "config takes a type and an optional name");
  const char *type = keep(r, args[0]);
  const char *name = count == 2 ? keep(r, args[1]) : nullptr;
  if (type == nullptr || (count == 2 && name == nullptr)) return UCI_ERR_MEM;
  if (!store_is_type(type)) return malformed(r, line, "bad section type");
  if (name != nullptr && !store_is_name(name)) return malformed(r, line, "bad section name");

  uci_package *package = &r->package->package;
  if (name != nullptr) {
    uci_section *earlier = index_section(&r->package->index, package, name);
    if (earlier != nullptr) {
      if (strcmp(earlier->type, type) != 0)
        return malformed(r, line, "section name reused with another type");
      r->section = earlier;
      return UCI_OK;
    }
  }
  uci_section *section = make<uci_section>(r, UCI_TYPE_SECTION, line, name);
  if (section == nullptr) return UCI_ERR_MEM;
  section->package = package;
  section->type = type;
  section->anonymous = name == nullptr;
  append(&package->sections, &section->e);
  if (name != nullptr && !index_add(&r->package->index, &section->e)) return UCI_ERR_MEM;
  r->section = section;
  return UCI_OK;
}

int read_option(reader *r, int line, const token *args, int count, bool list) {
  if (count != 2)
    return malformed(r, line, list ? "list takes a name and a value" : "option takes a name and a value");
  if (r->section == nullptr)
    return malformed(r, line, list ? "list outside any section" : "option outside any section");
  const char *name = keep(r, args[0]);
  const char *value = keep(r, args[1]);
  if (name == nullptr || value == nullptr) return UCI_ERR_MEM;
  if (!store_is_name(name)) return malformed(r, line, "bad option name");

  uci_option *option = index_option(&r->package->index, r->section, name);
  if (option == nullptr) {
    option = make<uci_option>(r, UCI_TYPE_OPTION, line, name);
    if (option == nullptr) return UCI_ERR_MEM;
    option->section = r->section;
    option->type = list ? UCI_TYPE_LIST : UCI_TYPE_STRING;
    append(&r->section->options, &option->e);
    if (!index_add_option(&r->package->index, option)) return UCI_ERR_MEM;
  } else if (list && option->type == UCI_TYPE_STRING) {
    const char *first = option->v.string;
    option->type = UCI_TYPE_LIST;
    option->v.list = uci_list{};
    if (add_item(r, option, option->e.line, first) != UCI_OK) return UCI_ERR_MEM;
  }
  option->e.line = line;
  if (list) return add_item(r, option, line, value);
  option->type = UCI_TYPE_STRING;
  option->v.string = value;
  return UCI_OK;
}

int read_statement(reader *r, int line, const token *words, int count) {
  // Room for any keyword, quoted or not; a longer word is no keyword.
  char keyword[16];
  const size_t raw_length = static_cast<size_t>(words[0].stop - words[0].start);
  if (raw_length >= sizeof keyword) return malformed(r, line, "not a statement");
  const size_t length = decode_token(&words[0], keyword);
  const std::string_view word(keyword, length);
  if (word == "option") return read_option(r, line, words + 1, count - 1, false);
  if (word == "config") return read_config(r, line, words + 1, count - 1);
  if (word == "list") return read_option(r, line, words + 1, count - 1, true);
  if (word == "package") return read_package_line(r, line, words + 1, count - 1);
  return malformed(r, line, "not a statement");
}

int read_all(reader *r) {
  while (r->at != r->end) {
    token words[3];  // no statement has more
    int count = 0;
    for (;;) {
      token word;
      const token_scan scan = scan_token(&r->at, r->end, &word);
      if (scan == TOKEN_UNTERMINATED) return malformed(r, line_of(r, word.start), "unterminated quote");
      if (scan == TOKEN_NUL) return malformed(r, line_of(r, word.start), "NUL byte");
      if (scan == TOKEN_LINE_END) break;
      if (count == 3) return malformed(r, line_of(r, words[0].start), "too many words");
      words[count++] = word;
    }
    if (count == 0) continue;
    const int status = read_statement(r, line_of(r, words[0].start), words, count);
    if (status != UCI_OK) return status;
  }
  return UCI_OK;
}

void report(uci_failure *failure, int line, const char *reason) {
  if (failure != nullptr) *failure = uci_failure{line, reason};
}

}  // namespace

UCI_EXPORT int uci_read_buffer(const char *name, const char *text, size_t length, uci_package **out,
                               uci_failure *failure) {
  report(failure, 0, nullptr);
  if (out == nullptr) return UCI_ERR_INVAL;
  *out = nullptr;
  if (name == nullptr || !store_is_type(name) || (text == nullptr && length != 0)) {
    report(failure, 0, "bad package name");
    return UCI_ERR_INVAL;
  }
  store_package *package = store_package_create(name, length);
  if (package == nullptr) {
    report(failure, 0, "out of memory");
    return UCI_ERR_MEM;
  }
  reader r{text, text + length, package, nullptr, false, 1, text, nullptr, 0};
  int status = read_all(&r);
  if (status == UCI_OK) {
    int line = 0;
    status = name_anonymous_sections(package, &line);
    if (status == UCI_ERR_PARSE) malformed(&r, line, "no free name for an anonymous section");
  }
  if (status != UCI_OK) {
    store_package_release(package);
    if (status == UCI_ERR_MEM)
      report(failure, 0, "out of memory");
    else
      report(failure, r.fault_line, r.reason);
    return status;
  }
  *out = &package->package;
  return UCI_OK;
}

UCI_EXPORT int uci_parse_buffer(const char *name, const char *text, size_t length, uci_package **out) {
  return uci_read_buffer(name, text, length, out, nullptr);
}
