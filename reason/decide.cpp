#include "reason/decide.h"

#include "reason/phrase_writer.h"

#include <stdint.h>
#include <string.h>

#include "reason/words.h"

namespace {

// How a reason reads the value, for reason_reach.
enum reach_kind {
  REACH_NOWHERE,  // it says nothing of how far it read
  REACH_AT_BYTE,  // figure 1 is the byte where reading stopped
  REACH_PART,     // figure 1 is a part of an address or name: read up to that part's end
  REACH_FORM,     // the value read whole as the form, a part of it out of bounds
  REACH_WHOLE,    // read whole as the form of an address, with parts too many or too few
};

struct reach_row {
  int32_t code;
  reach_kind kind;
  char separator;  // REACH_PART: what ends a part
};

constexpr reach_row reach_rows[] = {
    {DT_REASON_NOT_THE_NUMBER, REACH_AT_BYTE, 0},  // 0: it reads a number, another one
    {DT_REASON_NOT_THE_TEXT, REACH_AT_BYTE, 0},
    {DT_REASON_NOT_WHOLE, REACH_AT_BYTE, 0},
    {DT_REASON_NOT_NUMBER, REACH_AT_BYTE, 0},
    {DT_REASON_INTEGER_START, REACH_AT_BYTE, 0},
    {DT_REASON_UINTEGER_START, REACH_AT_BYTE, 0},
    {DT_REASON_NO_DASH, REACH_AT_BYTE, 0},
    {DT_REASON_NOT_HEX_DIGIT, REACH_AT_BYTE, 0},
    {DT_REASON_BYTE_NOT_ALLOWED, REACH_AT_BYTE, 0},
    {DT_REASON_IP6_SECOND_GAP, REACH_AT_BYTE, 0},
    {DT_REASON_IP6_LONE_COLON, REACH_AT_BYTE, 0},
    {DT_REASON_PREFIX_NOT_NUMBER, REACH_AT_BYTE, 0},
    {DT_REASON_BELOW_MINIMUM, REACH_FORM, 0},
    {DT_REASON_ABOVE_MAXIMUM, REACH_FORM, 0},
    {DT_REASON_EMPTY_RANGE, REACH_FORM, 0},
    {DT_REASON_NEGATIVE, REACH_FORM, 0},
    {DT_REASON_PORTS_REVERSED, REACH_FORM, 0},
    {DT_REASON_TOO_SHORT, REACH_FORM, 0},
    {DT_REASON_TOO_LONG, REACH_FORM, 0},
    {DT_REASON_ODD_LENGTH, REACH_FORM, 0},
    {DT_REASON_WPA_KEY_LENGTH, REACH_FORM, 0},
    {DT_REASON_WEP_KEY_LENGTH, REACH_FORM, 0},
    {DT_REASON_PREFIX_ABOVE, REACH_FORM, 0},
    {DT_REASON_PREFIX_NEGATIVE, REACH_FORM, 0},
    {DT_REASON_MASK_NOT_CONTIGUOUS, REACH_FORM, 0},
    {DT_REASON_NO_SUCH_FILE, REACH_FORM, 0},
    {DT_REASON_PERMISSION_DENIED, REACH_FORM, 0},
    {DT_REASON_PATH_NOT_DIRECTORY, REACH_FORM, 0},
    {DT_REASON_PATH_LOOP, REACH_FORM, 0},
    {DT_REASON_PATH_TOO_LONG, REACH_FORM, 0},
    {DT_REASON_STAT_FAILED, REACH_FORM, 0},
    {DT_REASON_WRONG_KIND, REACH_FORM, 0},
    {DT_REASON_NO_SECTION, REACH_FORM, 0},
    {DT_REASON_NO_SECTION_OF_TYPE, REACH_FORM, 0},
    {DT_REASON_NO_OPTION, REACH_FORM, 0},
    {DT_REASON_OPTION_DIFFERS, REACH_FORM, 0},
    {DT_REASON_NO_OPTION_HOLDS, REACH_FORM, 0},
    {DT_REASON_IP4_PART_EMPTY, REACH_PART, '.'},
    {DT_REASON_IP4_LEADING_ZERO, REACH_PART, '.'},
    {DT_REASON_IP4_PART_ABOVE, REACH_PART, '.'},
    {DT_REASON_IP6_GROUP_DIGITS, REACH_PART, ':'},
    {DT_REASON_MAC_GROUP_DIGITS, REACH_PART, ':'},
    {DT_REASON_LABEL_EMPTY, REACH_PART, '.'},
    {DT_REASON_LABEL_LONG, REACH_PART, '.'},
    {DT_REASON_LAST_LABEL_LONG, REACH_PART, '.'},
    {DT_REASON_IP4_PARTS, REACH_WHOLE, 0},
    {DT_REASON_IP6_GROUPS, REACH_WHOLE, 0},
    {DT_REASON_IP6_GROUPS_AROUND_GAP, REACH_WHOLE, 0},
    {DT_REASON_IP6_IP4_PLACE, REACH_WHOLE, 0},
    {DT_REASON_MAC_BYTES, REACH_WHOLE, 0},
};

// Each code's first row, or -1: found once at compile time, as reasons are
// asked for every step and alternative of a rejected value.
struct reach_index {
  int16_t row[DT_REASON_CODE_COUNT];
};

constexpr reach_index index_reach_rows() {
  reach_index index{};
  for (int16_t &row : index.row) row = -1;
  for (size_t i = 0; i < sizeof reach_rows / sizeof reach_rows[0]; ++i) {
    const int32_t code = reach_rows[i].code;
    if (code >= 0 && code < DT_REASON_CODE_COUNT && index.row[code] < 0) index.row[code] = static_cast<int16_t>(i);
  }
  return index;
}

constexpr reach_index reach_rows_by_code = index_reach_rows();

const reach_row *reach_row_of(int32_t code) {
  if (code < 0 || code >= DT_REASON_CODE_COUNT || reach_rows_by_code.row[code] < 0) return nullptr;
  return &reach_rows[reach_rows_by_code.row[code]];
}

// Whether figure 1 of the code is a byte of what the node saw.
bool is_position(int32_t code) {
  const reach_row *row = reach_row_of(code);
  return row != nullptr && row->kind == REACH_AT_BYTE;
}

bool is_leaf(const dt_node &node) {
  return node.kind != NODE_CALL || dt_combinator_of(node.checker) == DT_CHECKS_VALUE;
}

// The steps of the arguments (or pieces) of step `at`, in order; how many
// (at most `room` written).
size_t children_of(const trace &t, size_t at, size_t *out, size_t room) {
  const int32_t depth = t.steps[at].depth;
  size_t count = 0;
  for (size_t i = at + 1; i < t.used && t.steps[i].depth > depth; ++i) {
    if (t.steps[i].depth != depth + 1 || t.steps[i].node < 0) continue;
    if (count < room) out[count] = i;
    ++count;
  }
  return count;
}

// The last argument step of `at`, or NO_STEP.
size_t last_child(const trace &t, size_t at) {
  const int32_t depth = t.steps[at].depth;
  size_t last = NO_STEP;
  for (size_t i = at + 1; i < t.used && t.steps[i].depth > depth; ++i)
    if (t.steps[i].depth == depth + 1 && t.steps[i].node >= 0) last = i;
  return last;
}

value_reason own_reason(const trace &t, size_t at) {
  const trace_step &step = t.steps[at];
  value_reason r;
  r.reason = step.reason;
  if (r.reason.code == DT_REASON_NONE) r.reason.code = DT_REASON_REJECTED;
  r.step = at;
  r.node = step.node;
  r.offset = step.offset;
  r.length = step.length;
  if (is_position(r.reason.code) && r.reason.figures[0] > 0) r.reason.figures[0] += static_cast<int64_t>(step.offset);
  return r;
}

// The bytes of the whole value a step saw, for reason_reach.
std::string_view seen_by(const value_reason &r, std::string_view value) {
  const size_t at = r.offset < value.size() ? r.offset : value.size();
  const size_t rest = value.size() - at;
  return std::string_view(value.data() + at, r.length < rest ? r.length : rest);
}

value_reason decide_at(const trace &t, const dt_context &ctx, size_t at, std::string_view value);

// "or": the alternative that reached furthest, alone; else the "or" itself.
value_reason closest_alternative(const trace &t, const dt_context &ctx, size_t at, std::string_view value) {
  constexpr size_t room = DT_MAX_NODES;
  size_t children[room];
  const size_t count = children_of(t, at, children, room);
  if (count == 0) return own_reason(t, at);
  if (count == 1) return decide_at(t, ctx, children[0], value);
  value_reason best;
  size_t best_place = 0;
  bool tied = false;
  for (size_t i = 0; i < count && i < room; ++i) {
    const value_reason r = decide_at(t, ctx, children[i], value);
    if (i == 0 || r.reach > best.reach) {
      best = r;
      best_place = i;
      tied = false;
    } else if (r.reach == best.reach) {
      tied = true;
    }
  }
  if (tied) {
    value_reason r = own_reason(t, at);
    r.reason = dt_reason{DT_REASON_NONE_MATCHED, {static_cast<int64_t>(count), 0}, nullptr};
    r.none_closest = true;
    r.alternatives = static_cast<int32_t>(count);
    r.reach = best.reach;
    return r;
  }
  // The innermost "or" on the path names the alternative; one whose own
  // alternatives tied has none to name, and the outer choice does not stand
  // in for it.
  if (best.alternative < 0 && !best.none_closest) {
    best.alternative = t.steps[children[best_place]].node;
    best.alternative_place = static_cast<int32_t>(best_place + 1);
    best.alternatives = static_cast<int32_t>(count);
  }
  return best;
}

value_reason decide_at(const trace &t, const dt_context &ctx, size_t at, std::string_view value) {
  const trace_step &step = t.steps[at];
  const dt_node &node = ctx.nodes[step.node];
  value_reason r;
  if (is_leaf(node)) {
    r = own_reason(t, at);
  } else {
    switch (dt_combinator_of(node.checker)) {
      case DT_ANY: r = closest_alternative(t, ctx, at, value); break;
      case DT_EVERY:
      case DT_NEGATES:
      case DT_EACH_PIECE: {
        const size_t last = last_child(t, at);
        if (last == NO_STEP || t.steps[last].accepted) {
          r = own_reason(t, at);
          break;
        }
        r = decide_at(t, ctx, last, value);
        const trace_step &piece = t.steps[last];
        if (r.piece == 0 && piece.piece != 0) {
          r.piece = piece.piece;
          r.pieces = piece.of;
          r.piece_offset = piece.offset;
          r.piece_length = piece.length;
        }
        break;
      }
      default: r = own_reason(t, at); break;
    }
  }
  if (!r.none_closest) r.reach = reason_reach(r.reason, seen_by(r, value), r.offset);
  return r;
}

void word_into(phrase_writer *w, const value_reason &r, const trace &t, const reason_source &source, std::string_view value);

// "none of the 3 alternatives matched: above the maximum 14 (as range(1, 14)); ...".
void word_alternatives(phrase_writer *w, const value_reason &r, const trace &t, const reason_source &source,
                       std::string_view value) {
  w->put("none of the ");
  w->number(r.alternatives);
  w->put(" alternatives matched: ");
  size_t children[DT_MAX_NODES];
  const size_t count = children_of(t, r.step, children, DT_MAX_NODES);
  for (size_t i = 0; i < count && i < DT_MAX_NODES; ++i) {
    if (i > 0) w->put("; ");
    const int32_t node = t.steps[children[i]].node;
    if (source.ctx->nodes[node].kind != NODE_CALL) {  // a literal: the value is simply not it
      w->put("not ");
      w->put(source.written(node));
      continue;
    }
    word_into(w, decide_at(t, *source.ctx, children[i], value), t, source, value);
    w->put(" (as ");
    w->put(source.written(node));
    w->put(")");
  }
}

void word_into(phrase_writer *w, const value_reason &r, const trace &t, const reason_source &source, std::string_view value) {
  if (r.piece != 0) {
    w->put("piece ");
    w->number(r.piece);
    w->put(", ");
    value_reason piece;
    piece.offset = r.piece_offset;
    piece.length = r.piece_length;
    w->quoted(seen_by(piece, value));
    w->put(": ");
  }
  if (r.none_closest) {
    word_alternatives(w, r, t, source, value);
    return;
  }
  char phrase[512];
  const reason_subject subject{source.ctx, r.node, source.written(r.node), seen_by(r, value)};
  const size_t length = reason_phrase(phrase, sizeof phrase, r.reason, subject);
  w->put(std::string_view(phrase, length));
  if (r.alternative >= 0) {
    w->put(" (as ");
    w->put(source.written(r.alternative));
    w->put(")");
  }
}

}  // namespace

