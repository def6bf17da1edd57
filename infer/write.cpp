// Rules go through the schema library's writer, and only a line that its
// reader takes back as the very rule is written as one.
#include "infer/write.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <dtcheck-schema.h>

#include "text/shown.h"

namespace {

// Orders by bytes, then by length: "lan" and "lan2" agree over the 3 common bytes, so the shorter
// comes first.
int compare_parts(std::string_view a, std::string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  // An empty view may hold a null pointer, which memcmp must not be given even for a length of 0.
  const int order = common == 0 ? 0 : memcmp(a.data(), b.data(), common);
  if (order != 0) return order;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// qsort passes the address of an array element, and the elements are themselves pointers to keys,
// hence the double dereference.
int compare_types(const void *a, const void *b) {
  const type_key &x = **static_cast<const type_key *const *>(a);
  const type_key &y = **static_cast<const type_key *const *>(b);
  const int order = compare_parts(x.package, y.package);
  return order != 0 ? order : compare_parts(x.type, y.type);
}

// Package and type must compare exactly as in compare_types: write_schema walks both arrays side
// by side and relies on each type's options standing together, in the order of the types.
int compare_options(const void *a, const void *b) {
  const option_key &x = **static_cast<const option_key *const *>(a);
  const option_key &y = **static_cast<const option_key *const *>(b);
  int order = compare_parts(x.package, y.package);
  if (order == 0) order = compare_parts(x.type, y.type);
  if (order == 0) order = compare_parts(x.option, y.option);
  return order;
}

// Package comes first so that one cursor can serve the packages in turn.
int compare_named(const void *a, const void *b) {
  const named_key &x = **static_cast<const named_key *const *>(a);
  const named_key &y = **static_cast<const named_key *const *>(b);
  const int order = compare_parts(x.package, y.package);
  return order != 0 ? order : compare_parts(x.name, y.name);
}

bool is_asked(const infer_request &request, std::string_view package) {
  // A request that lists no package asks for all of them.
  if (request.package_count == 0) return true;
  for (int32_t i = 0; i < request.package_count; ++i)
    if (package == request.packages[i]) return true;
  return false;
}

// Pointers to `count` records, sorted; null when out of memory.
template <typename T>
const T **sorted(const T *items, int32_t count, int (*compare)(const void *, const void *)) {
  // One element more than needed, so that a count of 0 does not ask for 0 bytes, where malloc may
  // answer null and look like a failure. The caller frees the array; the records stay where they
  // are, which keeps an option's index computable from its address.
  const T **out = static_cast<const T **>(malloc((static_cast<size_t>(count) + 1) * sizeof(T *)));
  if (out == nullptr) return nullptr;
  for (int32_t i = 0; i < count; ++i) out[i] = &items[i];
  if (count > 0) qsort(out, static_cast<size_t>(count), sizeof(T *), compare);
  return out;
}

// The state of one write_schema call. The buffers are scratch space reused from line to line, and
// write_schema frees them at its end; the book and the line table belong to the caller. Once
// `failed` is set it stays set, and it ends the walk over the types.
struct writer {
  const inference &in;
  const infer_request &request;
  FILE *out;
  const rule_outliers *found;
  schema_lines *lines;
  rule_book *book;                        // or null
  int32_t line_number;                    // of the line written last
  text_buffer line;                       // a comment
  text_buffer parts[4];                   // package, section or type, option, expression
  text_buffer formatted;                  // the rule's line
  bool failed;
};

// A line is done: its option, or -1, is noted.
void line_done(writer *w, int32_t option) {
  // Every line of the schema, blank ones and comments included, has to end here, or the entries of
  // line_option would no longer match the line numbers.
  fputc('\n', w->out);
  ++w->line_number;
  if (w->lines == nullptr) return;
  if (!reserve_one(&w->lines->line_option, w->lines->count, &w->lines->room)) return void(w->failed = true);
  if (w->lines->count == 0) w->lines->line_option[w->lines->count++] = -1;  // line 0
  if (!reserve_one(&w->lines->line_option, w->lines->count, &w->lines->room)) return void(w->failed = true);
  w->lines->line_option[w->lines->count++] = option;
}

void comment(writer *w) {
  if (w->line.failed) return void(w->failed = true);
  fputs("# ", w->out);
  put_shown(w->out, std::string_view(w->line.data, w->line.used));
  line_done(w, -1);
}

// The result points into `b` and holds until `b` is written again. After a failed allocation it is
// an empty string, not null, so callers have to look at b->failed as well.
const char *zero_terminated(text_buffer *b, std::string_view text) {
  b->used = 0;
  text_append(b, text);
  return b->failed ? "" : b->data;
}

// Null equals only null: an absent option and an empty one are different rules.
bool same_text(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(a, b) == 0;
}

// The rule of `section` (a name, or null for a rule by `type`), `option`
// and `expression` (null both for a section rule), formatted into `line`;
// whether the line reads back as the very rule. False with *failed set
// when out of memory.
bool format_rule(text_buffer parts[4], text_buffer *line, std::string_view package, const char *section,
                 const char *type, std::string_view option, bool required, std::string_view expression, bool *failed) {
  dts_rule r{};
  r.package = zero_terminated(&parts[0], package);
  r.section = section;
  r.type = type;
  // Absence is told by a null data pointer, not by length: a default string_view gives null, while
  // an empty text with an address is still passed as text. The section and type come in as
  // finished strings, since callers keep them in parts[1] or a buffer of their own, which is not
  // overwritten here.
  r.option = option.data() == nullptr ? nullptr : zero_terminated(&parts[2], option);
  r.required = required ? 1 : 0;
  r.expression = expression.data() == nullptr ? nullptr : zero_terminated(&parts[3], expression);
  // The writer answers 0 for a rule that would not read back and when its
  // own allocation failed; the allocator's errno tells the two apart.
  errno = 0;
  // The first call has no buffer and only measures; the second, below, writes into the room
  // reserved for that length and a terminator.
  const size_t length = dts_format_rule(&r, nullptr, 0);
  if (length == 0 && errno == ENOMEM) *failed = true;
  line->used = 0;
  text_reserve(line, length + 1);
  for (int i = 0; i < 4; ++i)
    if (parts[i].failed) *failed = true;
  // A rule the writer refuses without ENOMEM has length 0 and passes this point. It is turned down
  // further on, as an empty buffer holds no rule to match.
  if (line->failed || *failed) return *failed = true, false;
  errno = 0;
  // A length that differs from the measured one means the line is not used; it counts as a failure
  // only if memory ran out.
  if (dts_format_rule(&r, line->data, length + 1) != length) return *failed = errno == ENOMEM || *failed, false;
  line->used = length;
  dts_schema *back = nullptr;
  dts_rule got{};
  const int loaded = dts_load_buffer("rule", line->data, length, &back, nullptr, nullptr);
  // Short of memory, the line is not known to read back or not.
  if (loaded == DTS_ERR_MEMORY) return dts_free(back), *failed = true, false;
  // The order matters: `got` is compared only after exactly one rule was loaded and fetched, and
  // `back` is freed only after the comparison. `required` is compared as a truth value, the texts
  // with null kept apart from empty.
  const bool reads_back = loaded == DTS_OK && dts_rule_count(back) == 1 && dts_rule_at(back, 0, &got) == DTS_OK &&
                          same_text(got.package, r.package) && same_text(got.section, r.section) &&
                          same_text(got.type, r.type) && same_text(got.option, r.option) &&
                          (got.required != 0) == required && same_text(got.expression, r.expression);
  dts_free(back);
  return reads_back;
}

// A rule as a line, or a comment when the line would not read back as the
// rule; an option's (option_index, with the book) is formatted once.
void rule(writer *w, std::string_view package, const char *section, const char *type, std::string_view option,
          bool required, std::string_view expression, bool as_comment, int32_t option_index = -1) {
  // Rules for sections and types pass no option_index, so they are formatted anew in w->formatted
  // on each write.
  option_rule *kept = option_index >= 0 && w->book != nullptr ? &w->book->rules[option_index] : nullptr;
  bool reads_back = false;
  const text_buffer *line = &w->formatted;
  // reads_back has three states: -1 is not formatted yet, 0 and 1 are answers to reuse.
  // decide_rule must have run on the entry before, since it sets the -1.
  if (kept != nullptr && kept->reads_back >= 0) {
    reads_back = kept->reads_back == 1;
    line = &kept->line;
  } else if (kept != nullptr) {
    // Formatted straight into the book's own buffer, so the line outlives this writer and serves
    // the next write.
    reads_back = format_rule(w->parts, &kept->line, package, section, type, option, required, expression, &w->failed);
    kept->reads_back = reads_back ? 1 : 0;
    line = &kept->line;
  } else {
    reads_back = format_rule(w->parts, &w->formatted, package, section, type, option, required, expression, &w->failed);
  }
  // Nothing has been printed yet, so running out of memory leaves no half-written rule.
  if (w->failed) return;
  if (!reads_back) {
    w->line.used = 0;
    text_append(&w->line, "no rule: it would not read back as written");
    return comment(w);
  }
  // A rule written as a comment still takes one line but is mapped to -1, so no option is found on
  // it.
  if (as_comment) fputs("# ", w->out);
  fwrite(line->data, 1, line->used, w->out);
  line_done(w, as_comment ? -1 : option_index);
}

// Sets packages apart with an empty line, and explains the commented rules when some tree lacks
// the package.
void package_header(writer *w, const package_key &package) {
  line_done(w, -1);
  if (package.trees == w->in.tree_count) return;
  // --schema reports a package file that is not there.
  w->line.used = 0;
  text_append(&w->line, package.name);
  text_append(&w->line, ": in ");
  text_append_number(&w->line, package.trees);
  text_append(&w->line, " of ");
  text_append_number(&w->line, w->in.tree_count);
  text_append(&w->line, " trees; --schema reports a missing package file, so its rules are comments");
  comment(w);
}

// A section in every tree, over at least the minimum of them, is required.
bool in_every_tree(const writer &w, int32_t trees) {
  // With 3 trees and a minimum of 5, a section found in all 3 is still not required.
  return trees == w.in.tree_count && trees >= w.request.min_sections;
}

// `at` is the caller's cursor into the sorted names; it moves past this package's names even where
// no rule is written.
void named_rules(writer *w, const named_key *const *named, int32_t count, int32_t *at, std::string_view package,
                 bool optional) {
  for (; *at < count && named[*at]->package == package; ++*at) {
    const named_key &n = *named[*at];
    if (!in_every_tree(*w, n.trees)) continue;
    w->line.used = 0;
    text_append(&w->line, n.package);
    text_append(&w->line, ".");
    text_append(&w->line, n.name);
    text_append(&w->line, ": a section in every tree");
    comment(w);
    rule(w, n.package, zero_terminated(&w->parts[1], n.name), nullptr, {}, true, {}, optional);
  }
}

// The count is written for every type, the rule only when the type is in every tree.
void type_rules(writer *w, const type_key &t, bool optional) {
  w->line.used = 0;
  text_append(&w->line, t.package);
  text_append(&w->line, ".@");
  text_append(&w->line, t.type);
  text_append(&w->line, ": ");
  text_append_number(&w->line, t.sections);
  text_append(&w->line, t.sections == 1 ? " section in " : " sections in ");
  text_append_number(&w->line, t.trees);
  text_append(&w->line, " of ");
  text_append_number(&w->line, w->in.tree_count);
  text_append(&w->line, " trees");
  comment(w);
  if (in_every_tree(*w, t.trees)) rule(w, t.package, nullptr, zero_terminated(&w->parts[1], t.type), {}, true, {}, optional);
}

void write_option(writer *w, const option_key &o, bool optional) {
  // Valid only because `o` refers into in.options itself: the sorted array holds pointers, not
  // copies. The same index serves the book and the outliers.
  const int32_t index = static_cast<int32_t>(&o - w->in.options);
  option_rule *kept = w->book != nullptr ? &w->book->rules[index] : nullptr;
  // With a book the decision is made once and reused; without one it is made anew on each write.
  if (kept != nullptr && !kept->decided) decide_rule(w->in, w->request, index, kept);
  const option_decision d = kept != nullptr ? kept->decision : decide_option(w->in, o, w->request.min_sections);
  w->line.used = 0;
  text_append(&w->line, o.option);
  text_append(&w->line, ": ");
  write_evidence(&w->line, w->in, o, d, w->found != nullptr ? w->found[index] : rule_outliers{});
  comment(w);
  // An undecided option still leaves its evidence in the schema, as a comment without a rule.
  if (d.chosen.kind == DECIDED_NOTHING) return;
  // Used only without a book. With one, the expression belongs to the book, `own` stays empty and
  // freeing its null pointer does nothing.
  text_buffer own{};
  if (kept == nullptr) write_expression(&own, w->in, d);
  const text_buffer &expression = kept != nullptr ? kept->expression : own;
  if (expression.failed) {
    w->failed = true;
  } else {
    rule(w, o.package, nullptr, zero_terminated(&w->parts[1], o.type), o.option, d.required,
         std::string_view(expression.data, expression.used), optional, index);
  }
  free(own.data);
}

}  // namespace

void decide_rule(const inference &in, const infer_request &request, int32_t option, option_rule *rule) {
  rule->decided = true;
  rule->decision = decide_option(in, in.options[option], request.min_sections);
  // Must be set here: rule_book_start zeroes the entries, and rule would take 0 for a line already
  // found not to read back.
  rule->reads_back = -1;
  rule->expression.used = 0;
  if (rule->decision.chosen.kind != DECIDED_NOTHING) write_expression(&rule->expression, in, rule->decision);
}

// Fills the book ahead of writing, so that write_schema finds the decisions and lines ready.
// Entries that a write has already decided or formatted are kept as they are.
bool prepare_rules(const inference &in, const infer_request &request, rule_book *book) {
  text_buffer parts[4] = {}, type{};
  bool failed = false;
  for (int32_t k = 0; k < in.option_count && !failed; ++k) {
    const option_key &o = in.options[k];
    // Entries of packages not asked for stay undecided and unchecked.
    if (!is_asked(request, o.package)) continue;
    option_rule &r = book->rules[k];
    if (!r.decided) decide_rule(in, request, k, &r);
    if (r.expression.failed) failed = true;
    if (failed || r.decision.chosen.kind == DECIDED_NOTHING) continue;
    if (r.reads_back < 0) {
      const bool back = format_rule(parts, &r.line, o.package, nullptr, zero_terminated(&type, o.type), o.option,
                                    r.decision.required, std::string_view(r.expression.data, r.expression.used), &failed);
      r.reads_back = back ? 1 : 0;
    }
    const package_key &package = in.packages[key_find(&in.by_package, o.package)];
    // Mirrors what write_schema does: a rule that does not read back, or whose package some tree
    // lacks, comes out as a comment and is not to be applied.
    r.checked = r.reads_back == 1 && package.trees == in.tree_count;
  }
  for (text_buffer &b : parts) free(b.data);
  free(type.data);
  return !failed && !type.failed;
}

bool rule_book_start(rule_book *book, int32_t options) {
  // The extra entry avoids a request for 0 bytes. Zeroed entries mean undecided, with empty
  // buffers.
  book->rules = static_cast<option_rule *>(calloc(static_cast<size_t>(options) + 1, sizeof(option_rule)));
  book->count = options;
  return book->rules != nullptr;
}

// Also works on a book whose start failed, and resets it, so a second release does nothing.
void rule_book_release(rule_book *book) {
  for (int32_t i = 0; book->rules != nullptr && i < book->count; ++i) {
    free(book->rules[i].expression.data);
    free(book->rules[i].line.data);
  }
  free(book->rules);
  *book = rule_book{};
}

bool write_schema(const inference &in, const infer_request &request, FILE *out, const rule_outliers *found,
                  schema_lines *lines, rule_book *book) {
  const type_key **types = sorted(in.types, in.type_count, compare_types);
  const option_key **options = sorted(in.options, in.option_count, compare_options);
  const named_key **named = sorted(in.named, in.named_count, compare_named);
  // If any of the three arrays is missing the writer starts as failed: the header line and the
  // loop are skipped and control falls through to the frees, which accept null.
  writer w{in, request, out, found, lines, book, 0, {}, {}, {}, types == nullptr || options == nullptr || named == nullptr};
  text_append(&w.line, "inferred by dtcheck --infer from ");
  text_append_number(&w.line, in.tree_count);
  text_append(&w.line, in.tree_count == 1 ? " tree" : " trees");
  text_append(&w.line, "; required: in every section of its type, over at least ");
  text_append_number(&w.line, request.min_sections);
  text_append(&w.line, request.min_sections == 1 ? " section" : " sections");
  if (!w.failed) comment(&w);
  int32_t option_at = 0, named_at = 0;
  for (int32_t t = 0; t < in.type_count && !w.failed; ++t) {
    const type_key &type = *types[t];
    const bool new_package = t == 0 || compare_parts(types[t - 1]->package, type.package) != 0;
    const package_key &package = in.packages[key_find(&in.by_package, type.package)];
    // Passed on as as_comment: in a package found in 2 of 3 trees, the rules are written behind a
    // "# ".
    const bool optional = package.trees < in.tree_count;
    // Names of packages not asked for are never consumed by named_rules, so the cursor has to skip
    // them here.
    const bool asked = is_asked(request, type.package);
    // Named sections and options come in the same order as the types.
    while (named_at < in.named_count && compare_parts(named[named_at]->package, type.package) < 0) ++named_at;
    if (new_package && asked) {
      package_header(&w, package);
      named_rules(&w, named, in.named_count, &named_at, type.package, optional);
    }
    if (asked) type_rules(&w, type, optional);
    // The cursor moves even when the package is not asked for; otherwise it would stay on those
    // options, and no later type would match.
    for (; option_at < in.option_count && &in.types[options[option_at]->type_key] == &type; ++option_at)
      if (asked) write_option(&w, *options[option_at], optional);
  }
  for (text_buffer &b : w.parts) free(b.data);
  free(w.line.data);
  free(w.formatted.data);
  free(types);
  free(options);
  free(named);
  return !w.failed;
}
