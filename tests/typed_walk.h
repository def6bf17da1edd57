// Before editing anything here, read CONTRIBUTING.md at the project root.
// What uci_typed_lookup answers, by walking every record of the package,
// the options by their list rather than by the store's index: the slow path
// that the tests and the config fuzzer hold the store's lookup to.
#pragma once

#include <string.h>

#include "platform/uci/uci.h"

inline bool typed_walk(const uci_package *package, const char *type, const char *option, const char *value) {
  for (const uci_element *e = package->sections.first; e != nullptr; e = e->next) {
    const uci_section *section = reinterpret_cast<const uci_section *>(e);
    if (strcmp(section->type, type) != 0) continue;
    if (option == nullptr) {
      if (strcmp(e->name, value) == 0) return true;
      continue;
    }
    for (const uci_element *o = section->options.first; o != nullptr; o = o->next) {
      if (strcmp(o->name, option) != 0) continue;
      const uci_option *held = reinterpret_cast<const uci_option *>(o);
      if (held->type == UCI_TYPE_STRING && strcmp(held->v.string, value) == 0) return true;
      if (held->type == UCI_TYPE_LIST)
        for (const uci_element *item = held->v.list.first; item != nullptr; item = item->next)
          if (strcmp(item->name, value) == 0) return true;
    }
  }
  return false;
}
