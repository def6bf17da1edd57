// What the rules of a group say of one option name, found once per package
// however often and in whatever order the package's sections name it: a
// table keyed by (group, option name) over the package's own names.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct rule_memo_entry {
  const char *name;  // an option name of the package being walked
  int32_t group;
  uint32_t hash;  // low half of the (group, name) hash
  uint32_t slot;  // its place in the index, to be freed by a clear
  int32_t rules;  // for the walk: the first rule of the group's option, or -1
  int32_t near;   // for the walk: with no rules, the group's nearest rule, -1 none, -2 not sought
};

struct rule_memo {
  rule_memo_entry *entries;  // in the order they came
  size_t count, room;
  uint32_t *index;  // an entry's number + 1; 0 marks a free slot
  size_t mask;      // slot count - 1, or 0 before the first entry
  uint64_t seed;    // drawn per memo, so that no file can be made to collide
};

rule_memo rule_memo_start();

// Eight bytes a step, as the key table hashes, gathered a byte at a time
// so that the name's end is found on the way.
inline uint64_t rule_memo_hash(uint64_t seed, int32_t group, const char *name, size_t *length) {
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
  hash ^= word ^ (static_cast<uint64_t>(n) << 56);
  hash = (hash ^ (hash >> 30)) * 0xbf58476d1ce4e5b9ull;
  hash = (hash ^ (hash >> 27)) * 0x94d049bb133111ebull;
  return hash ^ (hash >> 31);
}

// A new entry of (group, name) of that hash; its number, or -1 when out of
// memory.
int32_t rule_memo_add(rule_memo *memo, int32_t group, const char *name, uint32_t hash);

// The number of the entry of (group, name), in memo->entries; *added tells
// that it is new, its rules and near for the caller to fill. -1 when out of
// memory. `*length` is set to the name's length.
inline int32_t rule_memo_place(rule_memo *memo, int32_t group, const char *name, size_t *length, bool *added) {
  const uint32_t hash = static_cast<uint32_t>(rule_memo_hash(memo->seed, group, name, length));
  if (memo->index != nullptr) {
    for (size_t at = hash & memo->mask; memo->index[at] != 0; at = (at + 1) & memo->mask) {
      const rule_memo_entry &entry = memo->entries[memo->index[at] - 1];
      if (entry.hash != hash || entry.group != group) continue;
      const char *a = entry.name, *b = name;
      while (*a == *b && *a != '\0') ++a, ++b;
      if (*a == *b) {
        *added = false;
        return static_cast<int32_t>(memo->index[at] - 1);
      }
    }
  }
  *added = true;
  return rule_memo_add(memo, group, name, hash);
}

// Forgets every entry (the names of a package the store may drop), at the
// cost of the entries held, keeping the room.
void rule_memo_clear(rule_memo *memo);

void rule_memo_release(rule_memo *memo);
