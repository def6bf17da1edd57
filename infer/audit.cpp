// A value's verdict depends on its text alone but for references: each
// distinct text of an option is judged once (by the type row's bit that
// the reading already set, or by the rule's program), a reference in its
// own tree's store. The order is the check's: per tree the packages by
// name, per package its sections in file order, a section's missing
// options before its values, and what came out of line order (a section
// given twice) sorted by line at the package's end.
#include "infer/audit.h"

#include <stdlib.h>
#include <string.h>

#include "engine/entry.h"
#include "infer/type_order.h"
#include "platform/uci/uci.h"

namespace {

struct found {
  int32_t option;
  dts_violation v;
};

struct auditor {
  const inference &in;
  const rule_book &book;
  audit_fn tell;
  void *data;
  int32_t tree;
  found *pending;
  int64_t used, room;
  int last_told;  // the line of the package's last violation told, or -1
  bool in_order;
  bool stopped, failed;
};

bool line_before(int x, int y) { return static_cast<unsigned>(x) - 1u < static_cast<unsigned>(y) - 1u; }

void report(auditor *a, int32_t option, const dts_violation &v) {
  if (!reserve_one(&a->pending, a->used, &a->room)) return void(a->failed = true);
  a->pending[a->used++] = found{option, v};
}

void tell_pending(auditor *a) {
  for (int64_t i = 0; i < a->used && !a->stopped; ++i)
    if (!a->tell(a->data, a->pending[i].option, a->tree, a->pending[i].v)) a->stopped = true;
  if (a->used > 0) a->last_told = a->pending[a->used - 1].v.line;
  a->used = 0;
}

// As the check tells a section's violations: at once while they follow
// those told before in line order, else kept for the package's end.
void tell_section(auditor *a) {
  if (!a->in_order || a->used == 0) return;
  int last = a->last_told;
  for (int64_t i = 0; i < a->used; ++i) {
    if (last >= 0 && line_before(a->pending[i].v.line, last)) {
      a->in_order = false;
      return;
    }
    last = a->pending[i].v.line;
  }
  tell_pending(a);
}

// A stable merge sort by line, the file as a whole (line 0) last.
void tell_package(auditor *a) {
  bool sorted = true;
  for (int64_t i = 1; i < a->used && sorted; ++i) sorted = !line_before(a->pending[i].v.line, a->pending[i - 1].v.line);
  if (!sorted) {
    found *spare = static_cast<found *>(malloc(static_cast<size_t>(a->used) * sizeof(found)));
    if (spare == nullptr) return void(a->failed = true);
    found *from = a->pending, *to = spare;
    const int64_t count = a->used;
    for (int64_t width = 1; width < count; width *= 2) {
      for (int64_t start = 0; start < count; start += 2 * width) {
        const int64_t middle = start + width < count ? start + width : count;
        const int64_t stop = start + 2 * width < count ? start + 2 * width : count;
        int64_t left = start, right = middle, out = start;
        while (left < middle && right < stop)
          to[out++] = line_before(from[right].v.line, from[left].v.line) ? from[right++] : from[left++];
        while (left < middle) to[out++] = from[left++];
        while (right < stop) to[out++] = from[right++];
      }
      found *swap = from;
      from = to;
      to = swap;
    }
    if (from != a->pending) memcpy(a->pending, from, static_cast<size_t>(count) * sizeof(found));
    free(spare);
  }
  tell_pending(a);
}

// Rules by option: whether each value is taken, and what a section must hold.
struct verdicts {
  signed char *of_text;    // by inference::texts index: 1 taken, 0 not, -1 judged in its tree
  dt_program **programs;   // by option: a reference rule's program
  int32_t *required;       // the required checked options, by type and option name
  int32_t *required_start; // by type: its first in `required`; the next type's ends it
  int64_t *seen;           // by option: the section that last held it
};

int compare_required(const void *a, const void *b) {
  const option_key &x = **static_cast<const option_key *const *>(a);
  const option_key &y = **static_cast<const option_key *const *>(b);
  if (x.type_key != y.type_key) return x.type_key < y.type_key ? -1 : 1;
  const size_t common = x.option.size() < y.option.size() ? x.option.size() : y.option.size();
  const int order = common == 0 ? 0 : memcmp(x.option.data(), y.option.data(), common);
  if (order != 0) return order;
  return x.option.size() < y.option.size() ? -1 : x.option.size() > y.option.size() ? 1 : 0;
}

bool judge_texts(const inference &in, const rule_book &book, verdicts *v) {
  dt_program scratch;
  for (int32_t k = 0; k < in.option_count; ++k) {
    const option_rule &r = book.rules[k];
    if (!r.checked) continue;
    const facet_view texts = texts_of(in, in.options[k].whole);
    const facet_decision &c = r.decision.chosen;
    if (c.kind == DECIDED_REFERENCE) {
      v->programs[k] = static_cast<dt_program *>(malloc(sizeof(dt_program)));
      dt_compile_notes notes;
      notes.quiet = true;
      if (v->programs[k] == nullptr || !dt_prepare(v->programs[k], r.expression.data, &notes)) return false;
      for (int32_t i = 0; i < texts.count; ++i) v->of_text[texts.at[i]] = -1;
      continue;
    }
    if (c.kind == DECIDED_TYPE && !r.decision.as_list) {
      // The row's program is the rule's: the reading ran it on each text.
      for (int32_t i = 0; i < texts.count; ++i) v->of_text[texts.at[i]] = text_fits(in, in.texts[texts.at[i]], c.row);
      continue;
    }
    dt_compile_notes notes;
    notes.quiet = true;
    if (!dt_prepare(&scratch, r.expression.data, &notes)) return false;
    for (int32_t i = 0; i < texts.count; ++i)
      v->of_text[texts.at[i]] = dt_run(&scratch, in.texts[texts.at[i]].text.data()) != DTR_NONE;
  }
  return true;
}

bool order_required(const inference &in, const rule_book &book, verdicts *v) {
  const option_key **keys = static_cast<const option_key **>(malloc((static_cast<size_t>(in.option_count) + 1) * sizeof(option_key *)));
  if (keys == nullptr) return false;
  int32_t count = 0;
  for (int32_t k = 0; k < in.option_count; ++k)
    if (book.rules[k].checked && book.rules[k].decision.required) keys[count++] = &in.options[k];
  if (count > 1) qsort(keys, static_cast<size_t>(count), sizeof(option_key *), compare_required);
  for (int32_t i = 0; i < count; ++i) {
    v->required[i] = static_cast<int32_t>(keys[i] - in.options);
    ++v->required_start[keys[i]->type_key + 1];
  }
  for (int32_t t = 0; t < in.type_count; ++t) v->required_start[t + 1] += v->required_start[t];
  free(keys);
  return true;
}

dts_violation at_section(const tree &t, const char *file, const uci_section *section, int32_t index) {
  dts_violation v{};
  v.confdir = t.dir;
  v.file = file;
  v.package = section->package->e.name;
  if (!section->anonymous) v.section = section->e.name;
  v.type = section->type;
  v.index = index;
  v.item = -1;
  v.line = section->e.line;
  return v;
}

bool taken(const verdicts &v, const tree &t, int32_t option, int32_t text, const char *value) {
  const signed char known = v.of_text[text];
  if (known >= 0) return known == 1;
  return dt_run_in(v.programs[option], value, t.store) != DTR_NONE;
}

}  // namespace

