/*
 * Works out why a value was rejected by running it again under a trace, letting decide_reason pick
 * the step that counts, and turning that into a dts_reason with a phrase. Phrases are copied into
 * a chain of blocks owned by value_reasons, and kept traces are handed to the violation. Both are
 * recycled through spare lists: schema_reason_release takes back one violation's trace,
 * value_reasons_empty drops all phrases at once. Violations therefore have to be told before the
 * phrases are emptied, and their traces given back before value_reasons_release.
 */
#include "schema/value_reason.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "reason/phrase_writer.h"
#include "reason/words.h"

namespace {

constexpr size_t PHRASE_ROOM = 1024;

// The text of argument 0 of the call at `node`: a "uci" reference's package.
std::string_view first_text_argument(const dt_context &ctx, int32_t node) {
  // A call's first argument is the node right after it, so that index is checked against `used`
  // before it is read. A negative node, a call without arguments or an argument that is not a
  // string gives an empty view.
  if (node < 0 || node + 1 >= ctx.used || ctx.nodes[node].kind != NODE_CALL || ctx.nodes[node].count < 1) return {};
  const dt_node &argument = ctx.nodes[node + 1];
  if (argument.kind != NODE_STRING) return {};
  return std::string_view(argument.text, static_cast<size_t>(argument.count));
}

// A package a "uci" reference could not have: named by its file, as a
// violation of the package itself is.
size_t word_package(char *out, size_t size, const value_reason &d, const dt_context &ctx, const char *confdir) {
  const std::string_view package = first_text_argument(ctx, d.node);
  const int line = static_cast<int>(d.reason.figures[0]);
  char place[32] = "";
  if (line > 0) snprintf(place, sizeof place, ":%d", line);
  // The precision also bounds what snprintf reads, as a string_view need not end in a zero.
  const int n = static_cast<int>(package.size() < 128 ? package.size() : 128);
  // Not there: the directory it was looked for in, and the name quoted as
  // every phrase quotes a text (cut, with "...").
  const bool cut = package.size() > PHRASE_TEXT_CUT;
  const int quoted = static_cast<int>(cut ? PHRASE_TEXT_CUT : package.size());
  // The first form prints `confdir` as it is, so it must not be null; reason_record comes here
  // only when it is set.
  const int written = d.reason.code == DT_REASON_NO_PACKAGE
      ? snprintf(out, size, "no package '%.*s%s' in %s", quoted, package.data(), cut ? "..." : "", confdir)
      : snprintf(out, size, "package '%.*s' %s (%s/%.*s%s: %s)", n, package.data(),
               d.reason.code == DT_REASON_PACKAGE_MALFORMED ? "is malformed" : "could not be read",
               confdir != nullptr ? confdir : ".", n, package.data(), place,
               d.reason.detail != nullptr ? d.reason.detail : "no reason given");
  if (written < 0) return 0;
  // Returns what the buffer holds, not what was wanted: with 1024 bytes and 1100 wanted, 1023.
  // `size` must be at least 1, or the subtraction wraps.
  return static_cast<size_t>(written) < size ? static_cast<size_t>(written) : size - 1;
}

// 16320 bytes; with the two fields before them a block takes 16336 on a 64-bit platform, just
// under 16 KiB.
constexpr size_t BLOCK_ROOM = 16384 - 64;

}  // namespace

// Stands outside the unnamed namespace because the header declares it at global scope; inside, it
// would be another type.
struct phrase_block {
  phrase_block *next;
  size_t used;
  char bytes[BLOCK_ROOM];
};

namespace {

// Room for `size` bytes in the current block, or in a new one put first.
char *phrase_room(value_reasons *reasons, size_t size) {
  phrase_block *block = reasons->phrases;
  // With 16000 bytes used, 320 are left: a request for 400 starts a new block and the tail stays
  // unused. A new block is not tested again, so `size` must not exceed BLOCK_ROOM. Full blocks
  // stay where they are, which keeps the phrases already handed out valid.
  if (block == nullptr || BLOCK_ROOM - block->used < size) {
    phrase_block *fresh = reasons->spare;
    if (fresh != nullptr)
      reasons->spare = fresh->next;
    else if ((fresh = static_cast<phrase_block *>(malloc(sizeof(phrase_block)))) == nullptr)
      return nullptr;
    fresh->next = block;
    fresh->used = 0;
    reasons->phrases = block = fresh;
  }
  char *at = block->bytes + block->used;
  block->used += size;
  return at;
}

}  // namespace

// The newest block stays in place and the earlier ones go to the spare list. Every phrase pointer
// given out before is void afterwards, as its bytes will be written over.
void value_reasons_empty(value_reasons *reasons) {
  phrase_block *block = reasons->phrases;
  if (block == nullptr) return;
  for (phrase_block *next = block->next; next != nullptr;) {
    phrase_block *emptied = next;
    next = next->next;
    emptied->next = reasons->spare;
    reasons->spare = emptied;
  }
  block->next = nullptr;
  block->used = 0;
}

void value_reasons_release(value_reasons *reasons) {
  // Leaves at most one block in `phrases`, which is why a single free follows.
  value_reasons_empty(reasons);
  free(reasons->phrases);
  reasons->phrases = nullptr;
  for (phrase_block *block = reasons->spare; block != nullptr;) {
    phrase_block *next = block->next;
    free(block);
    block = next;
  }
  reasons->spare = nullptr;
  for (dts_trace *steps = reasons->spare_traces; steps != nullptr;) {
    dts_trace *next = steps->next;
    free(steps->steps.steps);
    free(steps);
    steps = next;
  }
  reasons->spare_traces = nullptr;
  trace_free(&reasons->steps);
}

