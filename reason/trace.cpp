#include "reason/trace.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engine/observer.h"

namespace {

// What an open node sees, and the piece of "list" it has just handed down.
struct frame {
  int32_t step;  // -1 when the step was left out
  const char *text;
  size_t offset;
  size_t length;
  int32_t tried;
  int32_t cut;
  bool has_piece;
  const char *piece_text;
  size_t piece_offset;
  size_t piece_length;
  int32_t piece;
};

struct collector {
  const dt_context *ctx;
  trace *out;
  frame open[DT_MAX_NODES];
  int32_t depth;
  int32_t too_deep;  // entries past the frames, never expected
  int32_t last_recorder;
};

// Drops every finished subtree below the open nodes, each run of them for
// one step that counts them (a gap), and keeps the open nodes: what decides
// an answer is what was evaluated last, the open nodes and their latest
// arguments or pieces.
void drop_finished(collector *c) {
  trace *t = c->out;
  size_t kept = 0;
  size_t read = 0;
  for (int32_t level = 0; level <= c->depth; ++level) {
    const size_t end = level < c->depth ? static_cast<size_t>(c->open[level].step) : t->used;
    size_t dropped = 0;
    for (size_t i = read; i < end; ++i) {
      const trace_step &gone = t->steps[i];
      dropped += gone.node < 0 ? gone.left_out : 1;
      if (gone.node >= 0) t->left_out += 1;
    }
    if (dropped != 0) {
      trace_step gap{};
      gap.node = -1;
      gap.depth = level;
      gap.origin = -1;
      gap.accepted = true;
      gap.left_out = dropped;
      t->steps[kept++] = gap;
    }
    if (level == c->depth) break;
    t->steps[kept] = t->steps[end];
    c->open[level].step = static_cast<int32_t>(kept++);
    read = end + 1;
  }
  t->used = kept;
}

bool append(collector *c, const trace_step &step) {
  trace *t = c->out;
  // Once memory runs out, every later step is left out, so the tree has no holes.
  if (t->cut_short) return false;
  if (t->used == TRACE_STEP_LIMIT) drop_finished(c);
  if (t->used == TRACE_STEP_LIMIT) {
    t->cut_short = true;
    return false;
  }
  if (t->used == t->capacity) {
    const size_t grown = t->capacity == 0 ? 64 : t->capacity * 2;
    void *steps = realloc(t->steps, grown * sizeof *t->steps);
    if (steps == nullptr) {
      t->cut_short = true;
      t->out_of_memory = true;
      return false;
    }
    t->steps = static_cast<trace_step *>(steps);
    t->capacity = grown;
  }
  t->steps[t->used++] = step;
  return true;
}

// Where `text` lies within `seen`, which holds it when it is the same text
// or the later part of it that "neg" hands down.
bool lies_within(const char *text, const frame &seen) {
  const auto at = reinterpret_cast<uintptr_t>(text);
  const auto start = reinterpret_cast<uintptr_t>(seen.text);
  return at >= start && at - start <= seen.length;
}

void enter(collector *c, const dt_event &event) {
  if (c->depth == DT_MAX_NODES) {  // deeper than any program nests
    c->too_deep += 1;
    c->out->left_out += 1;
    return;
  }
  frame &seen = c->open[c->depth];
  trace_step step{};
  if (c->depth > 0) {
    frame &parent = c->open[c->depth - 1];
    parent.tried += 1;
    seen = parent;
    if (parent.has_piece) {
      seen.text = parent.piece_text;
      seen.offset = parent.offset + parent.piece_offset;
      seen.length = parent.piece_length;
      step.piece = parent.piece;
      step.of = parent.cut;
      parent.has_piece = false;
    }
    if (lies_within(event.value, seen)) {
      const size_t skipped = static_cast<size_t>(event.value - seen.text);
      seen.offset += skipped;
      seen.length -= skipped;
    }
  }
  seen.text = event.value;
  seen.tried = 0;
  seen.cut = 0;
  seen.has_piece = false;
  step.node = event.node;
  step.depth = c->depth;
  step.offset = seen.offset;
  step.length = seen.length;
  step.origin = -1;
  seen.step = -1;
  if (append(c, step)) {
    seen.step = static_cast<int32_t>(c->out->used - 1);
  } else {
    c->out->left_out += 1;
  }
  c->depth += 1;
}

void leave(collector *c, const dt_event &event) {
  if (c->too_deep > 0) {
    c->too_deep -= 1;
    return;
  }
  if (c->depth == 0) return;
  const frame &done = c->open[--c->depth];
  const dt_node &node = c->ctx->nodes[event.node];
  // As dt_invoke and the literal match record: on acceptance, a row's own code.
  const bool recorded =
      event.accepted && (node.kind != NODE_CALL || node.checker->result != DTR_NONE);
  const int32_t origin = recorded ? event.node : c->last_recorder;
  if (recorded) c->last_recorder = event.node;
  if (done.step < 0) return;
  trace_step &step = c->out->steps[done.step];
  step.accepted = event.accepted;
  step.code = event.result;
  step.recorded = recorded;
  step.origin = event.result == DTR_NONE ? -1 : origin;
  step.tried = done.tried;
  step.cut = done.cut;
  step.reason = event.accepted ? dt_reason{} : event.reason;
  if (!event.accepted && node.kind == NODE_CALL && dt_combinator_of(node.checker) != DT_CHECKS_VALUE)
    step.reason = dt_combinator_reason(node, done.tried, done.cut);
}

void piece(collector *c, const dt_event &event) {
  if (c->depth == 0) return;
  frame &list = c->open[c->depth - 1];
  list.has_piece = true;
  list.piece_text = event.value;
  list.piece_offset = event.offset;
  list.piece_length = event.length;
  list.piece = event.piece;
  list.cut = event.pieces;
}

void notify(void *state, const dt_event *event) {
  collector *c = static_cast<collector *>(state);
  switch (event->kind) {
    case DT_EVENT_ENTER: enter(c, *event); break;
    case DT_EVENT_LEAVE: leave(c, *event); break;
    case DT_EVENT_PIECE: piece(c, *event); break;
    default: break;
  }
}

// Runs `program` in `*config`, or in a store context of its own when
// config is null.
dt_result run_traced(dt_program *program, const char *value, uci_context *const *config, trace *out) {
  out->used = 0;
  out->left_out = 0;
  out->cut_short = false;
  out->out_of_memory = false;
  // Only the first frame is set: a deeper one is copied from its parent
  // when entered, so zeroing every frame would cost more than the run.
  collector c;
  c.ctx = &program->ctx;
  c.out = out;
  c.depth = 0;
  c.too_deep = 0;
  c.last_recorder = -1;
  c.open[0] = frame{};
  // The first node sees the whole value.
  c.open[0].text = value;
  c.open[0].length = value == nullptr ? 0 : strlen(value);
  const dt_observer observer{notify, &c, dt_explainers};
  if (config == nullptr) return dt_run_observed(program, value, &observer);
  return dt_run_in(program, value, *config, &observer);
}

}  // namespace

dt_result trace_run(dt_program *program, const char *value, trace *out) {
  return run_traced(program, value, nullptr, out);
}

dt_result trace_run_in(dt_program *program, const char *value, uci_context *config, trace *out) {
  return run_traced(program, value, &config, out);
}

void trace_free(trace *t) {
  free(t->steps);
  *t = trace{};
}
