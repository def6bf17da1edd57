/*
 * Turns a reason code and its figures into words by filling the braces of that code's row in the
 * phrase table. reason_phrase copies the plain text and hands each braced field to put_field,
 * which draws on the reason's figures and detail or on the subject. Argument wording has two
 * sources: the compiled nodes hold what was given, and the vocabulary's written call holds what
 * each place is called. call_notes compares the same two to report arguments that are read
 * differently, skipped or ignored.
 */
#include "reason/words.h"

#include "reason/phrase_writer.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "reason/phrases.h"
#include "engine/vocabulary.h"

namespace {

// Compared by length and bytes: a size-optimised build keeps no
// string_view operator out of line, which the static tool must not hold.
bool same(std::string_view text, const char *word) {
  const size_t length = strlen(word);
  return text.size() == length && memcmp(text.data(), word, length) == 0;
}

// Argument `index` (from 0) of the call at `node`, as its raw text.
std::string_view argument_text(const reason_subject &s, int32_t index) {
  const dt_context *ctx = s.ctx;
  if (ctx == nullptr || s.node < 0 || s.node >= ctx->used) return {};
  const dt_node &call = ctx->nodes[s.node];
  if (call.kind != NODE_CALL || index >= call.count) return {};
  // The first argument stands right after its call, and `next` leads from one argument to the
  // following one, stepping over whatever is nested inside.
  int32_t at = s.node + 1;
  for (int32_t i = 0; i < index && at < ctx->used; ++i) at = ctx->nodes[at].next;
  // A number or a nested call in that place gives an empty text, which put_field then shows as ''.
  if (at >= ctx->used || ctx->nodes[at].kind != NODE_STRING) return {};
  return std::string_view(ctx->nodes[at].text, static_cast<size_t>(ctx->nodes[at].count));
}

// The name of argument `place` (from 1) in a row's call as written:
// "range(min, max)" names "min" and "max"; empty past the last.
std::string_view argument_name(const char *written, int64_t place) {
  const char *at = strchr(written, '(');
  // Each further place starts at the next comma; when the commas run out, strchr gives null and
  // the name is empty. For "range(min, max)" and place 2, `at` stops on the comma, and the steps
  // below pass the space and take "max".
  for (int64_t i = 1; at != nullptr && i < place; ++i) at = strchr(at + 1, ',');
  if (at == nullptr || place < 1) return {};
  ++at;
  while (*at == ' ' || *at == '[' || *at == '(') ++at;
  const char *end = at;
  while (*end != '\0' && *end != ',' && *end != ')' && *end != ']' && *end != '[') ++end;
  return std::string_view(at, static_cast<size_t>(end - at));
}

// The argument's name, "min" and "max" said as "minimum" and "maximum".
void put_argument_name(phrase_writer *w, const reason_subject &s, int64_t place) {
  const dt_context *ctx = s.ctx;
  const dt_node *call = ctx != nullptr && s.node >= 0 && s.node < ctx->used ? &ctx->nodes[s.node] : nullptr;
  // dt_vocabulary is indexed by the checker's position in dt_checkers, so the two tables must keep
  // the same order.
  const std::string_view name =
      call != nullptr && call->kind == NODE_CALL ? argument_name(dt_vocabulary[call->checker - dt_checkers].arguments, place)
                                                 : std::string_view();
  if (name.empty()) {
    w->put("argument ");
    w->number(place);
  } else if (same(name, "min")) {
    w->put("minimum");
  } else if (same(name, "max")) {
    w->put("maximum");
  } else {
    w->put(name);
  }
}

const char *kind_words(int64_t kind) {
  switch (kind) {
    case DT_FILE_REGULAR: return "a regular file";
    case DT_FILE_DIRECTORY: return "a directory";
    case DT_FILE_CHARACTER_DEVICE: return "a character device";
    case DT_FILE_BLOCK_DEVICE: return "a block device";
    case DT_FILE_FIFO: return "a named pipe";
    case DT_FILE_SOCKET: return "a socket";
    default: return "another kind of file";
  }
}

// A field name that matches no branch writes nothing, so a new field in the phrase table needs a
// branch here.
void put_field(phrase_writer *w, std::string_view field, const dt_reason &r, const reason_subject &s) {
  if (same(field, "1")) {
    w->number(r.figures[0]);
  } else if (same(field, "2")) {
    w->number(r.figures[1]);
  } else if (same(field, "byte")) {
    const char byte = static_cast<char>(r.figures[1]);
    w->quoted(std::string_view(&byte, 1));
  } else if (same(field, "arg")) {
    put_argument_name(w, s, r.figures[0]);
  } else if (same(field, "package")) {
    w->quoted(argument_text(s, 0));
  } else if (same(field, "section")) {
    w->quoted(argument_text(s, 1));
  } else if (same(field, "type")) {
    const std::string_view section = argument_text(s, 1);
    // The empty case is tested first because size() - 1 would wrap round to a huge length.
    w->quoted(section.empty() ? section : std::string_view(section.data() + 1, section.size() - 1));
  } else if (same(field, "option")) {
    w->quoted(argument_text(s, 2));
  } else if (same(field, "value")) {
    w->quoted(s.value);
  } else if (same(field, "literal")) {
    w->put(s.written);
  } else if (same(field, "detail")) {
    w->put(r.detail != nullptr ? r.detail : "no reason given");
  } else if (same(field, "line")) {
    // A figure of 0 means the line is not known, and the whole clause is left out.
    if (r.figures[0] > 0) {
      w->put(", line ");
      w->number(r.figures[0]);
    }
  } else if (same(field, "stops")) {
    if (r.figures[0] > 0) {
      w->put(" (stops at byte ");
      w->number(r.figures[0]);
      w->put(")");
    }
  } else if (same(field, "kind")) {
    w->put(kind_words(r.figures[0]));
  } else if (same(field, "errno")) {
    w->put(strerror(static_cast<int>(r.figures[0])));
  }
}

const dt_reason_phrase &row_of(int32_t code) {
  // A code outside the table is worded as a plain rejection, so the index stays in bounds.
  if (code < 0 || code >= DT_REASON_CODE_COUNT) return dt_reason_phrases[DT_REASON_REJECTED];
  return dt_reason_phrases[code];
}

}  // namespace

