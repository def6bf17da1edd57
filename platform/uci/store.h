// What the store's sources share: the export marker and the context record.
#pragma once

#include <stddef.h>

#define UCI_EXPORT extern "C" __attribute__((visibility("default")))

struct loaded_package;

struct uci_context {
  loaded_package *loaded;  // packages looked up so far, found or not
  size_t confdir_length;   // 0 when the directory cannot be used
  const char *confdir;     // null until the first package lookup
  int links;               // UCI_LINKS_FOLLOW or UCI_LINKS_BENEATH
};

// Fixes the context's directory from UCI_CONFDIR on first use; false when
// no memory is left for it.
bool store_settle_confdir(uci_context *ctx);

// Frees every package that lookups read through ctx.
void store_forget_packages(uci_context *ctx);
