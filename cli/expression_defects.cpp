/*
 * Finds calls in a compiled expression whose arguments do not fit the row's written form. That
 * form, a string such as "range(min, max)", is parsed into a signature for each call, and the
 * number and kinds of the node's arguments are compared with it. A teller shared by the checks
 * writes each fault with a caret and keeps the count returned. An element the compiler left out
 * and an empty expression are told before the calls.
 */
#include "cli/expression_defects.h"

#include <string.h>

#include <string_view>

#include "cli/diagnostics.h"
#include "engine/context.h"
#include "engine/vocabulary.h"
#include "text/shown.h"

namespace {

enum class wants : uint8_t { any, number, text };

struct parameter {
  std::string_view name;
  bool optional;
  wants kind;
};

// What a row's call as written takes: "range(min, max)", "uci(package,
// section[, option])", "integer[(base)]", "or(type, ...)".
struct signature {
  parameter parameters[4] = {};
  int32_t count = 0;
  int32_t required = 0;
  bool more = false;  // "...": any number past the last
};

// Names not listed here, such as "type", give any, which accepts each kind of argument.
wants kind_of(std::string_view name) {
  for (const char *number : {"min", "max", "minimum", "maximum", "base"})
    if (name.compare(number) == 0) return wants::number;
  for (const char *text : {"pattern", "package", "section", "option"})
    if (name.compare(text) == 0) return wants::text;
  return wants::any;
}

// Words count only after "(", and those within "[" are optional: "uci(package, section[, option])"
// gives count 3 and required 2, while "integer[(base)]" gives 1 and 0, as its bracket opens before
// the parenthesis.
signature read_signature(const char *written) {
  signature s;
  int32_t depth = 0;
  bool inside = false;
  for (const char *p = written; *p != '\0';) {
    if (*p == '[') ++depth;
    if (*p == ']') --depth;
    if (*p == '(') inside = true;
    if (inside && *p >= 'a' && *p <= 'z') {
      const char *start = p;
      while (*p >= 'a' && *p <= 'z') ++p;
      const std::string_view name(start, static_cast<size_t>(p - start));
      if (s.count < 4) s.parameters[s.count++] = parameter{name, depth > 0, kind_of(name)};
      if (depth == 0) ++s.required;
      // p already stands on the character after the word, which may be a bracket; stepping on
      // would miss it and spoil the depth.
      continue;
    }
    if (inside && strncmp(p, "...", 3) == 0) s.more = true;
    ++p;
  }
  return s;
}

struct teller {
  FILE *out;
  const char *code;
  const explained_program &program;
  int told = 0;

  std::string_view text(int32_t node) const { return node_text(program, node); }

  void open_line() {
    fputs("dtcheck: ", out);
    ++told;
  }
  void close_line(const char *at) {
    putc('\n', out);
    show_stop(out, code, at);
  }
};

const char *plural(int32_t n) { return n == 1 ? "" : "s"; }

void check_call(teller &t, int32_t at) {
  const dt_context &ctx = t.program.program.ctx;
  const dt_node &node = ctx.nodes[at];
  // The checker's row number indexes the vocabulary, so both tables must keep the same order.
  const char *written = dt_vocabulary[node.checker - dt_checkers].arguments;
  const signature s = read_signature(written);
  const char *start = t.program.notes.start[at];
  // parameters[node.count] is the first one missing: range(5) has one argument, so index 1 names
  // "max" and the line says that 2 are needed.
  if (node.count < s.required) {
    t.open_line();
    fputs("'", t.out);
    put_shown(t.out, t.text(at));
    if (node.count == 0)
      fputs("' has no argument", t.out);
    else
      fprintf(t.out, "' lacks its %.*s", static_cast<int>(s.parameters[node.count].name.size()),
              s.parameters[node.count].name.data());
    fprintf(t.out, ": %s takes %s%d argument%s", written, s.more ? "at least " : "", s.required,
            plural(s.required));
    t.close_line(start);
  } else if (!s.more && node.count > s.count) {
    t.open_line();
    fputs("'", t.out);
    put_shown(t.out, t.text(at));
    fprintf(t.out, "' has %d argument%s: %s takes ", node.count, plural(node.count), written);
    if (s.count == 0)
      fputs("none", t.out);
    else
      fprintf(t.out, "%s%d", s.count > s.required ? "at most " : "", s.count);
    fprintf(t.out, ", and ignores argument %d", s.count + 1);
    if (node.count > s.count + 1) fputs(" on", t.out);
    t.close_line(start);
  }
  // The first argument is the node right after the call, and `next` leads from each to its
  // sibling, past any nested arguments.
  int32_t argument = at + 1;
  for (int32_t place = 1; place <= node.count && argument < ctx.used; ++place) {
    const dt_node &given = ctx.nodes[argument];
    const wants kind = place <= s.count ? s.parameters[place - 1].kind : wants::any;
    const bool wrong = (kind == wants::number && given.kind != NODE_NUMBER) ||
                       (kind == wants::text && given.kind != NODE_STRING);
    if (wrong) {
      const parameter &p = s.parameters[place - 1];
      t.open_line();
      fprintf(t.out, "argument %d of '", place);
      put_shown(t.out, t.text(at));
      fprintf(t.out, "', its %.*s, is not %s", static_cast<int>(p.name.size()), p.name.data(),
              kind == wants::number ? "a number" : "a quoted text");
      if (p.optional && kind == wants::number) fputs(" and is skipped", t.out);
      t.close_line(t.program.notes.start[argument]);
    }
    argument = given.next;
  }
}

}  // namespace

int tell_expression_defects(FILE *out, const char *code, const explained_program &program) {
  teller t{out, code, program};
  const dt_compile_notes &notes = program.notes;
  const dt_context &ctx = program.program.ctx;
  if (notes.left.why != DT_LEFT_NONE && notes.left.start != nullptr) {
    warn_left_element(out, code, notes);
    // warn_left_element does not pass through open_line, so its line is counted here; that also
    // keeps the empty-expression line below from following it.
    ++t.told;
  }
  // Node 0 is the "or" around the top-level elements.
  if (ctx.used > 0 && ctx.nodes[0].count == 0 && t.told == 0) {
    t.open_line();
    fputs("the expression has no element, so no value matches it", out);
    t.close_line(code);
  }
  // Starts past the implicit node 0. Nested calls are nodes of their own, so this flat walk
  // reaches them too.
  for (int32_t at = 1; at < ctx.used; ++at)
    if (ctx.nodes[at].kind == NODE_CALL) check_call(t, at);
  return t.told;
}
