// The compiler: one pass over the pattern, each construct laying out its
// states after those before it (regex_compiler.h); repetitions wrap or copy
// the piece before them (regex_repeat.cpp).
#include "checkers/regex_compile.h"

#include "checkers/regex_bit_parallel.h"
#include "checkers/regex_compiler.h"

namespace {

regex_status fail(regex_compiler *c, regex_status status) { return c->fault != REGEX_OK ? c->fault : status; }

// The status of a construct that laid out its states, or failed to.
regex_status laid(bool ok) { return ok ? REGEX_OK : REGEX_SYNTAX; }

// A byte, a byte set or an assertion: one state, and the piece it is.
regex_status emit_byte(regex_compiler *c, unsigned char byte, regex_piece *last) {
  *last = regex_one_state(c->size);
  return laid(c->emit(RX_BYTE, byte, 0, 0) >= 0);
}

regex_status emit_set(regex_compiler *c, const regex_byteset &set, regex_piece *last) {
  *last = regex_one_state(c->size);
  if (!c->fits(1)) return REGEX_SYNTAX;  // and so there is room for the set too
  c->room.sets[c->sets] = set;
  return laid(c->emit(RX_SET, 0, c->sets++, 0) >= 0);
}

regex_status emit_assertion(regex_compiler *c, regex_assertion assertion, regex_piece *last) {
  ++c->assertions;
  *last = regex_one_state(c->size, false);
  return laid(c->emit(RX_ASSERT, assertion, 0, 0) >= 0);
}

// Ends the branch that `group` is reading: its last state jumps to where the
// group will end, a chain of such jumps patched when it closes.
bool end_branch(regex_compiler *c, regex_group *group) {
  const int32_t jump = c->emit(RX_JUMP, 0, group->pending, 0);
  if (jump < 0) return false;
  group->pending = jump;
  return true;
}

void close_group(regex_compiler *c, regex_group *group) {
  for (int32_t jump = group->pending; jump >= 0;) {
    const int32_t chained = c->room.code[jump].x;
    c->room.code[jump].x = c->size;
    jump = chained;
  }
}

// "(", "|" and ")": a group's lead state and its first branch, a split to
// the next branch, or the group closed into a piece. glibc takes an
// unmatched ")" as itself.
regex_status group_step(regex_compiler *c, unsigned char ch, regex_piece *last) {
  regex_group *group = &c->room.groups[c->depth];
  if (ch == '(') {
    const int32_t lead_state = c->emit_jump_to_next();
    const int32_t branch = c->emit_jump_to_next();
    if (branch < 0) return REGEX_SYNTAX;
    c->room.groups[++c->depth] = {lead_state, branch, -1, c->assertions};
    *last = {};
  } else if (ch == '|') {
    if (!end_branch(c, group)) return REGEX_SYNTAX;
    const int32_t branch = c->emit_jump_to_next();
    if (branch < 0) return REGEX_SYNTAX;
    c->room.code[group->branch] = {RX_SPLIT, 0, group->branch + 1, branch};
    group->branch = branch;
    *last = {};
  } else if (c->depth == 0) {
    return emit_byte(c, ch, last);
  } else {
    close_group(c, group);
    --c->depth;
    *last = {true, true, true, group->start, c->size, ONCE, c->assertions > group->assertions};
  }
  return REGEX_OK;
}

// "*", "+", "?" or an interval after the piece `last`, *at on its first byte.
regex_status repetition(regex_compiler *c, std::string_view pattern, size_t *at, regex_piece *last) {
  if (!last->present || !last->repeatable) return REGEX_SYNTAX;
  const char ch = pattern[*at];
  if (ch != '{') {
    c->copies_assertion = c->copies_assertion || (ch == '+' && last->holds_assertion);
    return laid(regex_repeat(c, last, ch == '*' ? STAR : ch == '+' ? PLUS : OPTIONAL));
  }
  ++*at;
  int32_t low = 0;
  int32_t high = 0;
  if (!regex_read_interval(pattern, at, &low, &high)) return REGEX_SYNTAX;
  const bool copies = high != 0 && !(low <= 1 && high == 1) && !(low == 0 && high == -1);
  c->copies_assertion = c->copies_assertion || (copies && last->holds_assertion);
  return laid(regex_repeat_interval(c, last, low, high));
}

// The escape whose backslash stands at *at: a class, an assertion or the byte
// itself; "\1" to "\9" would be back references.
regex_status escape(regex_compiler *c, std::string_view pattern, size_t *at, regex_piece *last) {
  if (++*at >= pattern.size()) return REGEX_SYNTAX;
  const unsigned char escaped = static_cast<unsigned char>(pattern[*at]);
  if (escaped >= '1' && escaped <= '9') return REGEX_BACK_REFERENCE;
  switch (escaped) {
    case 'w': case 'W': case 's': case 'S': {
      regex_byteset set = escaped == 'w' || escaped == 'W' ? regex_word_bytes() : regex_space_bytes();
      if (escaped == 'W' || escaped == 'S') {
        for (uint32_t &bits : set.bits) bits = ~bits;
      }
      return emit_set(c, set, last);
    }
    case 'b': return emit_assertion(c, RX_WORD_BOUNDARY, last);
    case 'B': return emit_assertion(c, RX_NOT_WORD_BOUNDARY, last);
    case '<': return emit_assertion(c, RX_WORD_BEGIN, last);
    case '>': return emit_assertion(c, RX_WORD_END, last);
    case '`': return emit_assertion(c, RX_AT_BEGIN, last);
    case '\'': return emit_assertion(c, RX_AT_END, last);
    default: return emit_byte(c, escaped, last);
  }
}

// The construct at *at, leaving *at on its last byte.
regex_status construct(regex_compiler *c, std::string_view pattern, size_t *at, regex_piece *last) {
  const unsigned char ch = static_cast<unsigned char>(pattern[*at]);
  switch (ch) {
    case '(':
    case '|':
    case ')':
      return group_step(c, ch, last);
    case '*':
    case '+':
    case '?':
    case '{':
      return repetition(c, pattern, at, last);
    case '[': {
      ++*at;
      regex_byteset set{};
      const regex_status read = regex_read_bracket(pattern, at, &set);
      if (read != REGEX_OK) return read;
      --*at;
      return emit_set(c, set, last);
    }
    case '.': {
      regex_byteset any{};
      for (uint32_t &bits : any.bits) bits = ~0u;
      return emit_set(c, any, last);
    }
    case '^':
    case '$':
      return emit_assertion(c, ch == '^' ? RX_AT_BEGIN : RX_AT_END, last);
    case '\\':
      return escape(c, pattern, at, last);
    default:
      return emit_byte(c, ch, last);
  }
}

// Points every target past the jumps it would land on, and gives each
// consuming state and assertion its successor explicitly (y and x), so that
// a simulation never steps through a jump. Jumps only go forward, so from
// the last state back every later one is already settled. Returns the
// consuming states among the first 64 and counts the assertions.
uint64_t thread_jumps(regex_inst *code, int32_t size, int32_t *assertions) {
  const auto settled = [code](int32_t target) { return code[target].op == RX_JUMP ? code[target].x : target; };
  uint64_t consuming = 0;
  *assertions = 0;
  for (int32_t s = size - 1; s >= 0; --s) {
    regex_inst &inst = code[s];
    switch (inst.op) {
      case RX_JUMP:
        inst.x = settled(inst.x);
        break;
      case RX_SPLIT:
        inst.x = settled(inst.x);
        inst.y = settled(inst.y);
        break;
      case RX_BYTE:
      case RX_SET:
        inst.y = settled(s + 1);
        if (s < 64) consuming |= uint64_t{1} << s;
        break;
      case RX_ASSERT:
        inst.x = settled(s + 1);
        ++*assertions;
        break;
      default:
        break;
    }
  }
  return consuming;
}

}  // namespace

