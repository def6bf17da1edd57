// Keys and texts of the inference, copied once into blocks that are freed
// together.
#include <stdlib.h>
#include <string.h>

#include "infer/model.h"

// A block's bytes follow its head.
struct text_block {
  text_block *next;
  size_t used, room;
};

namespace {

constexpr size_t block_bytes = 64u << 10;

}  // namespace

const char *text_keep(text_store *store, std::string_view text) {
  text_block *block = store->blocks;
  const size_t need = text.size() + 1;
  if (block == nullptr || block->room - block->used < need) {
    const size_t room = need > block_bytes ? need : block_bytes;
    text_block *fresh = static_cast<text_block *>(malloc(sizeof(text_block) + room));
    if (fresh == nullptr) return nullptr;
    fresh->used = 0;
    fresh->room = room;
    // A block of one big text goes behind the current one, which keeps its room.
    if (block != nullptr && room == need) {
      fresh->next = block->next;
      block->next = fresh;
    } else {
      fresh->next = block;
      store->blocks = fresh;
    }
    block = fresh;
  }
  char *copy = reinterpret_cast<char *>(block + 1) + block->used;
  if (!text.empty()) memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  block->used += need;
  return copy;
}

void text_store_release(text_store *store) {
  for (text_block *block = store->blocks; block != nullptr;) {
    text_block *next = block->next;
    free(block);
    block = next;
  }
  store->blocks = nullptr;
}

bool grow_array(void **items, size_t item_size, int64_t count, int64_t *room) {
  if (count < *room) return true;
  const int64_t bigger = *room == 0 ? 16 : *room * 2;
  void *grown = realloc(*items, static_cast<size_t>(bigger) * item_size);
  if (grown == nullptr) return false;
  *items = grown;
  *room = bigger;
  return true;
}

int32_t tightest_row(uint64_t alive) { return alive == 0 ? -1 : __builtin_ctzll(alive); }
