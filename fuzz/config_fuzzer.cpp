// Before editing anything here, read CONTRIBUTING.md at the project root.
// Fuzz target on the configuration-file reader. The input is one package
// file. It is parsed from memory, every record of the package is walked and
// checked, and then the same bytes are read from a store directory and looked
// up through dt_parse by the names the parse found. Lookups by section type
// are held to a walk of the records.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>

#include <dtcheck.h>
#include "platform/uci/reader.h"
#include "tests/scratch.h"
#include "tests/typed_walk.h"

namespace {

scratch_dir *store;

// Every name and value is read to its end, so that a bad one shows.
volatile size_t walked_bytes;

// What the walk saw first, to be looked up again through the store.
struct probe {
  std::string type;     // of the first section
  std::string name;     // of the first section
  bool anonymous = false;
  std::string option;   // the first option of that section
  std::string value;    // its value, or its first item
};

// Lines count from 1 and stay within the file, an option or item at or
// after its section's first line.
bool line_within(const uci_element *e, int from, int lines) { return e->line >= from && e->line <= lines; }

// The records of a parsed package hang together as uci.h describes them.
void walk(const uci_package *package, probe *first, int lines) {
  if (package->e.type != UCI_TYPE_PACKAGE || package->e.name == nullptr) __builtin_trap();
  size_t bytes = 0;
  for (const uci_element *e = package->sections.first; e != nullptr; e = e->next) {
    const uci_section *section = reinterpret_cast<const uci_section *>(e);
    if (e->type != UCI_TYPE_SECTION || e->name == nullptr || section->type == nullptr) __builtin_trap();
    if (section->package != package || !line_within(e, 1, lines)) __builtin_trap();
    if (e->next == nullptr && package->sections.last != e) __builtin_trap();
    const bool first_section = e == package->sections.first;
    if (first_section) {
      first->type = section->type;
      first->name = e->name;
      first->anonymous = section->anonymous != 0;
    }
    bytes += strlen(e->name) + strlen(section->type);
    for (const uci_element *o = section->options.first; o != nullptr; o = o->next) {
      const uci_option *option = reinterpret_cast<const uci_option *>(o);
      if (o->type != UCI_TYPE_OPTION || o->name == nullptr || option->section != section) __builtin_trap();
      if (!line_within(o, e->line, lines)) __builtin_trap();
      if (o->next == nullptr && section->options.last != o) __builtin_trap();
      const bool first_option = first_section && o == section->options.first;
      if (first_option) first->option = o->name;
      bytes += strlen(o->name);
      if (option->type == UCI_TYPE_STRING) {
        if (option->v.string == nullptr) __builtin_trap();
        if (first_option) first->value = option->v.string;
        bytes += strlen(option->v.string);
      } else if (option->type == UCI_TYPE_LIST) {
        for (const uci_element *item = option->v.list.first; item != nullptr; item = item->next) {
          if (item->type != UCI_TYPE_ITEM || item->name == nullptr || !line_within(item, e->line, lines))
            __builtin_trap();
          if (first_option && item == option->v.list.first) first->value = item->name;
          bytes += strlen(item->name);
        }
      } else {
        __builtin_trap();
      }
    }
  }
  walked_bytes = bytes;
}

// Lookups by section type answer as a walk of the records does, asked
// twice so that the second question reads the index: every type, name,
// option and value of the first sections against each other.
void typed_lookups_agree(uci_package *package) {
  constexpr int most = 6;
  const char *types[most], *names[most], *options[most], *values[most];
  int count = 0;
  for (const uci_element *e = package->sections.first; e != nullptr && count < most; e = e->next) {
    const uci_section *section = reinterpret_cast<const uci_section *>(e);
    const uci_element *o = section->options.first;
    const uci_option *option = reinterpret_cast<const uci_option *>(o);
    types[count] = section->type;
    names[count] = e->name;
    options[count] = o != nullptr ? o->name : "o";
    values[count] = o == nullptr ? "" : option->type == UCI_TYPE_STRING ? option->v.string
                                  : option->v.list.first != nullptr     ? option->v.list.first->name
                                                                        : "";
    ++count;
  }
  for (int pass = 0; pass < 2; ++pass)
    for (int t = 0; t < count; ++t)
      for (int n = 0; n < count; ++n) {
        if (uci_typed_lookup(package, types[t], nullptr, names[n]) != typed_walk(package, types[t], nullptr, names[n]))
          __builtin_trap();
        for (int o = 0; o < count; ++o)
          if (uci_typed_lookup(package, types[t], options[o], values[n]) !=
              typed_walk(package, types[t], options[o], values[n]))
            __builtin_trap();
      }
}

// Whether a name can stand in a literal of the expression unchanged: the
// literal reaches the store with its backslashes, so nothing can be escaped.
bool plain(const std::string &name) {
  for (char c : name) {
    if (c == '\\' || c == '\'' || c == '"' || c == ',' || c == '(' || c == ')') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static scratch_dir directory;  // removed when the process exits
  store = &directory;
  setenv("UCI_CONFDIR", store->path().c_str(), 1);
  fflush(stdout);
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact-size heap copy, so that a read past the end shows.
  const std::unique_ptr<char[]> text(size != 0 ? new char[size] : nullptr);
  if (size != 0) memcpy(text.get(), data, size);
  uci_package *package = nullptr;
  uci_failure failure{-1, nullptr, -1, -1};
  const int status = uci_read_buffer("pkg", text.get(), size, &package, &failure);
  if ((status == UCI_OK) != (package != nullptr)) __builtin_trap();
  int lines = 1;
  for (size_t i = 0; i < size; ++i) lines += text[i] == '\n';
  // A failure says why and, for a malformed text, on which line.
  if ((status == UCI_OK) != (failure.reason == nullptr)) __builtin_trap();
  if ((status == UCI_ERR_PARSE) != (failure.code == UCI_FAILURE_MALFORMED)) __builtin_trap();
  if ((status == UCI_OK) != (failure.code == UCI_FAILURE_NONE)) __builtin_trap();
  if (status == UCI_ERR_PARSE ? failure.line < 1 || failure.line > lines : failure.line != 0) __builtin_trap();
  probe first;
  if (package != nullptr) walk(package, &first, lines);
  if (package != nullptr) typed_lookups_agree(package);
  uci_package_free(package);

  // The same bytes read from the store's directory answer the same.
  store->write("pkg", std::string_view(text.get(), size));
  if (!plain(first.type) || !plain(first.name) || !plain(first.option)) return 0;
  const std::string by_type = "uci('pkg', '@" + first.type + "')";
  const dt_result found = dt_parse(by_type.c_str(), first.name.c_str());
  if (status != UCI_OK && found != DTR_NONE) __builtin_trap();
  if (status == UCI_OK && !first.name.empty() && found != DTR_STRING) __builtin_trap();
  if (first.option.empty() || first.value.empty()) return 0;
  const std::string by_type_option = "uci('pkg', '@" + first.type + "', '" + first.option + "')";
  if (dt_parse(by_type_option.c_str(), first.value.c_str()) != DTR_STRING) __builtin_trap();
  if (first.anonymous) return 0;
  const std::string by_name = "uci('pkg', '" + first.name + "', '" + first.option + "')";
  if (dt_parse(by_name.c_str(), first.value.c_str()) != DTR_STRING) __builtin_trap();
  return 0;
}
