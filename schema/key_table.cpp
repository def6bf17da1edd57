/*
 * Maps borrowed texts to 32-bit numbers in an array whose slot count is a power of two. A search
 * starts at the slot given by the seeded hash's low bits and steps on, wrapping round, until it
 * meets the key or a free slot. key_place grows the array before it searches, which keeps at least
 * half the slots free, so each search ends. Single keys cannot be removed: freeing one slot would
 * cut off the keys placed beyond it.
 */
#include "schema/key_table.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace {

// Must be a power of two, as `hash & mask` stands in for a remainder. 64 slots hold 32 keys, and
// the 33rd doubles them to 128.
constexpr size_t first_capacity = 64;

uint64_t mix(uint64_t hash) {
  hash = (hash ^ (hash >> 30)) * 0xbf58476d1ce4e5b9ull;
  hash = (hash ^ (hash >> 27)) * 0x94d049bb133111ebull;
  return hash ^ (hash >> 31);
}

// Eight bytes a step; only where a key lands depends on byte order, never
// what is found.
uint64_t hash_key(const key_table *table, std::string_view key) {
  // The length goes in because the last bytes are padded with zeros: otherwise "a" and "a"
  // followed by a NUL would always hash alike.
  uint64_t hash = table->seed ^ key.size();
  const char *at = key.data();
  size_t left = key.size();
  for (; left >= 8; at += 8, left -= 8) {
    uint64_t word;
    memcpy(&word, at, 8);
    hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
    hash ^= hash >> 29;
  }
  uint64_t tail = 0;
  for (size_t i = 0; i < left; ++i) tail |= static_cast<uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
  return mix(hash ^ tail);
}

size_t find_slot(const key_table *table, std::string_view key, uint64_t hash) {
  const uint32_t low = static_cast<uint32_t>(hash);
  for (size_t at = hash & table->mask;; at = (at + 1) & table->mask) {
    const key_slot &slot = table->slots[at];
    if (slot.key == nullptr) return at;
    if (slot.hash == low && slot.length == key.size() && memcmp(slot.key, key.data(), key.size()) == 0) return at;
  }
}

size_t find_slot(const key_table *table, std::string_view key) { return find_slot(table, key, hash_key(table, key)); }

bool grow(key_table *table) {
  const size_t capacity = table->slots == nullptr ? first_capacity : (table->mask + 1) * 2;
  key_slot *slots = static_cast<key_slot *>(calloc(capacity, sizeof(key_slot)));
  if (slots == nullptr) return false;
  // Built beside the old table, which stays whole and usable when calloc fails.
  key_table bigger = *table;
  bigger.slots = slots;
  bigger.mask = capacity - 1;
  if (table->slots != nullptr) {
    for (size_t at = 0; at <= table->mask; ++at) {
      const key_slot &slot = table->slots[at];
      if (slot.key == nullptr) continue;
      // Keys are distinct: the first free slot from the kept hash, while
      // the slot count fits its 32 bits.
      size_t to = bigger.mask <= 0xffffffffu ? slot.hash & bigger.mask : find_slot(&bigger, std::string_view(slot.key, slot.length));
      while (slots[to].key != nullptr) to = (to + 1) & bigger.mask;
      slots[to] = slot;
    }
    free(table->slots);
  }
  *table = bigger;
  return true;
}

}  // namespace

uint64_t key_seed(const void *salt) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return mix(static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 32) ^
             reinterpret_cast<uintptr_t>(salt));
}

key_table key_table_start() {
  key_table table{};
  table.seed = key_seed(&table);
  return table;
}

int32_t key_find(const key_table *table, std::string_view key) {
  // Also covers a table without slots yet, whose null array must not be read.
  if (table->count == 0) return -1;
  const key_slot &slot = table->slots[find_slot(table, key)];
  return slot.key == nullptr ? -1 : slot.value;
}

int32_t *key_place(key_table *table, std::string_view key) {
  if (table->slots == nullptr || (table->count + 1) * 2 > table->mask + 1) {
    if (!grow(table)) return nullptr;
  }
  const uint64_t hash = hash_key(table, key);
  key_slot &slot = table->slots[find_slot(table, key, hash)];
  if (slot.key == nullptr) {
    // A zero-length key still needs a non-null pointer to mark its slot.
    slot = key_slot{key.data() != nullptr ? key.data() : "", key.size(), -1, static_cast<uint32_t>(hash)};
    ++table->count;
  }
  return &slot.value;
}

void key_table_clear(key_table *table) {
  // The seed and the mask stay, so the next keys use the same array without an allocation.
  if (table->slots != nullptr) memset(table->slots, 0, (table->mask + 1) * sizeof(key_slot));
  table->count = 0;
}

void key_table_release(key_table *table) {
  free(table->slots);
  *table = key_table{};
}
