// Sections by name within their package and options by name within their
// section, so that a file of many names still reads in linear time.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/uci/uci.h"

// A slot keeps its entry's hash, so that a probe past other names and a
// resize touch no record: in a large file each record is a cache miss.
struct name_slot {
  uci_element *element;  // null marks a free slot
  size_t hash;
};

struct store_pool;

struct name_index {
  name_slot *slots;  // open addressing
  size_t mask;       // slot count - 1, or 0 before the first entry
  size_t count;
  store_pool *pool;  // where the slots come from, or null: calloc's
};

// The hash of a name under a parent record (a package, a section, or any
// other record that keys a table of names).
inline size_t index_hash(const void *parent, const char *name) {
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char *at = reinterpret_cast<const unsigned char *>(name); *at != 0; ++at)
    hash = (hash ^ *at) * 1099511628211ull;
  // Mixed with the parent's address so that slots depend on all of the key.
  hash ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(parent));
  hash = (hash ^ (hash >> 30)) * 0xbf58476d1ce4e5b9ull;
  hash = (hash ^ (hash >> 27)) * 0x94d049bb133111ebull;
  return static_cast<size_t>(hash ^ (hash >> 31));
}

// The section named `name` of `package`, or null.
uci_section *index_section(const name_index *index, const uci_package *package, const char *name);

// The option named `name` of `section`, or null.
uci_option *index_option(const name_index *index, const uci_section *section, const char *name);

// Adds a named section, whose package is already set. False when out of
// memory.
bool index_add(name_index *index, uci_element *element);

// index_add unless the package has a section of that name already: 1 when
// added, 0 when the name is taken, -1 when out of memory.
int index_add_new(name_index *index, uci_element *element);

// Room for `count` entries in all without growing again. False when out of
// memory.
bool index_reserve(name_index *index, size_t count);

// A section's first options are found by walking them: most sections hold
// a handful, and a walk of those costs less than a hashed lookup that
// misses the cache in a large file. Only the options past them are indexed.
constexpr int index_walked_options = 16;


// Adds an option just appended to its section at `position`, counted from 0.
// False when out of memory.
inline bool index_add_option(name_index *index, uci_option *option, int position) {
  return position < index_walked_options || index_add(index, &option->e);
}

void index_release(name_index *index);
