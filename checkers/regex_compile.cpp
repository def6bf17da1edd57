// The compiler: one pass over the pattern, laying out each piece's states
// contiguously so that a repetition can wrap or copy the piece before it.
// Every branch of a piece ends at the state just after the piece, so a copy
// is the same states moved, with their targets moved alike.
#include <string.h>

#include "checkers/regex_compile.h"

namespace {

constexpr int32_t DUP_MAX = 32767;  // the largest count glibc takes in "{m,n}"

enum repeat_kind { ONCE, OPTIONAL, PLUS, STAR };

// ("x?")+ and ("x+")? both match what "x*" does.
constexpr repeat_kind combine(repeat_kind inner, repeat_kind outer) {
  if (inner == ONCE) return outer;
  if (outer == ONCE || inner == outer) return inner;
  return STAR;
}

// The piece a repetition would apply to: states [start, end). With a lead
// state at `start` (a jump, or a split once repeated), its body is
// [start + 1, body_end); a lone byte or set has none until one is needed.
struct piece {
  bool present;
  bool repeatable;  // no repetition may follow an anchor
  bool led;
  int32_t start;
  int32_t body_end;
  repeat_kind repeat;
  bool holds_assertion;  // a group with an anchor or word assertion inside
};

struct compiler {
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

  // A byte set as a piece of one state.
  bool emit_set(const regex_byteset &set) {
    if (!fits(1)) return false;  // and so there is room for the set too
    room.sets[sets] = set;
    return emit(RX_SET, 0, sets++, 0) >= 0;
  }
};

// Moves states [from, from + count) to `to`, their targets with them.
void move_states(regex_inst *code, int32_t from, int32_t count, int32_t to) {
  memmove(code + to, code + from, static_cast<size_t>(count) * sizeof *code);
  const int32_t shift = to - from;
  for (int32_t i = to; i < to + count; ++i) {
    if (code[i].op == RX_JUMP || code[i].op == RX_SPLIT) {
      code[i].x += shift;
      code[i].y += shift;
    }
  }
}

void copy_states(regex_inst *code, int32_t from, int32_t count, int32_t to) {
  memcpy(code + to, code + from, static_cast<size_t>(count) * sizeof *code);
  const int32_t shift = to - from;
  for (int32_t i = to; i < to + count; ++i) {
    if (code[i].op == RX_JUMP || code[i].op == RX_SPLIT) {
      code[i].x += shift;
      code[i].y += shift;
    }
  }
}

// Gives a lone byte or set its lead state.
bool lead(compiler *c, piece *p) {
  if (p->led) return true;
  if (!c->fits(1)) return false;
  move_states(c->room.code, p->start, 1, p->start + 1);
  c->room.code[p->start] = {RX_JUMP, 0, p->start + 1, 0};
  ++c->size;
  p->led = true;
  p->body_end = p->start + 2;
  return true;
}

// Wraps the piece's body anew for "?", "+" or "*" on top of what it had.
bool repeat(compiler *c, piece *p, repeat_kind kind) {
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

// "{low,high}" (high -1: no upper bound) on the piece: `low` copies, the
// last looping when unbounded, then `high - low` optional ones.
bool repeat_interval(compiler *c, piece *p, int32_t low, int32_t high) {
  if (low == 1 && high == 1) return true;
  if (low <= 1 && (high == -1 || high == 1)) {
    return repeat(c, p, high == 1 ? OPTIONAL : low == 0 ? STAR : PLUS);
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
    return repeat_interval(c, p, 1, high) && repeat(c, p, OPTIONAL);
  }
  const int64_t optional = high == -1 ? 0 : high - low;
  const int64_t grown = 1 + int64_t{low} * length + (high == -1 ? 1 : optional * (length + 1));
  if (!c->fits(grown - length)) return false;
  regex_inst *code = c->room.code;
  move_states(code, s, length, s + 1);
  code[s] = {RX_JUMP, 0, s + 1, 0};
  int32_t at = s + 1 + length;
  for (int32_t i = 1; i < low; ++i, at += length) copy_states(code, s + 1, length, at);
  if (high == -1) {
    code[at] = {RX_SPLIT, 0, at - length, at + 1};
    ++at;
  }
  for (int64_t i = 0; i < optional; ++i) {
    code[at] = {RX_SPLIT, 0, at + 1, at + 1 + length};
    copy_states(code, s + 1, length, at + 1);
    at += 1 + length;
  }
  c->size = at;
  *p = {true, true, true, s, at, ONCE, p->holds_assertion};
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

// "{m}", "{m,}", "{m,n}", "{,n}" or "{,}" after the "{" at *at; glibc takes
// "\," for the comma.
bool read_interval(std::string_view pattern, size_t *at, int32_t *low, int32_t *high) {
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

regex_status fail(compiler *c, regex_status status) { return c->fault != REGEX_OK ? c->fault : status; }

// Ends the branch that `group` is reading: its last state jumps to where the
// group will end, a chain of such jumps patched when it closes.
bool end_branch(compiler *c, regex_group *group) {
  const int32_t jump = c->emit(RX_JUMP, 0, group->pending, 0);
  if (jump < 0) return false;
  group->pending = jump;
  return true;
}

void close_group(compiler *c, regex_group *group) {
  for (int32_t jump = group->pending; jump >= 0;) {
    const int32_t chained = c->room.code[jump].x;
    c->room.code[jump].x = c->size;
    jump = chained;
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
  compiler c{room, 0, 0, 0, 0, false, REGEX_OK};
  room.groups[0] = {-1, c.emit_jump_to_next(), -1, 0};
  if (room.groups[0].branch < 0) return fail(&c, REGEX_SYNTAX);
  piece last{};

  for (size_t at = 0; at < pattern.size(); ++at) {
    const unsigned char ch = static_cast<unsigned char>(pattern[at]);
    regex_group *group = &room.groups[c.depth];
    const int32_t start = c.size;
    bool ok = true;
    switch (ch) {
      case '(': {
        const int32_t lead_state = c.emit_jump_to_next();
        const int32_t branch = c.emit_jump_to_next();
        if (branch < 0) return fail(&c, REGEX_SYNTAX);
        room.groups[++c.depth] = {lead_state, branch, -1, c.assertions};
        last = {};
        continue;
      }
      case '|': {
        if (!end_branch(&c, group)) return fail(&c, REGEX_SYNTAX);
        const int32_t branch = c.emit_jump_to_next();
        if (branch < 0) return fail(&c, REGEX_SYNTAX);
        room.code[group->branch] = {RX_SPLIT, 0, group->branch + 1, branch};
        group->branch = branch;
        last = {};
        continue;
      }
      case ')':
        if (c.depth == 0) {  // glibc takes an unmatched ")" as itself
          ok = c.emit(RX_BYTE, ch, 0, 0) >= 0;
          last = {true, true, false, start, start + 1, ONCE, false};
          break;
        }
        close_group(&c, group);
        --c.depth;
        last = {true, true, true, group->start, c.size, ONCE, c.assertions > group->assertions};
        continue;
      case '*':
      case '+':
      case '?':
        if (!last.present || !last.repeatable) return fail(&c, REGEX_SYNTAX);
        c.copies_assertion = c.copies_assertion || (ch == '+' && last.holds_assertion);
        ok = repeat(&c, &last, ch == '*' ? STAR : ch == '+' ? PLUS : OPTIONAL);
        break;
      case '{': {
        if (!last.present || !last.repeatable) return fail(&c, REGEX_SYNTAX);
        ++at;
        int32_t low = 0;
        int32_t high = 0;
        if (!read_interval(pattern, &at, &low, &high)) return fail(&c, REGEX_SYNTAX);
        const bool copies = high != 0 && !(low <= 1 && high == 1) && !(low == 0 && high == -1);
        c.copies_assertion = c.copies_assertion || (copies && last.holds_assertion);
        ok = repeat_interval(&c, &last, low, high);
        break;
      }
      case '[': {
        ++at;
        regex_byteset set{};
        const regex_status read = regex_read_bracket(pattern, &at, &set);
        if (read != REGEX_OK) return fail(&c, read);
        --at;
        ok = c.emit_set(set);
        last = {true, true, false, start, start + 1, ONCE, false};
        break;
      }
      case '.': {
        regex_byteset any{};
        for (uint32_t &bits : any.bits) bits = ~0u;
        ok = c.emit_set(any);
        last = {true, true, false, start, start + 1, ONCE, false};
        break;
      }
      case '^':
      case '$':
        ++c.assertions;
        ok = c.emit(RX_ASSERT, ch == '^' ? RX_AT_BEGIN : RX_AT_END, 0, 0) >= 0;
        last = {true, false, false, start, start + 1, ONCE, false};
        break;
      case '\\': {
        if (++at >= pattern.size()) return fail(&c, REGEX_SYNTAX);
        const unsigned char escaped = static_cast<unsigned char>(pattern[at]);
        if (escaped >= '1' && escaped <= '9') return fail(&c, REGEX_BACK_REFERENCE);
        int assertion = -1;
        switch (escaped) {
          case 'w': case 'W': case 's': case 'S': {
            regex_byteset set = escaped == 'w' || escaped == 'W' ? regex_word_bytes() : regex_space_bytes();
            if (escaped == 'W' || escaped == 'S') {
              for (uint32_t &bits : set.bits) bits = ~bits;
            }
            ok = c.emit_set(set);
            last = {true, true, false, start, start + 1, ONCE, false};
            break;
          }
          case 'b': assertion = RX_WORD_BOUNDARY; break;
          case 'B': assertion = RX_NOT_WORD_BOUNDARY; break;
          case '<': assertion = RX_WORD_BEGIN; break;
          case '>': assertion = RX_WORD_END; break;
          case '`': assertion = RX_AT_BEGIN; break;
          case '\'': assertion = RX_AT_END; break;
          default:
            ok = c.emit(RX_BYTE, escaped, 0, 0) >= 0;
            last = {true, true, false, start, start + 1, ONCE, false};
            break;
        }
        if (assertion >= 0) {
          ++c.assertions;
          ok = c.emit(RX_ASSERT, static_cast<uint8_t>(assertion), 0, 0) >= 0;
          last = {true, false, false, start, start + 1, ONCE, false};
        }
        break;
      }
      default:
        ok = c.emit(RX_BYTE, ch, 0, 0) >= 0;
        last = {true, true, false, start, start + 1, ONCE, false};
        break;
    }
    if (!ok) return fail(&c, REGEX_SYNTAX);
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
  // No assertion but "^" at the start and "$" at the end (the checker's,
  // and those a pattern written as '^...$' or '\`...\'' repeats): one word
  // will do.
  int32_t leading = 0;
  while (1 + leading < c.size && code[1 + leading].op == RX_ASSERT && code[1 + leading].byte == RX_AT_BEGIN) {
    ++leading;
  }
  int32_t trailing = 0;
  while (c.size - 2 - trailing > leading && code[c.size - 2 - trailing].op == RX_ASSERT &&
         code[c.size - 2 - trailing].byte == RX_AT_END) {
    ++trailing;
  }
  const bool one_word = anchored && c.size <= 64 && leading > 0 && trailing > 0 && assertions == leading + trailing;
  const uint64_t ends = one_word ? ((uint64_t{1} << trailing) - 1) << (c.size - 1 - trailing) : 0;
  *out = {c.size, start, c.copies_assertion, anchored, one_word, consuming, 1 + leading, ends};
  return REGEX_OK;
}
