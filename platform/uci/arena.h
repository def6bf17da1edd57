// A package's memory: blocks that only grow, released all at once.
#pragma once

#include <stddef.h>

struct arena_block;
struct store_pool;

struct store_arena {
  arena_block *blocks;  // newest first
  char *free;           // the room left in the newest block
  char *limit;
  size_t next_size;     // payload size of the next block
  store_pool *pool;     // where blocks come from and go back to, or null: malloc's
};

// An empty arena whose first block holds about `first_block` bytes, its
// blocks from `pool` (null: malloc's).
store_arena arena_start(size_t first_block, store_pool *pool);

// A fresh block for a request that does not fit; the slow path of
// arena_record.
void *arena_grow(store_arena *arena, size_t size);

// `size` bytes aligned for the store's records (pointers and ints), or null
// when out of memory. Every request keeps that alignment, so a record costs
// a compare and an add.
inline void *arena_record(store_arena *arena, size_t size) {
  size = (size + alignof(void *) - 1) & ~(alignof(void *) - 1);
  if (static_cast<size_t>(arena->limit - arena->free) < size) return arena_grow(arena, size);
  void *record = arena->free;
  arena->free += size;
  return record;
}

// `size` bytes for text, or null when out of memory.
inline char *arena_text(store_arena *arena, size_t size) {
  return static_cast<char *>(arena_record(arena, size));
}

// Frees every block (back to its pool). The arena record itself may live in
// one of them.
void arena_release(store_arena arena);
