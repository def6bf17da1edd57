// Repetitions: "?", "+" and "*" wrap a piece in splits; an interval copies
// it, the copies' targets moved with them.
#include <string.h>

#include "checkers/regex_compiler.h"

namespace {

constexpr int32_t DUP_MAX = 32767;  // the largest count glibc takes in "{m,n}"

// ("x?")+ and ("x+")? both match what "x*" does.
constexpr regex_repeat_kind combine(regex_repeat_kind inner, regex_repeat_kind outer) {
  if (inner == ONCE) return outer;
  if (outer == ONCE || inner == outer) return inner;
  return STAR;
}

// Puts a copy of states [from, from + count) at `to` (the two may overlap),
// their targets moved with them.
void place_states(regex_inst *code, int32_t from, int32_t count, int32_t to) {
  memmove(code + to, code + from, static_cast<size_t>(count) * sizeof *code);
  const int32_t shift = to - from;
  for (int32_t i = to; i < to + count; ++i) {
    if (code[i].op == RX_JUMP || code[i].op == RX_SPLIT) {
      code[i].x += shift;
      code[i].y += shift;
    }
  }
}

// Gives a lone byte or set its lead state.
bool lead(regex_compiler *c, regex_piece *p) {
  if (p->led) return true;
  if (!c->fits(1)) return false;
  place_states(c->room.code, p->start, 1, p->start + 1);
  c->room.code[p->start] = {RX_JUMP, 0, p->start + 1, 0};
  ++c->size;
  p->led = true;
  p->body_end = p->start + 2;
  return true;
}

// Digits of an interval count; -1 when there are none, DUP_MAX + 1 above it.
// glibc takes "\0" for the digit 0 there ("a{2\0}" is "a{20}"), though
// "\1" to "\9" are no digits.
int32_t read_count(std::string_view pattern, size_t *at) {
  int32_t count = -1;
  for (;;) {
    int digit = -1;
    if (*at < pattern.size() && pattern[*at] >= '0' && pattern[*at] <= '9') {
      digit = pattern[*at] - '0';
      *at += 1;
    } else if (*at + 1 < pattern.size() && pattern[*at] == '\\' && pattern[*at + 1] == '0') {
      digit = 0;
      *at += 2;
    } else {
      return count;
    }
    count = (count < 0 ? 0 : count) * 10 + digit;
    if (count > DUP_MAX) count = DUP_MAX + 1;
  }
}

}  // namespace

// Wraps the piece's body anew for "?", "+" or "*" on top of what it had.
bool regex_repeat(regex_compiler *c, regex_piece *p, regex_repeat_kind kind) {
  if (!lead(c, p)) return false;
  p->repeat = combine(p->repeat, kind);
  regex_inst *code = c->room.code;
  const int32_t s = p->start;
  const int32_t body = p->body_end;
  c->size = body;
  code[s] = {RX_JUMP, 0, s + 1, 0};
  switch (p->repeat) {
    case ONCE:
      return true;
    case OPTIONAL:
      code[s] = {RX_SPLIT, 0, s + 1, body};
      return true;
    case PLUS:
      return c->emit(RX_SPLIT, 0, s + 1, body + 1) >= 0;
    case STAR:
      code[s] = {RX_SPLIT, 0, s + 1, body + 1};
      return c->emit(RX_SPLIT, 0, s + 1, body + 1) >= 0;
  }
  return true;
}

// `low` copies, the last looping when unbounded, then `high - low` optional
// ones.
bool regex_repeat_interval(regex_compiler *c, regex_piece *p, int32_t low, int32_t high) {
  if (low == 1 && high == 1) return true;
  if (low <= 1 && (high == -1 || high == 1)) {
    return regex_repeat(c, p, high == 1 ? OPTIONAL : low == 0 ? STAR : PLUS);
  }
  const int32_t s = p->start;
  const int32_t length = c->size - s;
  if (high == 0) {  // matches the empty text: an empty body
    c->size = s;
    if (c->emit_jump_to_next() < 0) return false;
    *p = {true, true, true, s, s + 1, ONCE, false};
    return true;
  }
  if (low == 0) {  // "x{0,n}" is "(x{1,n})?"
    return regex_repeat_interval(c, p, 1, high) && regex_repeat(c, p, OPTIONAL);
  }
  const int64_t optional = high == -1 ? 0 : high - low;
  const int64_t grown = 1 + int64_t{low} * length + (high == -1 ? 1 : optional * (length + 1));
  if (!c->fits(grown - length)) return false;
  regex_inst *code = c->room.code;
  place_states(code, s, length, s + 1);
  code[s] = {RX_JUMP, 0, s + 1, 0};
  int32_t at = s + 1 + length;
  for (int32_t i = 1; i < low; ++i, at += length) place_states(code, s + 1, length, at);
  if (high == -1) {
    code[at] = {RX_SPLIT, 0, at - length, at + 1};
    ++at;
  }
  for (int64_t i = 0; i < optional; ++i) {
    code[at] = {RX_SPLIT, 0, at + 1, at + 1 + length};
    place_states(code, s + 1, length, at + 1);
    at += 1 + length;
  }
  c->size = at;
  *p = {true, true, true, s, at, ONCE, p->holds_assertion};
  return true;
}

// glibc takes "\," for the comma.
bool regex_read_interval(std::string_view pattern, size_t *at, int32_t *low, int32_t *high) {
  size_t i = *at;
  *low = read_count(pattern, &i);
  *high = *low;
  bool comma = false;
  if (i < pattern.size() && pattern[i] == ',') {
    comma = true;
    i += 1;
  } else if (i + 1 < pattern.size() && pattern[i] == '\\' && pattern[i + 1] == ',') {
    comma = true;
    i += 2;
  }
  if (comma) *high = read_count(pattern, &i);
  if (i >= pattern.size() || pattern[i] != '}') return false;
  if (*low < 0 && !comma) return false;
  if (*low < 0) *low = 0;
  if (*low > DUP_MAX || *high > DUP_MAX) return false;
  if (*high >= 0 && *high < *low) return false;
  *at = i;
  return true;
}
