// A one-off question walks the sections (or, for a section by its name,
// looks the name up), as cheap as it gets for one; the second question
// about the same type and option indexes their values (or the names of the
// sections of the type), so that a check of many values against one
// package walks it once per type and option asked about, and each
// question then reads one slot.
#include "platform/uci/typed.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/uci/index.h"
#include "platform/uci/package.h"
#include "platform/uci/pool.h"
#include "platform/uci/store.h"

namespace {

constexpr size_t first_capacity = 16;

// Up to this many names in a package's index (sections, and options past
// a section's first ones), a section is found by walking them.
constexpr size_t walked_sections = 8;

size_t key_hash(const char *type, const char *option) {
  return index_hash(reinterpret_cast<const void *>(index_hash(nullptr, type)), option == nullptr ? "" : option);
}

bool same_option(const char *a, const char *b) {
  return a == nullptr || b == nullptr ? a == b : strcmp(a, b) == 0;
}

// Doubles `*mask + 1` slots (or makes the first ones) when one more entry
// would fill more than three quarters of them, moving each entry by
// `place`. A slot holds its entry's hash, so a probe past others compares
// a word, and a fuller table costs a package of many sections less memory.
template <typename Slot, typename Place>
bool make_room(store_pool *pool, Slot **slots, size_t *mask, size_t count, Place place) {
  if (*slots != nullptr && (count + 1) * 4 <= (*mask + 1) * 3) return true;
  const size_t capacity = *slots == nullptr ? first_capacity : (*mask + 1) * 2;
  if (capacity > SIZE_MAX / 2 / sizeof(Slot)) return false;
  Slot *grown = static_cast<Slot *>(pool_take_zeroed(pool, capacity, sizeof(Slot)));
  if (grown == nullptr) return false;
  if (*slots != nullptr) {
    for (size_t at = 0; at <= *mask; ++at) place(grown, capacity - 1, (*slots)[at]);
    pool_give(pool, *slots);
  }
  *slots = grown;
  *mask = capacity - 1;
  return true;
}

// Each puts an entry into slots that have room for it; a free slot's
// entry is passed over.
void place_key(typed_key **slots, size_t mask, typed_key *key) {
  if (key == nullptr) return;
  size_t at = key_hash(key->type, key->option) & mask;
  while (slots[at] != nullptr) at = (at + 1) & mask;
  slots[at] = key;
}

void place_value(typed_value *slots, size_t mask, const typed_value &entry) {
  if (entry.key == nullptr) return;
  size_t at = entry.hash & mask;
  while (slots[at].key != nullptr) at = (at + 1) & mask;
  slots[at] = entry;
}

char *arena_copy(store_arena *arena, const char *text) {
  const size_t size = strlen(text) + 1;
  char *copy = arena_text(arena, size);
  if (copy != nullptr) memcpy(copy, text, size);
  return copy;
}

// The key of `type` and `option`, made on its first question; null when
// out of memory.
typed_key *find_key(store_package *package, const char *type, const char *option) {
  if (package->typed == nullptr) {
    package->typed = static_cast<typed_index *>(arena_record(&package->arena, sizeof(typed_index)));
    if (package->typed == nullptr) return nullptr;
    *package->typed = typed_index{};
    package->typed->pool = package->arena.pool;
  }
  typed_index *index = package->typed;
  if (index->keys != nullptr) {
    for (size_t at = key_hash(type, option) & index->key_mask;; at = (at + 1) & index->key_mask) {
      typed_key *key = index->keys[at];
      if (key == nullptr) break;
      if (strcmp(key->type, type) == 0 && same_option(key->option, option)) return key;
    }
  }
  if (!make_room(index->pool, &index->keys, &index->key_mask, index->key_count, place_key)) return nullptr;
  typed_key *key = static_cast<typed_key *>(arena_record(&package->arena, sizeof(typed_key)));
  const char *type_copy = key == nullptr ? nullptr : arena_copy(&package->arena, type);
  if (type_copy == nullptr) return nullptr;
  const char *option_copy = nullptr;
  if (option != nullptr && (option_copy = arena_copy(&package->arena, option)) == nullptr) return nullptr;
  *key = typed_key{type_copy, option_copy, 0, false, false};
  place_key(index->keys, index->key_mask, key);
  ++index->key_count;
  return key;
}

// A text as the value table keys it.
struct keyed_text {
  const char *text;
  size_t length;
  uint32_t hash;
};

keyed_text keyed(const typed_key *key, const char *text) {
  return {text, strlen(text), static_cast<uint32_t>(index_hash(key, text))};
}

bool same_text(const typed_value &entry, const typed_key *key, const keyed_text &t) {
  if (entry.key != key || entry.hash != t.hash || entry.length != t.length) return false;
  return t.length < typed_inline_text ? memcmp(entry.text, t.text, t.length) == 0
                                      : strcmp(entry.long_text, t.text) == 0;
}

bool value_indexed(const typed_index *index, const typed_key *key, const char *value) {
  const keyed_text t = keyed(key, value);
  for (size_t at = t.hash & index->value_mask;; at = (at + 1) & index->value_mask) {
    const typed_value &entry = index->values[at];
    if (entry.key == nullptr) return false;
    if (same_text(entry, key, t)) return true;
  }
}

// Adds the value unless the key has it already. False when out of memory.
// A text's length fits 32 bits: a package file holds at most 16 MiB.
bool add_value(typed_index *index, const typed_key *key, const char *value) {
  const keyed_text t = keyed(key, value);
  if (!make_room(index->pool, &index->values, &index->value_mask, index->value_count, place_value)) return false;
  size_t at = t.hash & index->value_mask;
  for (; index->values[at].key != nullptr; at = (at + 1) & index->value_mask)
    if (same_text(index->values[at], key, t)) return true;
  typed_value &entry = index->values[at];
  entry.key = key;
  entry.hash = t.hash;
  entry.length = static_cast<uint32_t>(t.length);
  if (t.length < typed_inline_text) {
    memset(entry.text, 0, typed_inline_text);
    memcpy(entry.text, value, t.length);
  } else {
    entry.long_text = value;
  }
  ++index->value_count;
  return true;
}

// Calls `visit` with the text of each plain option and each list item
// named by the key in the sections of its type (with option null, each
// such section's name), until it answers true.
template <typename Visit>
bool each_value(store_package *package, const char *type, const char *option, Visit visit) {
  for (uci_element *element = package->package.sections.first; element != nullptr; element = element->next) {
    const uci_section *section = reinterpret_cast<const uci_section *>(element);
    if (strcmp(section->type, type) != 0) continue;
    if (option == nullptr) {
      if (visit(element->name)) return true;
      continue;
    }
    const uci_option *held = index_option(&package->index, section, option);
    if (held == nullptr) continue;
    if (held->type == UCI_TYPE_STRING) {
      if (visit(held->v.string)) return true;
    } else if (held->type == UCI_TYPE_LIST) {
      for (const uci_element *item = held->v.list.first; item != nullptr; item = item->next)
        if (visit(item->name)) return true;
    }
  }
  return false;
}

// The answer without the value table: a section by its name is one hashed
// lookup, since names are unique in a package; values are walked.
bool unindexed_holds(store_package *package, const char *type, const char *option, const char *value) {
  if (option == nullptr) {
    const uci_section *section = index_section(&package->index, &package->package, value);
    return section != nullptr && strcmp(section->type, type) == 0;
  }
  return each_value(package, type, option, [value](const char *held) { return strcmp(held, value) == 0; });
}

// Room for `total` values without growing again: one allocation for a
// key's values, not one per doubling. False when out of memory.
bool reserve_values(typed_index *index, size_t total) {
  size_t capacity = first_capacity;
  while (capacity / 4 * 3 < total) {
    if (capacity > SIZE_MAX / 4 / sizeof(typed_value)) return false;
    capacity *= 2;
  }
  if (index->values != nullptr && capacity <= index->value_mask + 1) return true;
  typed_value *grown = static_cast<typed_value *>(pool_take_zeroed(index->pool, capacity, sizeof(typed_value)));
  if (grown == nullptr) return false;
  for (size_t at = 0; index->values != nullptr && at <= index->value_mask; ++at)
    place_value(grown, capacity - 1, index->values[at]);
  pool_give(index->pool, index->values);
  index->values = grown;
  index->value_mask = capacity - 1;
  return true;
}

bool build(store_package *package, typed_key *key) {
  typed_index *index = package->typed;
  size_t count = 0;
  each_value(package, key->type, key->option, [&count](const char *) { return ++count, false; });
  bool full = !reserve_values(index, index->value_count + count);
  if (!full) {
    each_value(package, key->type, key->option, [index, key, &full](const char *held) {
      full = !add_value(index, key, held);
      return full;
    });
  }
  if (full) {
    // What went in stays unread: only an indexed key's values are probed.
    key->unindexed = true;
    return false;
  }
  key->indexed = true;
  return true;
}

}  // namespace

bool typed_holds(store_package *package, const char *type, const char *option, const char *value) {
  typed_key *key = find_key(package, type, option);
  if (key == nullptr || key->unindexed) return unindexed_holds(package, type, option, value);
  if (!key->indexed && (++key->asks < 2 || !build(package, key)))
    return unindexed_holds(package, type, option, value);
  return package->typed->value_count != 0 && value_indexed(package->typed, key, value);
}

void typed_release(typed_index *index) {
  pool_give(index->pool, index->keys);
  pool_give(index->pool, index->values);
}

UCI_EXPORT bool uci_typed_lookup(uci_package *package, const char *type, const char *option, const char *value) {
  if (package == nullptr || type == nullptr || value == nullptr) return false;
  store_package *store = store_of(package);
  if (option == nullptr && store->index.count <= walked_sections) {
    // A few sections are walked, which costs less than hashing the name.
    // Names are unique in a package, so the section of that name is the
    // only one that can be it.
    for (uci_element *element = package->sections.first; element != nullptr; element = element->next) {
      const uci_section *section = reinterpret_cast<const uci_section *>(element);
      if (strcmp(element->name, value) == 0) return strcmp(section->type, type) == 0;
    }
    return false;
  }
  return typed_holds(store, type, option, value);
}