int64_t reason_reach(const dt_reason &reason, std::string_view seen, size_t offset) {
  const reach_row *row = reach_row_of(reason.code);
  const int64_t start = static_cast<int64_t>(offset);
  const int64_t end = start + static_cast<int64_t>(seen.size());
  if (row == nullptr) return 3 * start;
  // A whole number that begins with "-" is one, below what the row allows.
  if (reason.code == DT_REASON_UINTEGER_START && reason.figures[1] == '-') return 3 * end + 2;
  switch (row->kind) {
    case REACH_AT_BYTE:
      // Figure 1 counts bytes of the whole value from 1; 0 (a number that is
      // another one) read it whole.
      if (reason.figures[0] <= 0) return 3 * end + 2;
      return 3 * (reason.figures[0] - 1);
    case REACH_FORM: return 3 * end + 2;
    case REACH_WHOLE: return reason.figures[0] > 1 ? 3 * end + 1 : 3 * start;
    case REACH_PART: {
      // Up to the end of part `figure`, counting the separators before it.
      int64_t part = 1;
      size_t at = 0;
      for (; at < seen.size(); ++at) {
        if (seen[at] == row->separator || (row->separator == ':' && seen[at] == '-')) {
          if (part == reason.figures[0]) break;
          ++part;
        }
      }
      return 3 * (start + static_cast<int64_t>(at)) + 1;
    }
    default: return 3 * start;
  }
}

