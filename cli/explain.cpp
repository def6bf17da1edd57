/*
 * Turns a recorded trace into readable lines, one step a line, indented by depth. Each line gives
 * the part of the value seen where it differs from the level above, the node as written, then the
 * verdict with its notes in parentheses and, for a rejected leaf, the reason. Steps must come
 * parent first, since each level is compared with what the level above last stored. The caret
 * printer at the end is separate and works from the expression alone.
 */
#include "cli/explain.h"

#include <stdlib.h>
#include <string.h>

#include "cli/bulk.h"
#include "cli/reason_text.h"
#include "text/shown.h"

namespace {

// Depth 0 already gets two spaces, which sets the trace in from its result line; depth 2 gets six.
void indent(FILE *out, int32_t depth) {
  for (int32_t i = 0; i <= depth; ++i) fputs("  ", out);
}

void put_quoted(FILE *out, std::string_view text) {
  putc('"', out);
  put_shown(out, text);
  putc('"', out);
}

// The notes after a verdict, in parentheses, separated by "; ".
struct notes_writer {
  FILE *out;
  bool any = false;
  // Writes the separator at once, so it is called only when a note surely follows; close then ends
  // the parenthesis, or writes nothing when there was no note.
  FILE *next() {
    fputs(any ? "; " : " (", out);
    any = true;
    return out;
  }
  void close() {
    if (any) putc(')', out);
  }
};

// What a combinator did with its arguments: "tried 1 of 2", "at piece 3 of 5".
void put_progress(notes_writer *notes, const dt_node &node, const trace_step &step) {
  if (node.kind != NODE_CALL) return;
  const dt_combinator combinator = dt_combinator_of(node.checker);
  if (combinator == DT_CHECKS_VALUE) return;
  if (node.count == 0) {
    fputs("no argument", notes->next());
  } else if (combinator == DT_ANY || combinator == DT_EVERY) {
    fprintf(notes->next(), "tried %d of %d", step.tried, node.count);
  } else if (combinator == DT_EACH_PIECE) {
    if (!step.accepted) {
      fprintf(notes->next(), "at piece %d of %d", step.tried, step.cut);
    } else if (step.cut == 0) {
      fputs("no piece", notes->next());
    } else {
      fprintf(notes->next(), "%d piece%s", step.cut, step.cut == 1 ? "" : "s");
    }
  }
}

reason_subject subject_of(const reason_source &p, const trace_step &step, std::string_view value) {
  return reason_subject{p.ctx, step.node, p.written(step.node), step_text(value, step)};
}

// A leaf, which reads the value itself: a checker or a literal.
bool is_leaf(const dt_node &node) {
  return node.kind != NODE_CALL || dt_combinator_of(node.checker) == DT_CHECKS_VALUE;
}

void put_verdict(FILE *out, const reason_source &p, const trace_step &step, std::string_view value) {
  const dt_node &node = p.ctx->nodes[step.node];
  fputs(step.accepted ? "accepted" : "rejected", out);
  notes_writer notes{out};
  put_progress(&notes, node, step);
  dt_reason told[DT_MAX_NOTES];
  const int32_t count = call_notes(*p.ctx, step.node, told);
  for (int32_t i = 0; i < count; ++i) put_reason_shown(notes.next(), told[i], subject_of(p, step, value));
  if (step.accepted) {
    if (step.recorded) {
      fprintf(notes.next(), "records %s", result_name(step.code));
    } else if (step.code == DTR_NONE) {
      fputs("no code recorded", notes.next());
    } else {
      fputs(result_name(step.code), notes.next());
      if (step.origin >= 0) {
        fputs(", recorded by ", out);
        put_shown(out, p.written(step.origin));
      }
    }
  }
  notes.close();
  // Only a leaf gives its reason on its line; a combinator's rejection is left to its progress
  // note and the steps under it.
  if (!step.accepted && is_leaf(node)) {
    fputs(": ", out);
    put_reason_shown(out, step.reason, subject_of(p, step, value));
  }
}

}  // namespace

void explain_text(FILE *out, const explained_program &program, const trace &t, std::string_view value) {
  explain_text(out, source_of(program), t, value);
}

void explain_text(FILE *out, const reason_source &p, const trace &t, std::string_view value) {
  if (t.used == 0 && t.left_out == 0) {
    indent(out, 0);
    fputs("(empty value: nothing is evaluated)\n", out);
    return;
  }
  // What each open level saw, to show a value only where it changes.
  size_t offset[DT_MAX_NODES] = {};
  size_t length[DT_MAX_NODES] = {};
  size_t in_gaps = 0;
  for (size_t i = 0; i < t.used; ++i) {
    const trace_step &step = t.steps[i];
    const int32_t depth = step.depth < DT_MAX_NODES ? step.depth : DT_MAX_NODES - 1;
    if (step.node < 0) {
      indent(out, depth);
      fprintf(out, "... %zu steps not shown\n", step.left_out);
      in_gaps += step.left_out;
      continue;
    }
    offset[depth] = step.offset;
    length[depth] = step.length;
    indent(out, depth);
    if (step.piece != 0) fprintf(out, "[%d of %d] ", step.piece, step.of);
    // With the parent at offset 0, length 5, a child at offset 0, length 3 has moved and its text
    // is quoted; a child that saw the same 5 bytes is not quoted, unless it is a piece.
    const bool moved = depth > 0 && (step.offset != offset[depth - 1] || step.length != length[depth - 1]);
    if (step.piece != 0 || moved || i == 0) {
      put_quoted(out, step_text(value, step));
      fputs("  ", out);
    }
    put_shown(out, p.written(step.node));
    fputs("  ", out);
    put_verdict(out, p, step, value);
    putc('\n', out);
  }
  // left_out counts the gaps as well: with 12 left out and 5 already told in gaps, this says 7
  // more.
  if (t.left_out > in_gaps) {
    indent(out, 0);
    fprintf(out, "... %zu more steps not shown\n", t.left_out - in_gaps);
  }
}

void show_stop(FILE *out, const char *code, const char *stopped) {
  fputs("dtcheck: ", out);
  put_shown(out, code);
  putc('\n', out);
  if (stopped == nullptr) return;
  // The caret stands under the shown form, whose escapes are wider.
  char *shown = nullptr;
  size_t width = 0;
  FILE *measure = open_memstream(&shown, &width);
  if (measure != nullptr) {
    // Writes the part before the stop into memory only to learn its shown length. fclose must come
    // before width is used, as it settles the size. Without the stream, width stays 0 and the
    // caret falls under the expression's first character.
    put_shown(measure, std::string_view(code, static_cast<size_t>(stopped - code)));
    fclose(measure);
    free(shown);
  }
  fprintf(out, "%*s^\n", static_cast<int>(width + strlen("dtcheck: ")), "");
}
