// What the store's sources share: the export marker and the context record.
#pragma once

#include <stddef.h>

#define UCI_EXPORT extern "C" __attribute__((visibility("default")))

struct loaded_package;
struct store_pool;

// Packages looked up so far, found or not, by the hash of their names:
// open addressing, at most half full, so that a context of many packages
// finds each in constant time.
struct loaded_table {
  loaded_package **slots;  // null marks a free slot
  size_t mask;             // slot count - 1
  size_t count;
};

// A check of one expression reads a package or two: their slots come
// with the context.
constexpr size_t context_slots = 8;

struct uci_context {
  loaded_table loaded;  // slots: first `first_slots`, then a block of their own
  loaded_package *first_slots[context_slots];
  size_t confdir_length;  // 0 when the directory cannot be used
  const char *confdir;    // null until the first package lookup
  int links;              // UCI_LINKS_FOLLOW (0) or UCI_LINKS_BENEATH
  store_pool *pool;       // what forgotten packages left (uci_keep_memory), or null
};

// Fixes the context's directory from UCI_CONFDIR on first use; false when
// no memory is left for it.
bool store_settle_confdir(uci_context *ctx);

// Frees every package that lookups read through ctx (into its pool, when
// it keeps memory).
void store_forget_packages(uci_context *ctx);
