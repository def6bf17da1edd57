// Lookups by plain names. A context reads each package at most once: found
// or not, the outcome is kept until the context is freed.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/uci/index.h"
#include "platform/uci/load.h"
#include "platform/uci/names.h"
#include "platform/uci/package.h"
#include "platform/uci/pool.h"
#include "platform/uci/reader.h"
#include "platform/uci/store.h"

// One outcome of a read, success or failure, held in a single allocation with its name behind it,
// so that giving back the record gives back the name too. The table holds pointers to these
// records, so growing it moves none of them.
struct loaded_package {
  size_t hash;           // of the name
  uci_package *package;  // null when it could not be had
  int status;            // why not
  uci_failure failure;   // and where
  const char *name;      // stored just past this record
};

namespace {

const uci_failure out_of_memory{0, "out of memory", UCI_FAILURE_NO_MEMORY, 0};

// Package names have no parent record, so the null parent leaves the name alone to decide the
// hash.
size_t name_hash(const char *name) { return index_hash(nullptr, name); }

// The slot of `name`: its package, or the free slot where it would go.
loaded_package **slot_of(const loaded_table &table, const char *name, size_t hash) {
  // The probe has no other end than a match or a free slot, so the table must never be full;
  // make_room sees to that before each insertion.
  for (size_t at = hash & table.mask;; at = (at + 1) & table.mask) {
    loaded_package **slot = &table.slots[at];
    if (*slot == nullptr || ((*slot)->hash == hash && strcmp((*slot)->name, name) == 0)) return slot;
  }
}

// Room for one more package. False when out of memory.
bool make_room(uci_context *ctx) {
  loaded_table *table = &ctx->loaded;
  // At most half the slots are used. With 8 slots a fourth package fits, as (3 + 1) * 2 is 8; a
  // fifth gives 10 and doubles the table to 16.
  if ((table->count + 1) * 2 <= table->mask + 1) return true;
  const size_t capacity = (table->mask + 1) * 2;
  if (capacity > SIZE_MAX / 2 / sizeof(loaded_package *)) return false;
  loaded_package **slots =
      static_cast<loaded_package **>(pool_take_zeroed(ctx->pool, capacity, sizeof(loaded_package *)));
  if (slots == nullptr) return false;
  const loaded_table grown{slots, capacity - 1, table->count};
  // The names are all different, so slot_of finds a free slot for each, using the kept hash.
  for (size_t at = 0; at <= table->mask; ++at)
    if (loaded_package *loaded = table->slots[at]) *slot_of(grown, loaded->name, loaded->hash) = loaded;
  // The first slots are part of the context itself and must not go to the pool.
  if (table->slots != ctx->first_slots) pool_give(ctx->pool, table->slots);
  *table = grown;
  return true;
}

int find_package(uci_context *ctx, const char *name, uci_package **out, uci_failure *failure) {
  *out = nullptr;
  const size_t hash = name_hash(name);
  // A remembered failure is answered here as well, with the same status and reason. The slot
  // itself is not kept for the insertion below, since make_room may replace the table.
  if (const loaded_package *loaded = *slot_of(ctx->loaded, name, hash)) {
    *out = loaded->package;
    *failure = loaded->failure;
    return loaded->status;
  }
  // A name that is no file name is never read, so nothing to remember.
  if (!store_is_type(name)) {
    *failure = uci_failure{0, "bad package name", UCI_FAILURE_BAD_REQUEST, 0};
    return UCI_ERR_NOTFOUND;
  }
  *failure = out_of_memory;
  // Room is made before the file is read, so that a full table cannot cost a finished read.
  if (!store_settle_confdir(ctx) || !make_room(ctx)) return UCI_ERR_MEM;
  uci_package *package = nullptr;
  const int status =
      store_load(ctx->confdir, ctx->confdir_length, ctx->links == UCI_LINKS_BENEATH, name, &package, failure, ctx->pool);
  // Running out of memory is not remembered: a later lookup of the name tries again, while other
  // failures stay.
  if (status == UCI_ERR_MEM) return status;
  const size_t name_size = strlen(name) + 1;
  loaded_package *loaded = static_cast<loaded_package *>(pool_take(ctx->pool, sizeof(loaded_package) + name_size));
  if (loaded == nullptr) {
    // No record owns the package yet, so it would leak here.
    uci_package_free(package);
    *failure = out_of_memory;
    return UCI_ERR_MEM;
  }
  char *copy = reinterpret_cast<char *>(loaded + 1);
  memcpy(copy, name, name_size);
  *loaded = loaded_package{hash, package, status, *failure, copy};
  *slot_of(ctx->loaded, name, hash) = loaded;
  ++ctx->loaded.count;
  *out = package;
  return status;
}

}  // namespace

