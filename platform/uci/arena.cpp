// Blocks double in size up to a ceiling, so a package costs a handful of
// mallocs whatever its size, and freeing it is one walk.
#include "platform/uci/arena.h"

#include <stdint.h>

#include "platform/uci/pool.h"

struct alignas(alignof(max_align_t)) arena_block {
  arena_block *next;
};

namespace {

constexpr size_t smallest_block = 1024;
constexpr size_t largest_block = 1 << 20;

char *payload(arena_block *block) { return reinterpret_cast<char *>(block + 1); }

}  // namespace

store_arena arena_start(size_t first_block, store_pool *pool) {
  if (first_block < smallest_block) first_block = smallest_block;
  if (first_block > largest_block) first_block = largest_block;
  return store_arena{nullptr, nullptr, nullptr, first_block, pool};
}

void *arena_grow(store_arena *arena, size_t size) {
  // A request larger than a block gets one of its own, linked behind the
  // newest block so that the room left there is still used.
  const bool own = size > arena->next_size;
  const size_t want = own ? size : arena->next_size;
  if (want > SIZE_MAX - sizeof(arena_block)) return nullptr;
  size_t room = 0;
  arena_block *fresh = static_cast<arena_block *>(pool_take(arena->pool, sizeof(arena_block) + want, &room));
  if (fresh == nullptr) return nullptr;
  if (own && arena->blocks != nullptr) {
    fresh->next = arena->blocks->next;
    arena->blocks->next = fresh;
    return payload(fresh);
  }
  fresh->next = arena->blocks;
  arena->blocks = fresh;
  arena->free = payload(fresh) + size;
  // A pool's block may hold more than asked: all of it is used.
  arena->limit = payload(fresh) + (room - sizeof(arena_block));
  arena->next_size = want < largest_block / 2 ? want * 2 : largest_block;
  return payload(fresh);
}

void arena_release(store_arena arena) {
  for (arena_block *block = arena.blocks; block != nullptr;) {
    arena_block *next = block->next;
    pool_give(arena.pool, block);
    block = next;
  }
}
