// A context is one small allocation. It opens nothing and does not even look
// at the environment: every check opens a context, most never read a
// package, and scanning the environment would cost more than the check. The
// directory is settled by the first package lookup and kept from then on.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "platform/uci/pool.h"
#include "platform/uci/store.h"
#include "platform/uci/uci.h"

namespace {

constexpr char default_confdir[] = "/etc/config";

}  // namespace

UCI_EXPORT uci_context *uci_alloc_context(void) {
  uci_context *ctx = static_cast<uci_context *>(malloc(sizeof(uci_context)));
  if (ctx == nullptr) return nullptr;
  *ctx = uci_context{};
  ctx->loaded = loaded_table{ctx->first_slots, context_slots - 1, 0};
  return ctx;
}

namespace {

bool keep_confdir(uci_context *ctx, const char *dir) {
  // A directory too long to be part of a path is kept as none at all: every
  // package is then not found.
  size_t length = strnlen(dir, PATH_MAX);
  if (length == PATH_MAX) length = 0;
  char *copy = static_cast<char *>(pool_take(ctx->pool, length + 1));
  if (copy == nullptr) return false;
  memcpy(copy, dir, length);
  copy[length] = '\0';
  ctx->confdir = copy;
  ctx->confdir_length = length;
  return true;
}

}  // namespace

bool store_settle_confdir(uci_context *ctx) {
  if (ctx->confdir != nullptr) return true;
  const char *dir = getenv("UCI_CONFDIR");
  if (dir == nullptr || *dir == '\0') dir = default_confdir;
  return keep_confdir(ctx, dir);
}

UCI_EXPORT int uci_set_confdir(uci_context *ctx, const char *dir) {
  if (ctx == nullptr || dir == nullptr || *dir == '\0' || ctx->loaded.count != 0) return UCI_ERR_INVAL;
  const char *before = ctx->confdir;
  ctx->confdir = nullptr;
  if (!keep_confdir(ctx, dir)) {
    ctx->confdir = before;
    return UCI_ERR_MEM;
  }
  pool_give(ctx->pool, const_cast<char *>(before));
  return UCI_OK;
}

UCI_EXPORT int uci_set_links(uci_context *ctx, int links) {
  if (ctx == nullptr || ctx->loaded.count != 0 || (links != UCI_LINKS_FOLLOW && links != UCI_LINKS_BENEATH))
    return UCI_ERR_INVAL;
  ctx->links = links;
  return UCI_OK;
}

// The pool comes before anything that would go into it: a block malloc
// gave cannot go back to a pool.
UCI_EXPORT int uci_keep_memory(uci_context *ctx) {
  if (ctx == nullptr) return UCI_ERR_INVAL;
  if (ctx->pool != nullptr) return UCI_OK;
  if (ctx->confdir != nullptr || ctx->loaded.count != 0) return UCI_ERR_INVAL;
  ctx->pool = static_cast<store_pool *>(calloc(1, sizeof(store_pool)));
  return ctx->pool == nullptr ? UCI_ERR_MEM : UCI_OK;
}

UCI_EXPORT void uci_forget_packages(uci_context *ctx) {
  if (ctx != nullptr) store_forget_packages(ctx);
}

UCI_EXPORT void uci_free_context(uci_context *ctx) {
  if (ctx == nullptr) return;
  store_forget_packages(ctx);
  pool_give(ctx->pool, const_cast<char *>(ctx->confdir));
  if (ctx->pool != nullptr) pool_release(ctx->pool);
  free(ctx->pool);
  free(ctx);
}