size_t reason_phrase(char *out, size_t size, const dt_reason &reason, const reason_subject &subject) {
  phrase_writer w{out, size};
  // With "{1} parts, need 4" and figure 3, the text before the brace is empty, the field writes
  // "3", and the rest has no brace and ends the loop: "3 parts, need 4".
  for (const char *at = row_of(reason.code).phrase; *at != '\0';) {
    const char *open = strchr(at, '{');
    const char *close = open != nullptr ? strchr(open, '}') : nullptr;
    if (close == nullptr) {
      w.put(at);
      break;
    }
    w.put(std::string_view(at, static_cast<size_t>(open - at)));
    put_field(&w, std::string_view(open + 1, static_cast<size_t>(close - open - 1)), reason, subject);
    at = close + 1;
  }
  // `used` also counts bytes that were dropped, so it is held to the buffer: the 15 bytes of "3
  // parts, need 4" in a size of 8 put the terminator at out[7] and return 7.
  if (size > 0) out[w.used < size ? w.used : size - 1] = '\0';
  return w.used < size ? w.used : size - 1;
}

const char *reason_name(int32_t code) { return row_of(code).name; }

int32_t reason_figures(int32_t code) {
  return code >= 0 && code < DT_REASON_CODE_COUNT ? dt_reason_phrases[code].figures : 0;
}

// Whether argument `place` of the call as written is a bound or a base,
// which a handler reads as a number.
static bool names_a_number(const char *written, int32_t place) {
  const std::string_view name = argument_name(written, place);
  return same(name, "min") || same(name, "max") || same(name, "base");
}

// Fills `notes` in the order of the arguments and returns how many were written, never more than
// DT_MAX_NOTES. Literals and combinators get none.
int32_t call_notes(const dt_context &ctx, int32_t at, dt_reason notes[DT_MAX_NOTES]) {
  const dt_node &node = ctx.nodes[at];
  if (node.kind != NODE_CALL || dt_combinator_of(node.checker) != DT_CHECKS_VALUE) return 0;
  // The call as written lists what the row reads: one more than its commas,
  // none without parentheses; brackets mark the optional ones, which a
  // handler skips when they are no number.
  const char *written = dt_vocabulary[node.checker - dt_checkers].arguments;
  const char *open = strchr(written, '(');
  const bool optional = strchr(written, '[') != nullptr;
  int32_t reads = 0;
  if (open != nullptr) {
    reads = 1;
    // One comma in "range(min, max)" makes 2 arguments read.
    for (const char *p = open; *p != '\0'; ++p) reads += *p == ',';
  }
  int32_t count = 0;
  int32_t argument = at + 1;
  for (int32_t place = 1; place <= node.count && place <= reads && argument < ctx.used; ++place) {
    const dt_node &given = ctx.nodes[argument];
    if (given.kind == NODE_NUMBER) {
      const int32_t read = dt_to_int32(given.number);
      // Converting back shows whether the number survived: 3000000000 has no int32_t equal to it,
      // so it is noted with the figure actually used.
      if (static_cast<double>(read) != given.number && count < DT_MAX_NOTES)
        notes[count++] = dt_reason{DT_REASON_ARGUMENT_CLAMPED, {place, read}, nullptr};
    } else if (optional && given.kind == NODE_STRING && names_a_number(written, place) && count < DT_MAX_NOTES) {
      notes[count++] = dt_reason{DT_REASON_ARGUMENT_SKIPPED, {place, 0}, nullptr};
    }
    argument = given.next;
  }
  // One note covers all the extras and names the first: 4 given where 2 are read yields "extra
  // argument 3 ignored".
  if (node.count > reads && count < DT_MAX_NOTES)
    notes[count++] = dt_reason{DT_REASON_ARGUMENT_IGNORED, {reads + 1, 0}, nullptr};
  return count;
}
