// Names are given after the whole file is read, so a named section further
// down can never take a name that was handed out already.
#include "platform/uci/anonymous.h"

#include <stdint.h>

namespace {

// Draws per section before giving up; only a file written to take up the
// names of one position could exhaust them.
constexpr uint32_t most_draws = 1024;

uint32_t mix(uint32_t hash) {
  hash ^= hash >> 16;
  hash *= 0x7feb352du;
  hash ^= hash >> 15;
  hash *= 0x846ca68bu;
  return hash ^ (hash >> 16);
}

uint32_t hash_type(const char *type) {
  uint32_t hash = 2166136261u;
  for (const unsigned char *at = reinterpret_cast<const unsigned char *>(type); *at != 0; ++at)
    hash = (hash ^ *at) * 16777619u;
  return hash;
}

void write_name(char *out, uint32_t position, uint32_t hash) {
  static constexpr char digits[] = "0123456789abcdef";
  const uint32_t value = ((position & 0xffu) << 16) | (hash & 0xffffu);
  out[0] = 'c';
  out[1] = 'f';
  out[2] = 'g';
  for (int at = 0; at < 6; ++at) out[3 + at] = digits[(value >> (20 - 4 * at)) & 0xfu];
  out[9] = '\0';
}

}  // namespace

int name_anonymous_sections(store_package *package, size_t count, int *fault_line) {
  if (count == 0) return UCI_OK;
  if (!index_reserve(&package->index, package->index.count + count)) return UCI_ERR_MEM;
  uci_package *owner = &package->package;
  uint32_t position = 0;
  for (uci_element *element = owner->sections.first; element != nullptr;
       element = element->next, ++position) {
    uci_section *section = reinterpret_cast<uci_section *>(element);
    if (!section->anonymous) continue;
    char *name = arena_text(&package->arena, 10);
    if (name == nullptr) return UCI_ERR_MEM;
    section->e.name = name;
    const uint32_t seed = mix(hash_type(section->type) ^ mix(position));
    for (uint32_t draw = 0;; ++draw) {
      if (draw == most_draws) {
        *fault_line = element->line;
        return UCI_ERR_PARSE;
      }
      const uint32_t hash = mix(seed + draw);
      write_name(name, position, hash ^ (hash >> 16));
      const int added = index_add_new(&package->index, element);
      if (added < 0) return UCI_ERR_MEM;
      if (added > 0) break;
    }
  }
  return UCI_OK;
}