dts_reason reason_record(const value_reason &d, const trace &t, const reason_source &source, std::string_view value,
                         const char *confdir, char *phrase, size_t size) {
  dts_reason r{};
  r.code = d.reason.code;
  r.figures[0] = d.reason.figures[0];
  r.figures[1] = d.reason.figures[1];
  r.figure_count = reason_figures(d.reason.code);
  r.text = d.reason.detail;
  r.name = reason_name(d.reason.code);
  const bool package = d.reason.code == DT_REASON_PACKAGE_MALFORMED || d.reason.code == DT_REASON_PACKAGE_UNREADABLE ||
                       d.reason.code == DT_REASON_NO_PACKAGE;
  // With a directory, a package's fault names its file there; without one
  // (a single value's check, whose store chose it), the words are the
  // steps' own.
  const size_t length = package && !d.none_closest && confdir != nullptr
                            ? word_package(phrase, size, d, *source.ctx, confdir)
                            : word_reason(phrase, size, d, t, source, value);
  r.phrase = phrase;
  // A length of `size` or more means the phrase was cut, so the record gets the length that
  // fitted.
  r.phrase_length = length < size ? length : size - 1;
  const std::string_view node = source.written(d.node);
  if (!node.empty()) {
    r.node = node.data();
    r.node_length = node.size();
  }
  const std::string_view alternative = source.written(d.alternative);
  // An alternative is named only where there were at least two to choose from.
  if (d.alternatives >= 2 && !alternative.empty()) {
    r.alternative = alternative.data();
    r.alternative_length = alternative.size();
    r.alternative_place = d.alternative_place;
  }
  if (d.alternatives >= 2) r.alternatives = d.alternatives;
  if (d.piece > 0) {
    r.piece = d.piece;
    r.pieces = d.pieces;
    r.piece_offset = d.piece_offset;
    r.piece_length = d.piece_length;
  }
  return r;
}

bool schema_value_reason(value_reasons *reasons, dt_program *runner, const char *const *start,
                         const char *const *finish, const char *value, uci_context *store, dts_violation *v) {
  trace &t = reasons->steps;
  // Steps cut for want of memory, or a lookup without it, give no reason.
  trace_run_in(runner, value, store, &t);
  if (t.out_of_memory || runner->ctx.short_of_memory) return false;
  const std::string_view text(value, strlen(value));
  const reason_source source{&runner->ctx, start, finish};
  const value_reason decided = decide_reason(t, runner->ctx, text);
  // The length is known only once the phrase is written, so it is written here first and then
  // takes just its own bytes in a block: 40 characters take 41, with the zero.
  char phrase[PHRASE_ROOM];
  v->reason = reason_record(decided, t, source, text, reasons->confdir, phrase, sizeof phrase);
  static_assert(PHRASE_ROOM <= BLOCK_ROOM, "a phrase fits a block");
  char *kept = phrase_room(reasons, v->reason.phrase_length + 1);
  if (kept == nullptr) {
    // The record still points at the local buffer, which ends with this call, so the pointer must
    // not be left in it.
    v->reason.phrase = nullptr;
    v->reason.phrase_length = 0;
    return false;
  }
  memcpy(kept, phrase, v->reason.phrase_length + 1);
  v->reason.phrase = kept;
  if (!reasons->keep_trace) return true;
  // A spare record of steps told before, its room grown when short.
  dts_trace *steps = reasons->spare_traces;
  if (steps != nullptr) {
    reasons->spare_traces = steps->next;
  } else {
    steps = static_cast<dts_trace *>(malloc(sizeof(dts_trace)));
    if (steps == nullptr) return false;
    // Null steps and no capacity make the first use grow the room, and the free of the old steps
    // then does nothing.
    steps->steps = trace{};
  }
  trace_step *copy = steps->steps.steps;
  size_t room = steps->steps.capacity;
  if (room < t.used) {
    // Spares go to values of every length: grown by doubling, they soon
    // hold any of them.
    const size_t wanted = room * 2 > t.used ? room * 2 : t.used < 16 ? 16 : t.used;
    // The old steps are not needed, so this is no realloc. From a room of 16, 20 steps get 32 and
    // 50 steps get 50; from none, 5 get 16.
    trace_step *grown = static_cast<trace_step *>(malloc(wanted * sizeof(trace_step)));
    if (grown == nullptr) {
      // Back on the list with its old room intact, so that the record keeps an owner.
      steps->next = reasons->spare_traces;
      reasons->spare_traces = steps;
      return false;
    }
    free(copy);
    copy = grown;
    room = wanted;
  }
  // Copied, because the runner may be loaded with another program before the violation is told.
  steps->ctx = runner->ctx;
  memcpy(steps->start, start, sizeof steps->start);
  memcpy(steps->finish, finish, sizeof steps->finish);
  // With no steps either pointer may be null, which memcpy does not allow even for zero bytes.
  if (t.used != 0) memcpy(copy, t.steps, t.used * sizeof(trace_step));
  // This also copies the working trace's pointer and capacity; the next two lines put the record's
  // own back, or both would own one array.
  steps->steps = t;
  steps->steps.steps = copy;
  steps->steps.capacity = room;
  steps->next = nullptr;
  v->trace = steps;
  return true;
}

void schema_reason_release(value_reasons *reasons, dts_violation *v) {
  v->reason.phrase = nullptr;
  if (v->trace != nullptr) {
    dts_trace *told = const_cast<dts_trace *>(v->trace);
    told->next = reasons->spare_traces;
    reasons->spare_traces = told;
    // Without this, a second call would link the record to itself in the spare list.
    v->trace = nullptr;
  }
}
