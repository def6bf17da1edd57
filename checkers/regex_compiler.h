// The compiler's own records, shared by its pass over the pattern
// (regex_compile.cpp) and the repetitions that wrap or copy a piece
// (regex_repeat.cpp). Each piece's states are laid out contiguously, and
// every branch of a piece ends at the state just after it, so a copy is the
// same states moved, with their targets moved alike.
#pragma once

#include <string_view>

#include "checkers/regex_program.h"

enum regex_repeat_kind { ONCE, OPTIONAL, PLUS, STAR };

// The piece a repetition would apply to: states [start, end). With a lead
// state at `start` (a jump, or a split once repeated), its body is
// [start + 1, body_end); a lone byte or set has none until one is needed.
struct regex_piece {
  bool present;
  bool repeatable;  // no repetition may follow an anchor
  bool led;
  int32_t start;
  int32_t body_end;
  regex_repeat_kind repeat;
  bool holds_assertion;  // a group with an anchor or word assertion inside
};

// A piece of the one state at `start`: a byte, a set, or (not repeatable)
// an assertion.
constexpr regex_piece regex_one_state(int32_t start, bool repeatable = true) {
  return {true, repeatable, false, start, start + 1, ONCE, false};
}

struct regex_compiler {
  const regex_room &room;
  int32_t size;
  int32_t sets;
  int32_t depth;
  int32_t assertions;
  bool copies_assertion;
  regex_status fault;

  bool fits(int64_t more) {
    if (size + more <= room.capacity) return true;
    if (fault == REGEX_OK) fault = room.capacity >= REGEX_MAX_STATES ? REGEX_TOO_BIG : REGEX_NO_ROOM;
    return false;
  }

  int32_t emit(regex_op op, uint8_t byte, int32_t x, int32_t y) {
    if (!fits(1)) return -1;
    room.code[size] = {op, byte, x, y};
    return size++;
  }

  int32_t emit_jump_to_next() { return emit(RX_JUMP, 0, size + 1, 0); }
};

// "?", "+" or "*" on the piece, on top of what it had.
bool regex_repeat(regex_compiler *c, regex_piece *p, regex_repeat_kind kind);

// "{low,high}" (high -1: no upper bound) on the piece.
bool regex_repeat_interval(regex_compiler *c, regex_piece *p, int32_t low, int32_t high);

// Reads "{m}", "{m,}", "{m,n}", "{,n}" or "{,}" after the "{" at *at, with
// *at moved to its "}"; false when it is no interval glibc takes.
bool regex_read_interval(std::string_view pattern, size_t *at, int32_t *low, int32_t *high);
