// Open addressing with linear probing, kept at most three quarters full (a
// slot keeps its entry's hash, so a probe past others compares a word). The
// key is the parent record and the name: a section's parent is its package,
// an option's its section, so the two kinds never meet.
#include "platform/uci/index.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/uci/pool.h"

namespace {

// A power of two, like every slot count here, because probes wrap with `& mask`. Sixteen entries
// fit in 32 slots; for the 17th, make_room finds 17 * 2 = 34 over 32 and doubles to 64.
constexpr size_t first_capacity = 32;

// Anything that is not a section is read as an option, so no other kind of element may enter the
// index.
const void *parent_of(const uci_element *element) {
  if (element->type == UCI_TYPE_SECTION)
    return reinterpret_cast<const uci_section *>(element)->package;
  return reinterpret_cast<const uci_option *>(element)->section;
}

bool same_key(const uci_element *element, const void *parent, int type, const char *name) {
  return element->type == type && parent_of(element) == parent && strcmp(element->name, name) == 0;
}

// A probe ends only at a match or a free slot, so it relies on the table never being full. The
// count check also covers an index whose slots are still null.
uci_element *find(const name_index *index, const void *parent, int type, const char *name) {
  if (index->count == 0) return nullptr;
  const size_t hash = index_hash(parent, name);
  for (size_t at = hash & index->mask;; at = (at + 1) & index->mask) {
    const name_slot &slot = index->slots[at];
    if (slot.element == nullptr) return nullptr;
    if (slot.hash == hash && same_key(slot.element, parent, type, name)) return slot.element;
  }
}

// Looks for no equal key and does not check for room: the caller sees to both.
void place(name_slot *slots, size_t mask, name_slot entry) {
  size_t at = entry.hash & mask;
  while (slots[at].element != nullptr) at = (at + 1) & mask;
  slots[at] = entry;
}

// Moves the entries to `capacity` slots, a power of two.
bool resize(name_index *index, size_t capacity) {
  if (capacity > SIZE_MAX / sizeof(name_slot)) return false;
  name_slot *slots = static_cast<name_slot *>(pool_take_zeroed(index->pool, capacity, sizeof(name_slot)));
  if (slots == nullptr) return false;
  if (index->slots != nullptr) {
    for (size_t at = 0; at <= index->mask; ++at)
      if (index->slots[at].element != nullptr) place(slots, capacity - 1, index->slots[at]);
    pool_give(index->pool, index->slots);
  }
  index->slots = slots;
  index->mask = capacity - 1;
  return true;
}

// Room for one more entry.
bool make_room(name_index *index) {
  if (index->slots != nullptr && (index->count + 1) * 4 <= (index->mask + 1) * 3) return true;
  return resize(index, index->mask == 0 ? first_capacity : (index->mask + 1) * 2);
}

}  // namespace

uci_section *index_section(const name_index *index, const uci_package *package, const char *name) {
  return reinterpret_cast<uci_section *>(find(index, package, UCI_TYPE_SECTION, name));
}

uci_option *index_option(const name_index *index, const uci_section *section, const char *name) {
  int walked = 0;
  for (uci_element *e = section->options.first; e != nullptr; e = e->next) {
    // Must agree with index_add_option: positions 0 to 15 are compared here and are not in the
    // index, so only a 17th option leads to a hashed lookup.
    if (walked++ == index_walked_options) return reinterpret_cast<uci_option *>(find(index, section, UCI_TYPE_OPTION, name));
    // Names of one section mostly differ in their first two bytes.
    if (e->name[0] != name[0] || (name[0] != '\0' && e->name[1] != name[1])) continue;
    if (strcmp(e->name, name) == 0) return reinterpret_cast<uci_option *>(e);
  }
  return nullptr;
}

// A name already present is not noticed; read_config looks it up with index_section first. The
// element's parent must be set, as it is part of the key.
bool index_add(name_index *index, uci_element *element) {
  if (!make_room(index)) return false;
  place(index->slots, index->mask, name_slot{element, index_hash(parent_of(element), element->name)});
  ++index->count;
  return true;
}

// One probe both searches and finds the place, since the free slot that ends the search takes the
// entry. Room is made first because a resize moves the slots, so the table may grow even when the
// name turns out to be taken.
int index_add_new(name_index *index, uci_element *element) {
  if (!make_room(index)) return -1;
  const void *parent = parent_of(element);
  const size_t hash = index_hash(parent, element->name);
  size_t at = hash & index->mask;
  for (; index->slots[at].element != nullptr; at = (at + 1) & index->mask) {
    const name_slot &slot = index->slots[at];
    if (slot.hash == hash && same_key(slot.element, parent, element->type, element->name)) return 0;
  }
  index->slots[at] = name_slot{element, hash};
  ++index->count;
  return 1;
}

bool index_reserve(name_index *index, size_t count) {
  size_t capacity = first_capacity;
  while (capacity / 4 * 3 < count) {
    if (capacity > SIZE_MAX / 2 / sizeof(name_slot)) return false;
    capacity *= 2;
  }
  return capacity <= index->mask + 1 || resize(index, capacity);
}

void index_release(name_index *index) {
  pool_give(index->pool, index->slots);
  *index = name_index{nullptr, 0, 0, index->pool};
}
