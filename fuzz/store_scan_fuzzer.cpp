// Fuzz target on the store reader's short ways for the usual option and
// section lines: the input is one package file, read with the short ways and
// with the general scan alone, which must give the same records, lines and
// failures. Linked with the store's own objects, as the general scan alone
// is reachable only inside the store.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/uci/reader.h"
#include "platform/uci/uci.h"

namespace {

void add(std::string *out, const char *text) {
  *out += text;
  *out += '\0';
}

void add(std::string *out, int number) { *out += std::to_string(number) + ";"; }

// Everything a caller can see of a reading, in one text.
std::string reading(const uint8_t *data, size_t size, bool usual_lines) {
  // An exact-size copy, as the store reads a file: the reader writes its
  // terminator one byte past the text.
  char *text = static_cast<char *>(malloc(size + 1));
  if (text == nullptr) abort();
  if (size != 0) memcpy(text, data, size);
  uci_package *package = nullptr;
  uci_failure failure{};
  const int status = store_read_text_scanned("p", text, size, &package, &failure, usual_lines);
  std::string out;
  add(&out, status);
  if (status != UCI_OK) {
    add(&out, failure.line);
    add(&out, failure.quote_line);
    add(&out, failure.code);
    add(&out, failure.reason != nullptr ? failure.reason : "");
    return out;
  }
  for (const uci_element *e = package->sections.first; e != nullptr; e = e->next) {
    const uci_section *section = reinterpret_cast<const uci_section *>(e);
    add(&out, e->name);
    add(&out, section->type);
    add(&out, e->line);
    add(&out, section->anonymous);
    for (const uci_element *o = section->options.first; o != nullptr; o = o->next) {
      const uci_option *option = reinterpret_cast<const uci_option *>(o);
      add(&out, o->name);
      add(&out, o->line);
      add(&out, option->type);
      if (option->type == UCI_TYPE_STRING) {
        add(&out, option->v.string);
        continue;
      }
      for (const uci_element *item = option->v.list.first; item != nullptr; item = item->next) {
        add(&out, item->name);
        add(&out, item->line);
      }
    }
  }
  uci_package_free(package);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  if (reading(data, size, true) != reading(data, size, false)) __builtin_trap();
  return 0;
}
