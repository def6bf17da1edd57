// A package and everything in it come from one arena, but for the file's
// bytes, which its names and values point into.
#include "platform/uci/package.h"

#include <stdlib.h>
#include <string.h>

#include "platform/uci/store.h"

store_package *store_package_create(const char *name, size_t text_length, store_pool *pool) {
  // Records take a few times the bytes of the lines they come from: about
  // 2.4 times for short option lines on a 64-bit target, so a first block
  // of three times the text holds the usual package whole (a block's
  // unwritten end is never touched).
  store_arena arena = arena_start(text_length * 3 + 256, pool);
  store_package *package = static_cast<store_package *>(arena_record(&arena, sizeof(store_package)));
  const size_t name_size = strlen(name) + 1;
  char *copy = package == nullptr ? nullptr : arena_text(&arena, name_size);
  if (copy == nullptr) {
    arena_release(arena);
    return nullptr;
  }
  memcpy(copy, name, name_size);
  memset(package, 0, sizeof *package);
  package->package.e.type = UCI_TYPE_PACKAGE;
  package->package.e.name = copy;
  package->arena = arena;
  package->index.pool = pool;
  return package;
}
