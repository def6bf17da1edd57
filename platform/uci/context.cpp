// A context is one small allocation: the record and a copy of the store's
// directory. It opens nothing; packages are read by lookups.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "store.h"
#include "uci.h"

namespace {

constexpr char default_confdir[] = "/etc/config";

}  // namespace

UCI_EXPORT uci_context *uci_alloc_context(void) {
  const char *dir = getenv("UCI_CONFDIR");
  if (dir == nullptr || *dir == '\0') dir = default_confdir;
  // A directory too long to be part of a path is kept as none at all: every
  // package is then not found.
  size_t length = strnlen(dir, PATH_MAX);
  if (length == PATH_MAX) length = 0;
  uci_context *ctx = static_cast<uci_context *>(malloc(sizeof(uci_context) + length + 1));
  if (ctx == nullptr) return nullptr;
  char *copy = reinterpret_cast<char *>(ctx + 1);
  memcpy(copy, dir, length);
  copy[length] = '\0';
  *ctx = uci_context{nullptr, length, copy};
  return ctx;
}

UCI_EXPORT void uci_free_context(uci_context *ctx) {
  if (ctx == nullptr) return;
  store_forget_packages(ctx);
  free(ctx);
}
