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

// The number of the entry of (group, name), in memo->entries; *added tells
// that it is new, its rules and near for the caller to fill. -1 when out of
// memory. `*length` is set to the name's length.
int32_t rule_memo_place(rule_memo *memo, int32_t group, const char *name, size_t *length, bool *added);

// Forgets every entry (the names of a package the store may drop), at the
// cost of the entries held, keeping the room.
void rule_memo_clear(rule_memo *memo);

void rule_memo_release(rule_memo *memo);