// Packages handed out by earlier lookups are freed here, so pointers into them end with this call.
// The table is left empty but usable, back on the context's own slots.
void store_forget_packages(uci_context *ctx) {
  loaded_table &table = ctx->loaded;
  for (size_t at = 0; at <= table.mask; ++at) {
    if (loaded_package *loaded = table.slots[at]) {
      uci_package_free(loaded->package);
      pool_give(ctx->pool, loaded);
    }
  }
  if (table.slots != ctx->first_slots) pool_give(ctx->pool, table.slots);
  for (loaded_package *&slot : ctx->first_slots) slot = nullptr;
  table = loaded_table{ctx->first_slots, context_slots - 1, 0};
}

// A missing section or option is still UCI_OK: the caller tells it by UCI_LOOKUP_COMPLETE being
// unset, with `last` at the deepest element found. Only a package that could not be had returns an
// error.
UCI_EXPORT int uci_lookup_ptr(uci_context *ctx, uci_ptr *ptr, char *str, bool extended) {
  if (ctx == nullptr || ptr == nullptr || str != nullptr || extended) return UCI_ERR_INVAL;
  if (ptr->package == nullptr || (ptr->section == nullptr && ptr->option != nullptr))
    return UCI_ERR_INVAL;
  // A reused ptr must not show what an earlier lookup found.
  ptr->flags &= ~(UCI_LOOKUP_DONE | UCI_LOOKUP_COMPLETE);
  ptr->p = nullptr;
  ptr->s = nullptr;
  ptr->o = nullptr;
  ptr->last = nullptr;

  uci_package *package = nullptr;
  uci_failure failure;
  const int status = find_package(ctx, ptr->package, &package, &failure);
  if (status != UCI_OK) return status;
  ptr->flags |= UCI_LOOKUP_DONE;
  ptr->p = package;
  ptr->last = &package->e;
  if (ptr->section == nullptr) {
    ptr->flags |= UCI_LOOKUP_COMPLETE;
    return UCI_OK;
  }

  const name_index *index = &store_of(package)->index;
  uci_section *section = index_section(index, package, ptr->section);
  if (section == nullptr) return UCI_OK;
  ptr->s = section;
  ptr->last = &section->e;
  if (ptr->option != nullptr) {
    uci_option *option = index_option(index, section, ptr->option);
    if (option == nullptr) return UCI_OK;
    ptr->o = option;
    ptr->last = &option->e;
  }
  ptr->flags |= UCI_LOOKUP_COMPLETE;
  return UCI_OK;
}

UCI_EXPORT int uci_read_package(uci_context *ctx, const char *name, uci_package **out,
                                uci_failure *failure) {
  uci_failure ignored;
  if (failure == nullptr) failure = &ignored;
  if (out != nullptr) *out = nullptr;
  if (ctx == nullptr || name == nullptr || out == nullptr) {
    *failure = uci_failure{0, "bad request", UCI_FAILURE_BAD_REQUEST, 0};
    return UCI_ERR_INVAL;
  }
  // The context keeps ownership of the package: a second call for the name gives the same pointer.
  return find_package(ctx, name, out, failure);
}
