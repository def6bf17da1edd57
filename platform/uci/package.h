// A package as the reader builds it: the public record first, so that a
// uci_package leads back to the memory and the index that come with it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/uci/arena.h"
#include "platform/uci/index.h"
#include "platform/uci/uci.h"

// The typed index (typed.h) is built on a package, so it sits above it.
struct typed_index;

struct store_package {
  uci_package package;
  store_arena arena;  // holds this record too
  name_index index;
  typed_index *typed;  // null until a lookup by type and option; in the arena
  char *text;         // the file's bytes, which names and values point into; from arena.pool
};

// A section as the reader builds it: what it needs to add options fast.
// Words of 32 bits keep it aligned as a uci_section is on every target.
struct store_section {
  uci_section section;
  int option_count;
  uint32_t option_bits[2];  // the bit of each option name's fingerprint, of 64
};

inline store_package *store_of(uci_package *package) {
  return reinterpret_cast<store_package *>(package);
}
inline const store_package *store_of(const uci_package *package) {
  return reinterpret_cast<const store_package *>(package);
}

// An empty package named `name`, sized for a text of about `text_length`
// bytes, its memory from `pool` (null: malloc's); null when out of memory.
store_package *store_package_create(const char *name, size_t text_length, store_pool *pool);

void store_package_release(store_package *package);
