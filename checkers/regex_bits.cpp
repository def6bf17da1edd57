// The common case, faster: a pattern of at most 64 states whose only
// assertions are the "^" and "$" the checker puts around it runs as a set of
// states in one 64-bit word, with each consuming state's closure over jumps
// and splits computed once, so a byte costs a few bit operations.
#include "regex_match.h"

namespace {

constexpr bool consumes(const regex_inst &inst) { return inst.op == RX_BYTE || inst.op == RX_SET; }

// The states that wait for a byte or end the match (here the final "$"),
// reached from `state` through jumps and splits alone.
uint64_t closure(const regex_inst *code, int32_t state) {
  uint64_t seen = 0;
  uint64_t found = 0;
  int32_t stack[64];
  int32_t depth = 0;
  stack[depth++] = state;
  seen |= uint64_t{1} << state;
  while (depth > 0) {
    const int32_t s = stack[--depth];
    const regex_inst &inst = code[s];
    int32_t targets[2] = {-1, -1};
    if (inst.op == RX_JUMP) {
      targets[0] = inst.x;
    } else if (inst.op == RX_SPLIT) {
      targets[0] = inst.x;
      targets[1] = inst.y;
    } else {
      found |= uint64_t{1} << s;
    }
    for (const int32_t t : targets) {
      if (t >= 0 && (seen & (uint64_t{1} << t)) == 0) {
        seen |= uint64_t{1} << t;
        stack[depth++] = t;
      }
    }
  }
  return found;
}

}  // namespace

bool regex_fits_one_word(const regex_program &program, const regex_room &room) {
  const int32_t size = program.size;
  if (size > 64 || size < 4 || !program.anchored) return false;
  const regex_inst *code = room.code;
  if (code[size - 1].op != RX_MATCH || code[size - 2].op != RX_ASSERT || code[size - 2].byte != RX_LINE_END) {
    return false;
  }
  for (int32_t s = 2; s < size - 2; ++s) {
    if (code[s].op == RX_ASSERT || code[s].op == RX_MATCH) return false;
  }
  return true;
}

bool regex_search_one_word(const regex_program &program, const regex_room &room, std::string_view value) {
  const regex_inst *code = room.code;
  const int32_t size = program.size;
  uint64_t follow[64];   // each consuming state's closure, once first needed
  uint64_t known = 0;    // the states whose closure is in `follow`
  uint64_t waiting = 0;  // the states that consume a byte
  for (int32_t s = 2; s < size - 2; ++s) {
    if (consumes(code[s])) waiting |= uint64_t{1} << s;
  }
  const uint64_t end = uint64_t{1} << (size - 2);  // the final "$"
  uint64_t current = closure(code, code[1].x);     // past the leading "^"
  for (const char byte : value) {
    const unsigned char c = static_cast<unsigned char>(byte);
    uint64_t next = 0;
    for (uint64_t ready = current & waiting; ready != 0; ready &= ready - 1) {
      const int32_t s = __builtin_ctzll(ready);
      const regex_inst &inst = code[s];
      if (!(inst.op == RX_BYTE ? inst.byte == c : regex_set_has(room.sets[inst.x], c))) continue;
      if ((known & (uint64_t{1} << s)) == 0) {
        follow[s] = code[inst.y].op == RX_SPLIT ? closure(code, inst.y) : uint64_t{1} << inst.y;
        known |= uint64_t{1} << s;
      }
      next |= follow[s];
    }
    if (next == 0) return false;
    current = next;
  }
  return (current & end) != 0;
}
