// What the store's sources share: the export marker and the context record.
#pragma once

#include <stddef.h>

#define UCI_EXPORT extern "C" __attribute__((visibility("default")))

struct loaded_package;

struct uci_context {
  loaded_package *loaded;  // packages looked up so far, found or not
  size_t confdir_length;   // 0 when the directory cannot be used
  const char *confdir;     // stored just past this record
};

// Frees every package that lookups read through ctx.
void store_forget_packages(uci_context *ctx);
