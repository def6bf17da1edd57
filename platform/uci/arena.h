// A package's memory: blocks that only grow, released all at once.
#pragma once

#include <stddef.h>

struct arena_block;

struct store_arena {
  arena_block *blocks;  // newest first
  size_t next_size;     // payload size of the next block
};

// An empty arena whose first block holds about `first_block` bytes.
store_arena arena_start(size_t first_block);

// `size` bytes aligned for the store's records (pointers and ints), or null
// when out of memory.
void *arena_record(store_arena *arena, size_t size);

// `size` bytes for text, or null when out of memory.
char *arena_text(store_arena *arena, size_t size);

// Frees every block. The arena record itself may live in one of them.
void arena_release(store_arena arena);
