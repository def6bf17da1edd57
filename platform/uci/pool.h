// Memory a context keeps from the packages it forgets for those it reads
// next (uci_keep_memory), so that checking one tree after another touches
// no fresh pages once the first has been read.
#pragma once

#include <stddef.h>
#include <stdlib.h>

struct pool_block;

// Kept blocks by size class: a class is a power of two, the block's header
// included. A request takes a kept block of its own class, else of the
// smallest larger class kept, and only then a fresh one: a pool grows only
// while the blocks it keeps are all in use.
struct store_pool {
  pool_block *kept[64];
};

// The kept-block halves of the calls below.
void *pool_take_kept(store_pool *pool, size_t size, size_t *room);
void *pool_take_kept_zeroed(store_pool *pool, size_t count, size_t size);
void pool_give_kept(store_pool *pool, void *block);

// Inline, so that a context that keeps nothing (every context of dt_parse)
// pays no call for a pool it does not have.

// `size` bytes, or null when out of memory: malloc's with a null pool.
// *room, when given, learns how many bytes the block really holds (at
// least `size`), which a caller may use whole.
inline void *pool_take(store_pool *pool, size_t size, size_t *room = nullptr) {
  if (pool != nullptr) return pool_take_kept(pool, size, room);
  if (room != nullptr) *room = size;
  return malloc(size);
}

// pool_take with every byte zero: calloc's with a null pool.
inline void *pool_take_zeroed(store_pool *pool, size_t count, size_t size) {
  return pool != nullptr ? pool_take_kept_zeroed(pool, count, size) : calloc(count, size);
}

// Takes back a block pool_take gave from the same pool (free's with a null
// pool); null is allowed.
inline void pool_give(store_pool *pool, void *block) {
  if (pool != nullptr && block != nullptr)
    pool_give_kept(pool, block);
  else
    free(block);
}

// Frees every kept block.
void pool_release(store_pool *pool);
