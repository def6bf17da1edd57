// A pool's block carries its class in a header before the bytes it gives;
// without a pool the calls are the C library's, so that a context that
// keeps nothing allocates exactly as before.
#include "platform/uci/pool.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

struct alignas(alignof(max_align_t)) pool_block {
  pool_block *next;  // among the kept blocks of its class
  size_t size_class;
};

namespace {

constexpr size_t smallest_class = 6;  // 64 bytes, the header included

pool_block *header_of(void *block) { return static_cast<pool_block *>(block) - 1; }

// The class whose blocks hold `size` bytes past their header, or 0 when
// none can.
size_t class_of(size_t size) {
  if (size > SIZE_MAX / 2 - sizeof(pool_block)) return 0;
  const size_t whole = size + sizeof(pool_block);
  size_t at = smallest_class;
  while ((size_t{1} << at) < whole) ++at;
  return at;
}

}  // namespace

void *pool_take_kept(store_pool *pool, size_t size, size_t *room) {
  size_t at = class_of(size);
  if (at == 0 || at >= sizeof pool->kept / sizeof pool->kept[0]) return nullptr;
  // A block of its own class, else the smallest larger one kept: a check
  // of a smaller tree takes nothing fresh.
  size_t from = at;
  while (from < sizeof pool->kept / sizeof pool->kept[0] && pool->kept[from] == nullptr) ++from;
  pool_block *block = from < sizeof pool->kept / sizeof pool->kept[0] ? pool->kept[from] : nullptr;
  if (block != nullptr) {
    pool->kept[from] = block->next;
    at = from;
  } else {
    block = static_cast<pool_block *>(malloc(size_t{1} << at));
    if (block == nullptr) return nullptr;
    block->size_class = at;
  }
  block->next = nullptr;
  if (room != nullptr) *room = (size_t{1} << at) - sizeof(pool_block);
  return block + 1;
}

void *pool_take_kept_zeroed(store_pool *pool, size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void *block = pool_take(pool, count * size);
  if (block != nullptr) memset(block, 0, count * size);
  return block;
}

void pool_give_kept(store_pool *pool, void *block) {
  pool_block *header = header_of(block);
  header->next = pool->kept[header->size_class];
  pool->kept[header->size_class] = header;
}

void pool_release(store_pool *pool) {
  for (pool_block *&first : pool->kept) {
    for (pool_block *block = first; block != nullptr;) {
      pool_block *next = block->next;
      free(block);
      block = next;
    }
    first = nullptr;
  }
}
