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
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string_view>

#include "platform/uci/anonymous.h"
#include "platform/uci/names.h"
#include "platform/uci/package.h"
#include "platform/uci/pool.h"
#include "platform/uci/reader.h"
#include "platform/uci/store.h"
#include "platform/uci/tokens.h"
#include "platform/uci/usual_line.h"

namespace {

struct reader {
  scanner scan;
  store_package *package;
  store_section *section;  // where options go; null before the first section
  bool named;              // a package line has been read
  size_t anonymous;        // sections without a name so far
  const char *reason;      // what is wrong, once something is
  int fault_line;
  bool usual_lines;        // the usual option lines take the short way
};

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

// One bit of 64 for an option name, from its ends and length: a name whose
// bit a section has not set yet is new there, with no walk of its options.
unsigned name_bit(std::string_view name) {
  const unsigned first = static_cast<unsigned char>(name.front());
  const unsigned last = static_cast<unsigned char>(name.back());
  return (first ^ last * 7 ^ static_cast<unsigned>(name.size()) * 13) & 63;
}

int read_package_line(reader *r, int line, token *args, int count) {
  if (count != 1) return malformed(r, line, "package takes one name");
  if (r->named) return malformed(r, line, "second package line");
  if (r->package->package.sections.first != nullptr)
    return malformed(r, line, "package line after a section");
  if (!store_is_type(decode_token(&args[0]).data())) return malformed(r, line, "bad package name");
  r->named = true;
  return UCI_OK;
}

int read_config(reader *r, int line, token *args, int count) {
  if (count < 1 || count > 2) return malformed(r, line, "config takes a type and an optional name");
  const char *type = decode_token(&args[0]).data();
  const char *name = count == 2 ? decode_token(&args[1]).data() : nullptr;
  if (!store_is_type(type)) return malformed(r, line, "bad section type");
  if (name != nullptr && !store_is_name(name)) return malformed(r, line, "bad section name");

  uci_package *package = &r->package->package;
  if (name != nullptr) {
    uci_section *earlier = index_section(&r->package->index, package, name);
    if (earlier != nullptr) {
      if (strcmp(earlier->type, type) != 0)
        return malformed(r, line, "section name reused with another type");
      r->section = reinterpret_cast<store_section *>(earlier);
      return UCI_OK;
    }
  }
  store_section *built = static_cast<store_section *>(arena_record(&r->package->arena, sizeof(store_section)));
  if (built == nullptr) return UCI_ERR_MEM;
  *built = store_section{};
  uci_section *section = &built->section;
  section->e = uci_element{UCI_TYPE_SECTION, line, name, nullptr};
  section->package = package;
  section->type = type;
  section->anonymous = name == nullptr;
  r->anonymous += name == nullptr;
  append(&package->sections, &section->e);
  if (name != nullptr && !index_add(&r->package->index, &section->e)) return UCI_ERR_MEM;
  r->section = built;
  return UCI_OK;
}

// Sets option `name` (a valid name) of the current section to `value`, or
// appends `value` to its list.
int set_option(reader *r, int line, std::string_view name, const char *value, bool list) {
  store_section *section = r->section;
  const unsigned bit = name_bit(name);
  uint32_t &bits = section->option_bits[bit / 32];
  const uint32_t mask = uint32_t{1} << (bit % 32);
  uci_option *option = nullptr;
  if ((bits & mask) != 0) option = index_option(&r->package->index, &section->section, name.data());
  if (option == nullptr) {
    option = make<uci_option>(r, UCI_TYPE_OPTION, line, name.data());
    if (option == nullptr) return UCI_ERR_MEM;
    option->section = &section->section;
    option->type = list ? UCI_TYPE_LIST : UCI_TYPE_STRING;
    append(&section->section.options, &option->e);
    bits |= mask;
    if (!index_add_option(&r->package->index, option, section->option_count++)) return UCI_ERR_MEM;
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

// The usual line's option: when its section has no option of that name
// yet and it sets a string, the record is made here, as set_option makes
// it, without set_option's call and its checks for an earlier one.
inline int set_usual_option(reader *r, const usual_option &usual) {
  store_section *section = r->section;
  const unsigned bit = name_bit(usual.name);
  uint32_t &bits = section->option_bits[bit / 32];
  const uint32_t mask = uint32_t{1} << (bit % 32);
  if (usual.list || (bits & mask) != 0) return set_option(r, usual.line, usual.name, usual.value, usual.list);
  uci_option *option = make<uci_option>(r, UCI_TYPE_OPTION, usual.line, usual.name.data());
  if (option == nullptr) return UCI_ERR_MEM;
  option->section = &section->section;
  option->type = UCI_TYPE_STRING;
  option->v.string = usual.value;
  append(&section->section.options, &option->e);
  bits |= mask;
  return index_add_option(&r->package->index, option, section->option_count++) ? UCI_OK : UCI_ERR_MEM;
}

int read_option(reader *r, int line, token *args, int count, bool list) {
  if (count != 2)
    return malformed(r, line, list ? "list takes a name and a value" : "option takes a name and a value");
  if (r->section == nullptr)
    return malformed(r, line, list ? "list outside any section" : "option outside any section");
  const std::string_view name = decode_token(&args[0]);
  const char *value = decode_token(&args[1]).data();
  if (!store_is_name(name.data())) return malformed(r, line, "bad option name");
  return set_option(r, line, name, value, list);
}

// By length and bytes: string_view's operator== is a library template that
// a size-optimised build may keep out of line, and the store carries none.
template <size_t N>
bool is_keyword(std::string_view word, const char (&keyword)[N]) {
  return word.size() == N - 1 && memcmp(word.data(), keyword, N - 1) == 0;
}

// Edit distance of `word` to `keyword`, letter case aside, a swap of two
// neighbours counting one; words of at most 15 bytes.
size_t keyword_distance(std::string_view word, std::string_view keyword) {
  constexpr size_t ROOM = 16;
  size_t rows[3][ROOM + 1];
  size_t *before = rows[0], *last = rows[1], *now = rows[2];
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t j = 0; j <= keyword.size(); ++j) last[j] = j;
  for (size_t i = 1; i <= word.size(); ++i) {
    now[0] = i;
    for (size_t j = 1; j <= keyword.size(); ++j) {
      const bool same = lower(word[i - 1]) == keyword[j - 1];
      size_t best = last[j - 1] + (same ? 0 : 1);
      if (last[j] + 1 < best) best = last[j] + 1;
      if (now[j - 1] + 1 < best) best = now[j - 1] + 1;
      if (i > 1 && j > 1 && lower(word[i - 1]) == keyword[j - 2] && lower(word[i - 2]) == keyword[j - 1] &&
          before[j - 2] + 1 < best)
        best = before[j - 2] + 1;
      now[j] = best;
    }
    size_t *free_row = before;
    before = last;
    last = now;
    now = free_row;
  }
  return last[keyword.size()];
}

// What a line that begins with no keyword is told: what was expected, and
// the keyword it is nearest to, if one is near (one edit for "list", two
// for the longer ones).
const char *not_a_statement(std::string_view word) {
  static constexpr struct {
    const char *keyword;
    const char *reason;
  } NEAR[] = {
      {"option", "not a statement: expected option, list, config or package; did you mean 'option'?"},
      {"list", "not a statement: expected option, list, config or package; did you mean 'list'?"},
      {"config", "not a statement: expected option, list, config or package; did you mean 'config'?"},
      {"package", "not a statement: expected option, list, config or package; did you mean 'package'?"},
  };
  const char *reason = "not a statement: expected option, list, config or package";
  size_t best = 3;
  if (word.size() < 16) {
    for (const auto &n : NEAR) {
      const std::string_view keyword(n.keyword, strlen(n.keyword));
      const size_t most = keyword.size() <= 4 ? 1 : 2;
      const size_t distance = keyword_distance(word, keyword);
      if (distance <= most && distance < best) {
        best = distance;
        reason = n.reason;
      }
    }
  }
  return reason;
}

int read_statement(reader *r, int line, token *words, int count) {
  // No keyword is that long, however it is quoted.
  if (words[0].stop - words[0].start >= 16) return malformed(r, line, not_a_statement({}));
  const std::string_view word = decode_token(&words[0]);
  if (is_keyword(word, "option")) return read_option(r, line, words + 1, count - 1, false);
  if (is_keyword(word, "config")) return read_config(r, line, words + 1, count - 1);
  if (is_keyword(word, "list")) return read_option(r, line, words + 1, count - 1, true);
  if (is_keyword(word, "package")) return read_package_line(r, line, words + 1, count - 1);
  return malformed(r, line, not_a_statement(word));
}

int read_all(reader *r) {
  while (r->scan.at != r->scan.end) {
    // Most lines set an option: read in one go, once a section is open.
    usual_option usual;
    if (r->usual_lines && r->section != nullptr && scan_usual_option(&r->scan, &usual)) {
      const int status = set_usual_option(r, usual);
      if (status != UCI_OK) return status;
      continue;
    }
    line_words line;
    switch (scan_line(&r->scan, &line)) {
      case LINE_READ: break;
      case LINE_UNTERMINATED: return malformed(r, line.fault_line, "unterminated quote");
      case LINE_NUL: return malformed(r, line.fault_line, "NUL byte");
      case LINE_TOO_MANY_WORDS: return malformed(r, line.fault_line, "too many words");
    }
    if (line.count == 0) continue;
    const int status = read_statement(r, line.line, line.words, line.count);
    if (status != UCI_OK) return status;
  }
  return UCI_OK;
}

void report(uci_failure *failure, uci_failure_code code, int line, const char *reason) {
  if (failure != nullptr) *failure = uci_failure{line, reason, code, 0};
}

}  // namespace

int store_read_text(const char *name, char *text, size_t length, uci_package **out, uci_failure *failure,
                    store_pool *pool) {
  return store_read_text_scanned(name, text, length, out, failure, true, pool);
}

int store_read_text_scanned(const char *name, char *text, size_t length, uci_package **out,
                            uci_failure *failure, bool usual_lines, store_pool *pool) {
  report(failure, UCI_FAILURE_NONE, 0, nullptr);
  *out = nullptr;
  store_package *package = store_package_create(name, length, pool);
  if (package == nullptr) {
    pool_give(pool, text);
    report(failure, UCI_FAILURE_NO_MEMORY, 0, "out of memory");
    return UCI_ERR_MEM;
  }
  package->text = text;
  reader r{scanner_start(text, length), package, nullptr, false, 0, nullptr, 0, usual_lines};
  int status = read_all(&r);
  if (status == UCI_OK) {
    int line = 0;
    status = name_anonymous_sections(package, r.anonymous, &line);
    if (status == UCI_ERR_PARSE) malformed(&r, line, "no free name for an anonymous section");
  }
  if (status != UCI_OK) {
    store_package_release(package);
    if (status == UCI_ERR_MEM)
      report(failure, UCI_FAILURE_NO_MEMORY, 0, "out of memory");
    else
      report(failure, UCI_FAILURE_MALFORMED, r.fault_line, r.reason);
    if (failure != nullptr && status == UCI_ERR_PARSE && r.scan.first_span != r.fault_line)
      failure->quote_line = r.scan.first_span;
    return status;
  }
  *out = &package->package;
  return UCI_OK;
}

UCI_EXPORT int uci_read_buffer(const char *name, const char *text, size_t length, uci_package **out,
                               uci_failure *failure) {
  report(failure, UCI_FAILURE_NONE, 0, nullptr);
  if (out == nullptr) return UCI_ERR_INVAL;
  *out = nullptr;
  if (name == nullptr || !store_is_type(name) || (text == nullptr && length != 0)) {
    report(failure, UCI_FAILURE_BAD_REQUEST, 0, "bad package name");
    return UCI_ERR_INVAL;
  }
  // The reader writes terminators into the text it keeps: a copy of it.
  char *copy = length < SIZE_MAX ? static_cast<char *>(malloc(length + 1)) : nullptr;
  if (copy == nullptr) {
    report(failure, UCI_FAILURE_NO_MEMORY, 0, "out of memory");
    return UCI_ERR_MEM;
  }
  if (length != 0) memcpy(copy, text, length);
  return store_read_text(name, copy, length, out, failure);
}

UCI_EXPORT int uci_parse_buffer(const char *name, const char *text, size_t length, uci_package **out) {
  return uci_read_buffer(name, text, length, out, nullptr);
}
