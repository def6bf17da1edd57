// The common case, faster: a pattern of at most 64 states whose only
// assertions are the "^" and "$" at its ends runs as a set of
// states in one 64-bit word, with each consuming state's closure over jumps
// and splits computed once, so a byte costs a few bit operations.
#include "checkers/regex_bit_parallel.h"

namespace {

// The states that wait for a byte or end the match (here the final "$"),
// reached from `state` through jumps and splits alone.
uint64_t closure(const regex_inst *code, int32_t state) {
  uint64_t seen = uint64_t{1} << state;
  uint64_t todo = seen;
  uint64_t found = 0;
  const auto reach = [&](int32_t target) {
    const uint64_t bit = uint64_t{1} << target;
    todo |= bit & ~seen;
    seen |= bit;
  };
  while (todo != 0) {
    const int32_t s = __builtin_ctzll(todo);
    todo &= todo - 1;
    const regex_inst &inst = code[s];
    if (inst.op == RX_SPLIT) {
      reach(inst.x);
      reach(inst.y);
    } else if (inst.op == RX_JUMP) {
      reach(inst.x);
    } else {
      found |= uint64_t{1} << s;
    }
  }
  return found;
}

}  // namespace

// The checker's patterns begin with "^" and end with "$", and a pattern
// written as '^...$' or '\`...\'' repeats them: those are the assertions
// that one word can tell, the leading ones at the start, the trailing ones
// at the end.
void regex_mark_one_word(const regex_inst *code, int32_t assertions, regex_program *program) {
  const int32_t size = program->size;
  int32_t leading = 0;
  while (1 + leading < size && code[1 + leading].op == RX_ASSERT && code[1 + leading].byte == RX_AT_BEGIN) {
    ++leading;
  }
  int32_t trailing = 0;
  while (size - 2 - trailing > leading && code[size - 2 - trailing].op == RX_ASSERT &&
         code[size - 2 - trailing].byte == RX_AT_END) {
    ++trailing;
  }
  program->one_word =
      program->anchored && size <= 64 && leading > 0 && trailing > 0 && assertions == leading + trailing;
  program->body = 1 + leading;
  program->ends = program->one_word ? ((uint64_t{1} << trailing) - 1) << (size - 1 - trailing) : 0;
}

bool regex_search_one_word(const regex_program &program, const regex_room &room, std::string_view value) {
  const regex_inst *code = room.code;
  uint64_t follow[64];   // closures past a split, once first needed
  uint64_t known = 0;    // the states whose closure is in `follow`
  const uint64_t waiting = program.consuming;
  uint64_t current = closure(code, program.body);
  for (const char byte : value) {
    const unsigned char c = static_cast<unsigned char>(byte);
    uint64_t next = 0;
    for (uint64_t ready = current & waiting; ready != 0; ready &= ready - 1) {
      const int32_t s = __builtin_ctzll(ready);
      const regex_inst &inst = code[s];
      if (!(inst.op == RX_BYTE ? inst.byte == c : regex_set_has(room.sets[inst.x], c))) continue;
      if (code[inst.y].op != RX_SPLIT) {
        next |= uint64_t{1} << inst.y;
        continue;
      }
      if ((known & (uint64_t{1} << s)) == 0) {
        follow[s] = closure(code, inst.y);
        known |= uint64_t{1} << s;
      }
      next |= follow[s];
    }
    if (next == 0) return false;
    current = next;
  }
  return (current & program.ends) != 0;
}
