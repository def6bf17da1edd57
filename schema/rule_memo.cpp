/*
 * Stores entries in insertion order in a growing array, with an open-addressed hash index beside
 * it that holds entry numbers. Adding appends without looking for an equal entry, so duplicates
 * get separate numbers. Clearing keeps both allocations for reuse, while releasing frees them and
 * zeroes the struct, seed included.
 */
#include "schema/rule_memo.h"

#include <stdlib.h>
#include <string.h>

#include "schema/key_table.h"

namespace {

constexpr size_t first_slots = 64;
constexpr size_t first_entries = 32;

// The index at twice the entries it will hold, rebuilt from their hashes.
bool grow_index(rule_memo *memo) {
  const size_t slots = memo->index == nullptr ? first_slots : (memo->mask + 1) * 2;
  auto *index = static_cast<uint32_t *>(calloc(slots, sizeof(uint32_t)));
  if (index == nullptr) return false;
  // The old index goes only once the new one exists, so a failed allocation leaves the memo
  // intact.
  free(memo->index);
  memo->index = index;
  memo->mask = slots - 1;
  for (size_t i = 0; i < memo->count; ++i) {
    rule_memo_entry &entry = memo->entries[i];
    size_t at = entry.hash & memo->mask;
    while (index[at] != 0) at = (at + 1) & memo->mask;
    // Stored one higher than the entry number, because zero marks an empty slot.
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

int32_t rule_memo_add(rule_memo *memo, int32_t group, const char *name, uint32_t hash) {
  // At most half the slots full, so that probes stay short.
  if (memo->count == memo->room && !grow_entries(memo)) return -1;
  // With 64 slots, the 33rd entry gives 66 > 64 and doubles the index to 128.
  if (memo->index == nullptr || (memo->count + 1) * 2 > memo->mask + 1) {
    if (memo->count >= INT32_MAX / 2 || !grow_index(memo)) return -1;
  }
  size_t at = hash & memo->mask;
  while (memo->index[at] != 0) at = (at + 1) & memo->mask;
  const size_t number = memo->count++;
  memo->entries[number] = rule_memo_entry{name, group, hash, static_cast<uint32_t>(at), -1, -2};
  memo->index[at] = static_cast<uint32_t>(number + 1);
  return static_cast<int32_t>(number);
}

void rule_memo_clear(rule_memo *memo) {
  // Zeroes only the occupied slots, so the cost follows the entry count, not the index size.
  for (size_t i = 0; i < memo->count; ++i) memo->index[memo->entries[i].slot] = 0;
  memo->count = 0;
}

void rule_memo_release(rule_memo *memo) {
  free(memo->entries);
  free(memo->index);
  *memo = rule_memo{};
}
