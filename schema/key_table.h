// Texts to numbers, for the schema's rules and the walk's counters: open
// addressing over borrowed keys, so that lookups cost the same with ten
// rules or a hundred thousand.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string_view>

struct key_slot {
  const char *key;  // borrowed; null marks a free slot
  size_t length;
  int32_t value;
  uint32_t hash;  // the key's hash, low half: most misses end without reading the key
};

struct key_table {
  key_slot *slots;
  size_t mask;  // slot count - 1, or 0 before the first entry
  size_t count;
  uint64_t seed;  // drawn per table, so that no file can be made to collide
};

key_table key_table_start();

// A seed for a table's hash, drawn from the clock and `salt`'s address.
uint64_t key_seed(const void *salt);

// The value of `key`, or -1.
int32_t key_find(const key_table *table, std::string_view key);

// The slot's value for `key`, added as -1 when new (the key must outlive the
// table); null when out of memory. Valid until the next key_place.
int32_t *key_place(key_table *table, std::string_view key);

// Forgets every key, keeping the room.
void key_table_clear(key_table *table);

void key_table_release(key_table *table);