bool audit_trees(const inference &in, const rule_book &book, audit_fn tell, void *data) {
  verdicts v{};
  v.of_text = static_cast<signed char *>(malloc(static_cast<size_t>(in.text_count) + 1));
  v.programs = static_cast<dt_program **>(calloc(static_cast<size_t>(in.option_count) + 1, sizeof(dt_program *)));
  v.required = static_cast<int32_t *>(malloc((static_cast<size_t>(in.option_count) + 1) * sizeof(int32_t)));
  v.required_start = static_cast<int32_t *>(calloc(static_cast<size_t>(in.type_count) + 2, sizeof(int32_t)));
  v.seen = static_cast<int64_t *>(calloc(static_cast<size_t>(in.option_count) + 1, sizeof(int64_t)));
  // Sections of each type so far in the package being walked, and the
  // package they were counted in.
  int32_t *type_count = static_cast<int32_t *>(malloc((static_cast<size_t>(in.type_count) + 1) * sizeof(int32_t)));
  const void **type_package = static_cast<const void **>(calloc(static_cast<size_t>(in.type_count) + 1, sizeof(void *)));
  bool *type_checked = static_cast<bool *>(calloc(static_cast<size_t>(in.type_count) + 1, sizeof(bool)));
  // Whether each option's rule is checked, close together for the walk.
  bool *checked = static_cast<bool *>(calloc(static_cast<size_t>(in.option_count) + 1, sizeof(bool)));
  auditor a{in, book, tell, data, 0, nullptr, 0, 0, -1, true, false, false};
  bool fine = v.of_text != nullptr && v.programs != nullptr && v.required != nullptr && v.required_start != nullptr &&
              v.seen != nullptr && type_count != nullptr && type_package != nullptr && type_checked != nullptr &&
              checked != nullptr &&
              judge_texts(in, book, &v) && order_required(in, book, &v);
  for (int32_t k = 0; fine && k < in.option_count; ++k)
    if (book.rules[k].checked) type_checked[in.options[k].type_key] = checked[k] = true;
  text_buffer file{};
  int64_t serial = 0;
  for (int32_t t = 0; fine && t < in.tree_count && !a.stopped && !a.failed; ++t) {
    const tree &tr = in.trees[t];
    a.tree = t;
    int64_t value_at = 0;
    const uci_package *package = nullptr;
    const uci_section *section = nullptr;
    dts_violation where{};
    int64_t values_from = 0;
    int32_t section_type = -1;
    // The section's missing options, put before its values; then the
    // section is told as the check tells it.
    const auto end_of_section = [&] {
      if (section == nullptr) return;
      const int64_t missing_from = a.used;
      for (int32_t i = v.required_start[section_type]; i < v.required_start[section_type + 1]; ++i) {
        const int32_t k = v.required[i];
        if (v.seen[k] == serial) continue;
        dts_violation missing = where;
        missing.kind = DTS_MISSING_OPTION;
        missing.option = in.options[k].option.data();
        report(&a, k, missing);
      }
      // Rotate [values_from, missing_from) after [missing_from, used).
      const int64_t values = missing_from - values_from, missing = a.used - missing_from;
      if (values > 0 && missing > 0) {
        found *rotated = static_cast<found *>(malloc(static_cast<size_t>(values) * sizeof(found)));
        if (rotated == nullptr) return void(a.failed = true);
        memcpy(rotated, a.pending + values_from, static_cast<size_t>(values) * sizeof(found));
        memmove(a.pending + values_from, a.pending + missing_from, static_cast<size_t>(missing) * sizeof(found));
        memcpy(a.pending + values_from + missing, rotated, static_cast<size_t>(values) * sizeof(found));
        free(rotated);
      }
      tell_section(&a);
      section = nullptr;
    };
    const auto end_of_package = [&] {
      end_of_section();
      if (package != nullptr && !a.failed) tell_package(&a);
      package = nullptr;
    };
    for (int64_t i = 0; i < tr.occurrence_count && !a.failed && !a.stopped; ++i) {
      const occurrence &at = tr.occurrences[i];
      if (at.key < 0) {
        const uci_section *s = static_cast<const uci_section *>(at.element);
        if (s->package != package) {
          end_of_package();
          package = s->package;
          a.last_told = -1;
          a.in_order = true;
          file.used = 0;
          text_append(&file, tr.dir);
          text_append(&file, "/");
          text_append(&file, package->e.name);
          if (file.failed) a.failed = true;
        }
        end_of_section();
        if (type_package[at.type] != package) type_package[at.type] = package, type_count[at.type] = -1;
        const int32_t index = ++type_count[at.type];
        if (!type_checked[at.type]) continue;
        section = s;
        section_type = at.type;
        ++serial;
        where = at_section(tr, file.data, s, index);
        values_from = a.used;
        continue;
      }
      const uci_option *option = static_cast<const uci_option *>(at.element);
      const int32_t k = at.key;
      const int64_t first_value = value_at;
      value_at += option->type == UCI_TYPE_LIST ? [&] {
        int64_t n = 0;
        for (const uci_element *item = option->v.list.first; item != nullptr; item = item->next) ++n;
        return n;
      }() : 1;
      if (section == nullptr || !checked[k]) continue;
      v.seen[k] = serial;
      const auto judge = [&](int64_t value, int32_t item, const uci_element *element, const char *text) {
        if (taken(v, tr, k, tr.value_texts[value], text)) return;
        dts_violation bad = where;
        bad.kind = DTS_VALUE;
        bad.option = option->e.name;
        bad.item = item;
        bad.line = element->line;
        bad.value = text;
        bad.value_length = strlen(text);
        report(&a, k, bad);
      };
      if (option->type == UCI_TYPE_STRING) {
        judge(first_value, -1, &option->e, option->v.string);
      } else {
        int32_t item_index = 0;
        int64_t value = first_value;
        for (const uci_element *item = option->v.list.first; item != nullptr; item = item->next, ++item_index, ++value)
          judge(value, item_index, item, item->name);
      }
    }
    end_of_package();
  }
  const bool done = fine && !a.failed && !a.stopped;
  for (int32_t k = 0; v.programs != nullptr && k < in.option_count; ++k) free(v.programs[k]);
  free(v.of_text);
  free(v.programs);
  free(v.required);
  free(v.required_start);
  free(v.seen);
  free(type_count);
  free(type_package);
  free(type_checked);
  free(checked);
  free(a.pending);
  free(file.data);
  return done;
}