regex_status regex_compile(std::string_view pattern, const regex_room &room, regex_program *out) {
  regex_compiler c{room, 0, 0, 0, 0, false, REGEX_OK};
  room.groups[0] = {-1, c.emit_jump_to_next(), -1, 0};
  if (room.groups[0].branch < 0) return fail(&c, REGEX_SYNTAX);
  regex_piece last{};
  for (size_t at = 0; at < pattern.size(); ++at) {
    const regex_status status = construct(&c, pattern, &at, &last);
    if (status != REGEX_OK) return fail(&c, status);
  }
  if (c.depth != 0) return fail(&c, REGEX_SYNTAX);
  close_group(&c, &room.groups[0]);
  if (c.emit(RX_MATCH, 0, 0, 0) < 0) return fail(&c, REGEX_SYNTAX);
  // The checker's patterns begin with "^": anchored unless a top-level
  // branch follows.
  const regex_inst *code = room.code;
  const bool anchored = code[0].op == RX_JUMP && code[1].op == RX_ASSERT && code[1].byte == RX_AT_BEGIN;
  int32_t assertions = 0;
  const uint64_t consuming = thread_jumps(room.code, c.size, &assertions);
  const int32_t start = code[0].op == RX_JUMP ? code[0].x : 0;
  *out = {c.size, start, c.copies_assertion, anchored, false, consuming, 0, 0};
  regex_mark_one_word(code, assertions, out);
  return REGEX_OK;
}
