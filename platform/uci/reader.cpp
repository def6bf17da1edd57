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
};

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
Record *make(reader *r, int type, const char *name) {
  Record *record = static_cast<Record *>(arena_record(&r->package->arena, sizeof(Record)));
  if (record == nullptr) return nullptr;
  memset(record, 0, sizeof *record);
  record->e.type = type;
  record->e.name = name;
  return record;
}

int add_item(reader *r, uci_option *option, const char *text) {
  uci_element *item = static_cast<uci_element *>(arena_record(&r->package->arena, sizeof(uci_element)));
  if (item == nullptr) return UCI_ERR_MEM;
  *item = uci_element{UCI_TYPE_ITEM, text, nullptr};
  append(&option->v.list, item);
  return UCI_OK;
}

int read_package_line(reader *r, const token *args, int count) {
  if (count != 1 || r->named || r->package->package.sections.first != nullptr) return UCI_ERR_PARSE;
  const char *name = keep(r, args[0]);
  if (name == nullptr) return UCI_ERR_MEM;
  if (!store_is_type(name)) return UCI_ERR_PARSE;
  r->named = true;
  return UCI_OK;
}

int read_config(reader *r, const token *args, int count) {
  if (count < 1 || count > 2) return UCI_ERR_PARSE;
  const char *type = keep(r, args[0]);
  const char *name = count == 2 ? keep(r, args[1]) : nullptr;
  if (type == nullptr || (count == 2 && name == nullptr)) return UCI_ERR_MEM;
  if (!store_is_type(type) || (name != nullptr && !store_is_name(name))) return UCI_ERR_PARSE;

  uci_package *package = &r->package->package;
  if (name != nullptr) {
    uci_section *earlier = index_section(&r->package->index, package, name);
    if (earlier != nullptr) {
      if (strcmp(earlier->type, type) != 0) return UCI_ERR_PARSE;
      r->section = earlier;
      return UCI_OK;
    }
  }
  uci_section *section = make<uci_section>(r, UCI_TYPE_SECTION, name);
  if (section == nullptr) return UCI_ERR_MEM;
  section->package = package;
  section->type = type;
  section->anonymous = name == nullptr;
  append(&package->sections, &section->e);
  if (name != nullptr && !index_add(&r->package->index, &section->e)) return UCI_ERR_MEM;
  r->section = section;
  return UCI_OK;
}

int read_option(reader *r, const token *args, int count, bool list) {
  if (count != 2 || r->section == nullptr) return UCI_ERR_PARSE;
  const char *name = keep(r, args[0]);
  const char *value = keep(r, args[1]);
  if (name == nullptr || value == nullptr) return UCI_ERR_MEM;
  if (!store_is_name(name)) return UCI_ERR_PARSE;

  uci_option *option = index_option(&r->package->index, r->section, name);
  if (option == nullptr) {
    option = make<uci_option>(r, UCI_TYPE_OPTION, name);
    if (option == nullptr) return UCI_ERR_MEM;
    option->section = r->section;
    option->type = list ? UCI_TYPE_LIST : UCI_TYPE_STRING;
    append(&r->section->options, &option->e);
    if (!index_add(&r->package->index, &option->e)) return UCI_ERR_MEM;
  } else if (list && option->type == UCI_TYPE_STRING) {
    const char *first = option->v.string;
    option->type = UCI_TYPE_LIST;
    option->v.list = uci_list{};
    if (add_item(r, option, first) != UCI_OK) return UCI_ERR_MEM;
  }
  if (list) return add_item(r, option, value);
  option->type = UCI_TYPE_STRING;
  option->v.string = value;
  return UCI_OK;
}

int read_statement(reader *r, const token *words, int count) {
  // Room for any keyword, quoted or not; a longer word is no keyword.
  char keyword[16];
  if (static_cast<size_t>(words[0].stop - words[0].start) >= sizeof keyword) return UCI_ERR_PARSE;
  keyword[decode_token(&words[0], keyword)] = '\0';
  if (strcmp(keyword, "config") == 0) return read_config(r, words + 1, count - 1);
  if (strcmp(keyword, "option") == 0) return read_option(r, words + 1, count - 1, false);
  if (strcmp(keyword, "list") == 0) return read_option(r, words + 1, count - 1, true);
  if (strcmp(keyword, "package") == 0) return read_package_line(r, words + 1, count - 1);
  return UCI_ERR_PARSE;
}

int read_all(reader *r) {
  while (r->at != r->end) {
    token words[3];  // no statement has more
    int count = 0;
    for (;;) {
      token word;
      const token_scan scan = scan_token(&r->at, r->end, &word);
      if (scan == TOKEN_BAD) return UCI_ERR_PARSE;
      if (scan == TOKEN_LINE_END) break;
      if (count == 3) return UCI_ERR_PARSE;
      words[count++] = word;
    }
    if (count == 0) continue;
    const int status = read_statement(r, words, count);
    if (status != UCI_OK) return status;
  }
  return UCI_OK;
}

}  // namespace

UCI_EXPORT int uci_parse_buffer(const char *name, const char *text, size_t length, uci_package **out) {
  if (out == nullptr) return UCI_ERR_INVAL;
  *out = nullptr;
  if (name == nullptr || !store_is_type(name) || (text == nullptr && length != 0)) return UCI_ERR_INVAL;
  store_package *package = store_package_create(name, length);
  if (package == nullptr) return UCI_ERR_MEM;
  reader r{text, text + length, package, nullptr, false};
  int status = read_all(&r);
  if (status == UCI_OK) status = name_anonymous_sections(package);
  if (status != UCI_OK) {
    store_package_release(package);
    return status;
  }
  *out = &package->package;
  return UCI_OK;
}
