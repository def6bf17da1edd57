#include "schema/rule_memo.h"

#include <stdlib.h>
#include <string.h>

#include "schema/key_table.h"

namespace {

constexpr size_t first_slots = 64;
constexpr size_t first_entries = 32;

uint64_t mix(uint64_t hash) {
  hash = (hash ^ (hash >> 30)) * 0xbf58476d1ce4e5b9ull;
  hash = (hash ^ (hash >> 27)) * 0x94d049bb133111ebull;
  return hash ^ (hash >> 31);
}

// Eight bytes a step, as the key table hashes, gathered a byte at a time
// so that the name's end is found on the way.
uint64_t hash_name(uint64_t seed, int32_t group, const char *name, size_t *length) {
  uint64_t hash = seed ^ (static_cast<uint64_t>(static_cast<uint32_t>(group)) * 0xd6e8feb86659fd93ull);
  uint64_t word = 0;
  size_t n = 0;
  for (; name[n] != '\0'; ++n) {
    word |= static_cast<uint64_t>(static_cast<unsigned char>(name[n])) << (8 * (n & 7));
    if ((n & 7) == 7) {
      hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
      hash ^= hash >> 29;
      word = 0;
    }
  }
  *length = n;
  return mix(hash ^ word ^ (static_cast<uint64_t>(n) << 56));
}

// strcmp for option names, which are short: no call.
bool same_name(const char *a, const char *b) {
  for (; *a == *b; ++a, ++b)
    if (*a == '\0') return true;
  return false;
}

// The index at twice the entries it will hold, rebuilt from their hashes.
bool grow_index(rule_memo *memo) {
  const size_t slots = memo->index == nullptr ? first_slots : (memo->mask + 1) * 2;
  auto *index = static_cast<uint32_t *>(calloc(slots, sizeof(uint32_t)));
  if (index == nullptr) return false;
  free(memo->index);
  memo->index = index;
  memo->mask = slots - 1;
  for (size_t i = 0; i < memo->count; ++i) {
    rule_memo_entry &entry = memo->entries[i];
    size_t at = entry.hash & memo->mask;
    while (index[at] != 0) at = (at + 1) & memo->mask;
    index[at] = static_cast<uint32_t>(i + 1);
    entry.slot = static_cast<uint32_t>(at);
  }
  return true;
}

bool grow_entries(rule_memo *memo) {
  const size_t room = memo->room == 0 ? first_entries : memo->room * 2;
  auto *entries = static_cast<rule_memo_entry *>(realloc(memo->entries, room * sizeof(rule_memo_entry)));
  if (entries == nullptr) return false;
  memo->entries = entries;
  memo->room = room;
  return true;
}

}  // namespace

rule_memo rule_memo_start() {
  rule_memo memo{};
  memo.seed = key_seed(&memo);
  return memo;
}

int32_t rule_memo_place(rule_memo *memo, int32_t group, const char *name, size_t *length, bool *added) {
  *added = false;
  const uint64_t hash = hash_name(memo->seed, group, name, length);
  const uint32_t low = static_cast<uint32_t>(hash);
  size_t at = memo->index == nullptr ? 0 : low & memo->mask;
  if (memo->index != nullptr) {
    for (; memo->index[at] != 0; at = (at + 1) & memo->mask) {
      const rule_memo_entry &entry = memo->entries[memo->index[at] - 1];
      if (entry.hash == low && entry.group == group && same_name(entry.name, name))
        return static_cast<int32_t>(memo->index[at] - 1);
    }
  }
  // New: at most half the slots full, so that probes stay short.
  if (memo->count == memo->room && !grow_entries(memo)) return -1;
  if (memo->index == nullptr || (memo->count + 1) * 2 > memo->mask + 1) {
    if (memo->count >= INT32_MAX / 2 || !grow_index(memo)) return -1;
    at = low & memo->mask;
    while (memo->index[at] != 0) at = (at + 1) & memo->mask;
  }
  const size_t number = memo->count++;
  memo->entries[number] = rule_memo_entry{name, group, low, static_cast<uint32_t>(at), -1, -2};
  memo->index[at] = static_cast<uint32_t>(number + 1);
  *added = true;
  return static_cast<int32_t>(number);
}

void rule_memo_clear(rule_memo *memo) {
  for (size_t i = 0; i < memo->count; ++i) memo->index[memo->entries[i].slot] = 0;
  memo->count = 0;
}

void rule_memo_release(rule_memo *memo) {
  free(memo->entries);
  free(memo->index);
  *memo = rule_memo{};
}
