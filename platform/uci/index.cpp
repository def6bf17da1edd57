// Open addressing with linear probing, kept at most half full. The key is
// the parent record and the name: a section's parent is its package, an
// option's its section, so the two kinds never meet.
#include "platform/uci/index.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr size_t first_capacity = 64;

const void *parent_of(const uci_element *element) {
  if (element->type == UCI_TYPE_SECTION)
    return reinterpret_cast<const uci_section *>(element)->package;
  return reinterpret_cast<const uci_option *>(element)->section;
}

size_t hash_key(const void *parent, const char *name) {
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char *at = reinterpret_cast<const unsigned char *>(name); *at != 0; ++at)
    hash = (hash ^ *at) * 1099511628211ull;
  // Mixed with the parent's address so that slots depend on all of the key.
  hash ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(parent));
  hash = (hash ^ (hash >> 30)) * 0xbf58476d1ce4e5b9ull;
  hash = (hash ^ (hash >> 27)) * 0x94d049bb133111ebull;
  return static_cast<size_t>(hash ^ (hash >> 31));
}

uci_element *find(const name_index *index, const void *parent, int type, const char *name) {
  if (index->count == 0) return nullptr;
  for (size_t at = hash_key(parent, name) & index->mask;; at = (at + 1) & index->mask) {
    uci_element *element = index->slots[at];
    if (element == nullptr) return nullptr;
    if (element->type == type && parent_of(element) == parent && strcmp(element->name, name) == 0)
      return element;
  }
}

void place(uci_element **slots, size_t mask, uci_element *element) {
  size_t at = hash_key(parent_of(element), element->name) & mask;
  while (slots[at] != nullptr) at = (at + 1) & mask;
  slots[at] = element;
}

// Moves the entries to `capacity` slots, a power of two.
bool resize(name_index *index, size_t capacity) {
  if (capacity > SIZE_MAX / sizeof(uci_element *)) return false;
  uci_element **slots = static_cast<uci_element **>(calloc(capacity, sizeof(uci_element *)));
  if (slots == nullptr) return false;
  if (index->slots != nullptr) {
    for (size_t at = 0; at <= index->mask; ++at)
      if (index->slots[at] != nullptr) place(slots, capacity - 1, index->slots[at]);
    free(index->slots);
  }
  index->slots = slots;
  index->mask = capacity - 1;
  return true;
}

// Room for one more entry.
bool make_room(name_index *index) {
  if (index->slots != nullptr && (index->count + 1) * 2 <= index->mask + 1) return true;
  return resize(index, index->mask == 0 ? first_capacity : (index->mask + 1) * 2);
}

}  // namespace

uci_section *index_section(const name_index *index, const uci_package *package, const char *name) {
  return reinterpret_cast<uci_section *>(find(index, package, UCI_TYPE_SECTION, name));
}

uci_option *index_option(const name_index *index, const uci_section *section, const char *name) {
  int walked = 0;
  for (uci_element *e = section->options.first; e != nullptr; e = e->next) {
    if (walked++ == index_walked_options) return reinterpret_cast<uci_option *>(find(index, section, UCI_TYPE_OPTION, name));
    // Names of one section mostly differ in their first two bytes.
    if (e->name[0] != name[0] || (name[0] != '\0' && e->name[1] != name[1])) continue;
    if (strcmp(e->name, name) == 0) return reinterpret_cast<uci_option *>(e);
  }
  return nullptr;
}

bool index_add(name_index *index, uci_element *element) {
  if (!make_room(index)) return false;
  place(index->slots, index->mask, element);
  ++index->count;
  return true;
}

int index_add_new(name_index *index, uci_element *element) {
  if (!make_room(index)) return -1;
  const void *parent = parent_of(element);
  size_t at = hash_key(parent, element->name) & index->mask;
  for (; index->slots[at] != nullptr; at = (at + 1) & index->mask) {
    const uci_element *other = index->slots[at];
    if (other->type == element->type && parent_of(other) == parent && strcmp(other->name, element->name) == 0)
      return 0;
  }
  index->slots[at] = element;
  ++index->count;
  return 1;
}

bool index_reserve(name_index *index, size_t count) {
  size_t capacity = first_capacity;
  while (capacity / 2 < count) {
    if (capacity > SIZE_MAX / 4) return false;
    capacity *= 2;
  }
  return capacity <= index->mask + 1 || resize(index, capacity);
}

void index_release(name_index *index) {
  free(index->slots);
  *index = name_index{};
}
