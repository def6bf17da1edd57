// A Thompson simulation: the set of states the automaton can be in after each
// byte, each state at most once, so a step costs at most one visit per state
// whatever the pattern, and no state is kept between calls.
#include "checkers/regex_match.h"

#include <stdlib.h>
#include <string.h>

namespace {

constexpr bool is_word(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The bytes on either side of a position; -1 past an end.
struct position {
  int before;
  int after;
};

// "^" and "$" hold only at the ends of the value, as "\`" and "\'" do: a
// newline inside it is an ordinary byte (glibc also lets them match around
// one inside a match).
bool holds(uint8_t assertion, position at) {
  const bool word_before = is_word(at.before);
  const bool word_after = is_word(at.after);
  switch (assertion) {
    case RX_AT_BEGIN:
      return at.before < 0;
    case RX_AT_END:
      return at.after < 0;
    case RX_WORD_BOUNDARY:
      return word_before != word_after;
    case RX_NOT_WORD_BOUNDARY:
      return word_before == word_after;
    case RX_WORD_BEGIN:
      return !word_before && word_after;
    case RX_WORD_END:
      return word_before && !word_after;
    default:
      return false;
  }
}

struct simulation {
  const regex_inst *code;
  uint32_t *reached;  // per state: the generation that last reached it
  int32_t *stack;
  uint32_t generation;
};

// Adds every state that waits for a byte and is reached from `state` without
// consuming one to `list`, each once a generation (the list of a position is
// filled in one generation, by the bytes before it and by a match begun
// there); true when that reaches the match.
bool add(simulation *sim, int32_t *list, int32_t *count, int32_t state, position at) {
  uint32_t *const reached = sim->reached;
  int32_t *const stack = sim->stack;
  const uint32_t generation = sim->generation;
  int32_t depth = 0;
  const auto push = [&](int32_t target) {
    if (reached[target] == generation) return;
    reached[target] = generation;
    stack[depth++] = target;
  };
  push(state);
  while (depth > 0) {
    const int32_t s = stack[--depth];
    const regex_inst &inst = sim->code[s];
    switch (inst.op) {
      case RX_JUMP:
        push(inst.x);
        break;
      case RX_SPLIT:
        push(inst.y);
        push(inst.x);
        break;
      case RX_ASSERT:
        if (holds(inst.byte, at)) push(inst.x);
        break;
      case RX_MATCH:
        return true;
      default:  // waits for a byte
        list[(*count)++] = s;
        break;
    }
  }
  return false;
}

void forget(simulation *sim, int32_t size) {
  memset(sim->reached, 0, static_cast<size_t>(size) * sizeof *sim->reached);
  sim->generation = 1;
}

void next_generation(simulation *sim, int32_t size) {
  if (++sim->generation == 0) forget(sim, size);  // wrapped
}

}  // namespace

namespace {

// The next `count` records of the room. The room is aligned for int32_t and
// every record's size is a multiple of that alignment, so each array starts
// aligned too (strict-alignment targets such as MIPS fault otherwise).
template <typename T>
T *carve(unsigned char **at, size_t count) {
  static_assert(alignof(T) <= alignof(int32_t) && sizeof(T) % alignof(int32_t) == 0);
  T *records = static_cast<T *>(static_cast<void *>(*at));
  *at += count * sizeof(T);
  return records;
}

}  // namespace

regex_room regex_room_in(void *bytes, int32_t capacity) {
  unsigned char *at = static_cast<unsigned char *>(bytes);
  const size_t states = static_cast<size_t>(capacity);
  regex_room room{};
  room.capacity = capacity;
  room.code = carve<regex_inst>(&at, states);
  room.sets = carve<regex_byteset>(&at, states);
  room.groups = carve<regex_group>(&at, states / 2 + 1);
  room.reached = carve<uint32_t>(&at, states);
  room.current = carve<int32_t>(&at, states);
  room.next = carve<int32_t>(&at, states);
  room.stack = carve<int32_t>(&at, 0);
  return room;
}

bool regex_search(const regex_program &program, const regex_room &room, std::string_view value) {
  if (program.one_word) return regex_search_one_word(program, room, value);
  simulation sim{room.code, room.reached, room.stack, 1};
  forget(&sim, program.size);
  int32_t *current = room.current;
  int32_t *next = room.next;
  int32_t count = 0;
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(value.data());
  const size_t length = value.size();
  for (size_t i = 0;; ++i) {
    const position here{i > 0 ? bytes[i - 1] : -1, i < length ? bytes[i] : -1};
    // A match may begin at any position, as regexec searches, unless the
    // pattern can only begin at the start.
    if (i == 0 || !program.anchored) {
      if (add(&sim, current, &count, program.start, here)) return true;
    } else if (count == 0) {
      return false;
    }
    if (i == length) return false;
    const unsigned char c = bytes[i];
    const position after{c, i + 1 < length ? bytes[i + 1] : -1};
    next_generation(&sim, program.size);
    int32_t next_count = 0;
    for (int32_t k = 0; k < count; ++k) {
      const regex_inst &inst = room.code[current[k]];
      const bool takes = inst.op == RX_BYTE ? inst.byte == c : regex_set_has(room.sets[inst.x], c);
      if (takes && add(&sim, next, &next_count, inst.y, after)) return true;
    }
    int32_t *swap = current;
    current = next;
    next = swap;
    count = next_count;
  }
}
