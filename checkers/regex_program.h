// The compiled form of a regular expression: a Thompson automaton laid out
// as a program of small instructions, in room the caller provides.
#pragma once

#include <cstddef>
#include <cstdint>

// The one limit: a pattern whose program needs more states than this (an
// interval counts once per copy it makes) is refused.
constexpr int32_t REGEX_MAX_STATES = 4096;

// What compiling a pattern gave.
enum regex_status {
  REGEX_OK,
  REGEX_SYNTAX,          // glibc's regcomp refuses it too
  REGEX_TOO_BIG,         // more than REGEX_MAX_STATES states
  REGEX_BACK_REFERENCE,  // "\1" to "\9": no part of extended syntax
  REGEX_NO_ROOM,         // more states than the room holds, within the limit
  REGEX_NO_MEMORY,       // no memory for the room a long pattern needs
};

// Once compiled, every state goes on to y (consuming) or x (the others);
// no target is a jump.
enum regex_op : uint8_t {
  RX_JUMP,    // to x
  RX_SPLIT,   // to x and to y
  RX_BYTE,    // consumes `byte`
  RX_SET,     // consumes a byte of set x
  RX_ASSERT,  // passes when the position has `byte`, a regex_assertion
  RX_MATCH,
};

// What a zero-width assertion asks of the position.
enum regex_assertion : uint8_t {
  RX_AT_BEGIN,  // "^" and "\`": only at the start of the value
  RX_AT_END,    // "$" and "\'": only at its end
  RX_WORD_BOUNDARY,
  RX_NOT_WORD_BOUNDARY,
  RX_WORD_BEGIN,
  RX_WORD_END,
};

struct regex_inst {
  uint8_t op;  // a regex_op
  uint8_t byte;
  int32_t x;
  int32_t y;
};

struct regex_byteset {
  uint32_t bits[8];
};

constexpr bool regex_set_has(const regex_byteset &set, unsigned char c) {
  return (set.bits[c >> 5] >> (c & 31)) & 1u;
}

inline void regex_set_add(regex_byteset *set, unsigned char c) { set->bits[c >> 5] |= 1u << (c & 31); }

// An open group while compiling: where it starts, the branch being read,
// and the chain of jumps its branches end with, patched when it closes.
struct regex_group {
  int32_t start;
  int32_t branch;
  int32_t pending;
  int32_t assertions;  // how many the pattern had when it opened
};

// Room for a program of up to `capacity` states and for running it: every
// array holds `capacity` entries (groups half as many, as each takes two).
struct regex_room {
  int32_t capacity;
  regex_inst *code;
  regex_byteset *sets;
  regex_group *groups;
  // The simulation: the generation that last reached each state; the states
  // waiting for the current byte and for the next one; its work stack.
  uint32_t *reached;
  int32_t *current;
  int32_t *next;
  int32_t *stack;
};

constexpr size_t REGEX_STATE_BYTES =
    sizeof(regex_inst) + sizeof(regex_byteset) + sizeof(regex_group) / 2 + 4 * sizeof(int32_t);

constexpr size_t regex_room_bytes(int32_t capacity) {
  return static_cast<size_t>(capacity) * REGEX_STATE_BYTES + 16;
}

// A room for `capacity` states carved from `bytes`, which holds at least
// regex_room_bytes(capacity) bytes aligned for int32_t.
regex_room regex_room_in(void *bytes, int32_t capacity);

struct regex_program {
  int32_t size;
  int32_t start;
  // A group holding an assertion is copied by "+" or an interval. glibc
  // skips some of the copies' assertions there ("(^a){2}" matches "aa");
  // this matcher keeps them, as the pattern says.
  bool copies_assertion;
  // Every path from the start passes "^" first: a match can begin only at
  // the start of the value.
  bool anchored;
  // At most 64 states, and no assertion but those of the start at the start
  // and those of the end at the end (regex_search_one_word): `consuming`
  // has a bit for each state that consumes a byte, `body` is the first
  // state past the leading ones, and `ends` has the trailing ones, each of
  // which leads to the match.
  bool one_word;
  uint64_t consuming;
  int32_t body;
  uint64_t ends;
};