value_reason decide_reason(const trace &t, const dt_context &ctx, std::string_view value) {
  // The root's step comes first; nothing evaluates an empty value.
  if (t.used == 0 || t.steps[0].node < 0) {
    value_reason none;
    none.reason.code = value.empty() ? DT_REASON_EMPTY : DT_REASON_REJECTED;
    return none;
  }
  return decide_at(t, ctx, 0, value);
}

size_t word_reason(char *out, size_t size, const value_reason &decided, const trace &t, const reason_source &source,
                   std::string_view value) {
  phrase_writer w{out, size};
  if (decided.step == NO_STEP) {
    char phrase[64];
    const size_t length = reason_phrase(phrase, sizeof phrase, decided.reason, reason_subject{nullptr, -1, {}, value});
    w.put(std::string_view(phrase, length));
  } else {
    word_into(&w, decided, t, source, value);
  }
  // A value read from a file or a pipe with CRLF line ends keeps the "\r",
  // which the phrase's byte or position alone does not show: a rejected
  // value that ends in one is told so.
  if (!value.empty() && value.back() == '\r')
    w.put("; the value ends in a carriage return (\\r), as a CRLF line end leaves it");
  if (size > 0) out[w.used < size ? w.used : size - 1] = '\0';
  return w.used < size ? w.used : size - 1;
}
