// A workspace's rows only grow, and each check zeroes the part it uses:
// in steady state a check allocates nothing of its own.
#include "schema/workspace.h"

#include <stdlib.h>
#include <string.h>

#include "platform/uci/uci.h"

// Lends a check its store context and rows, and takes them back for the next one. A caller claims
// the workspace, fetches the store and sizes the rows, runs its check, frees the near names and
// leaves. The claim flag is the only synchronization here, so the other calls rely on the caller
// holding it.
#define DTS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Room for `count` items of `size` bytes at *row, zeroed when asked.
bool grow_row(void **row, size_t *room, size_t count, size_t size, bool zeroed) {
  // Growing discards the old contents; a failed allocation leaves the old row and its room as they
  // were.
  if (*room < count) {
    void *grown = calloc(count, size);
    if (grown == nullptr) return false;
    free(*row);
    *row = grown;
    *room = count;
    return true;
  }
  if (zeroed) memset(*row, 0, count * size);
  return true;
}

}  // namespace

// The exchange returns the previous value, so 0 means this caller won; a loser gets false at once
// instead of waiting. Acquire pairs with the release in workspace_leave, making the last holder's
// writes visible.
bool workspace_claim(dts_workspace *space) { return __atomic_exchange_n(&space->busy, 1, __ATOMIC_ACQUIRE) == 0; }

void workspace_leave(dts_workspace *space) { __atomic_store_n(&space->busy, 0, __ATOMIC_RELEASE); }

uci_context *workspace_store(dts_workspace *space, const char *confdir, bool follow_links) {
  uci_context *store = space->store;
  uci_forget_packages(store);
  if (uci_set_confdir(store, confdir) != UCI_OK ||
      uci_set_links(store, follow_links ? UCI_LINKS_FOLLOW : UCI_LINKS_BENEATH) != UCI_OK)
    return nullptr;
  return store;
}

bool workspace_rows(dts_workspace *space, size_t asked, size_t taken) {
  return grow_row(reinterpret_cast<void **>(&space->asked), &space->asked_room, asked, sizeof(int32_t), false) &&
         grow_row(reinterpret_cast<void **>(&space->taken), &space->taken_room, taken, sizeof(bool), true);
}

bool workspace_usage(dts_workspace *space, const schema &s) {
  rule_usage &u = space->usage;
  const size_t rules = static_cast<size_t>(s.rule_count) + 1;
  // Three rows share one stored room, so the near rows grow against copies. With room 5 and 10
  // needed, updating it at the first row would make the other two look large enough and be zeroed
  // past their end.
  size_t near_room = space->usage_rules_room;
  size_t options_room = space->usage_rules_room;
  return grow_row(reinterpret_cast<void **>(&u.near_sections), &near_room, rules, sizeof(char *), true) &&
         grow_row(reinterpret_cast<void **>(&u.near_options), &options_room, rules, sizeof(char *), true) &&
         grow_row(reinterpret_cast<void **>(&u.rules), &space->usage_rules_room, rules, 1, true) &&
         grow_row(reinterpret_cast<void **>(&u.packages_read), &space->usage_packages_room,
                  static_cast<size_t>(s.package_count) + 1, sizeof(bool), true);
}

void workspace_usage_done(dts_workspace *space, const schema &s) {
  rule_usage &u = space->usage;
  for (int32_t i = 0; i < s.rule_count; ++i) {
    // Must run before workspace_usage zeroes these pointers or workspace_free drops their rows, as
    // neither frees the names. Null entries are harmless to free.
    free(u.near_sections[i]);
    free(u.near_options[i]);
    u.near_sections[i] = u.near_options[i] = nullptr;
  }
}

DTS_EXPORT int dts_workspace_start(dts_workspace **out) {
  if (out == nullptr) return DTS_ERR_ARGUMENT;
  *out = nullptr;
  // Zeroed memory is the empty state that the rows, their rooms and the walk's memory start from.
  auto *space = static_cast<dts_workspace *>(calloc(1, sizeof(dts_workspace)));
  if (space == nullptr) return DTS_ERR_MEMORY;
  space->store = uci_alloc_context();
  if (space->store == nullptr || uci_keep_memory(space->store) != UCI_OK) {
    uci_free_context(space->store);
    free(space);
    return DTS_ERR_MEMORY;
  }
  *out = space;
  return DTS_OK;
}

DTS_EXPORT void dts_workspace_free(dts_workspace *space) {
  if (space == nullptr) return;
  uci_free_context(space->store);
  walk_memory_release(&space->walk);
  value_reasons_release(&space->reasons);
  free(space->asked);
  free(space->taken);
  free(space->usage.rules);
  free(space->usage.packages_read);
  free(space->usage.near_sections);
  free(space->usage.near_options);
  free(space);
}
