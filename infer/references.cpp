// A target is the names of the sections of a type, or the values of a key
// option: one present in every section of its type, a plain value never
// repeated among a tree's sections of it (a zone's name). Each tree gets a table of the
// texts its targets hold; a facet keeps the targets that all its texts hit.
#include "infer/references.h"

#include <stdlib.h>
#include <string.h>

#include "infer/observe.h"
#include "infer/type_order.h"
#include "platform/uci/uci.h"

namespace {

struct named_text {
  std::string_view text;
  int32_t target;
};

int compare_texts(std::string_view a, std::string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  const int order = common == 0 ? 0 : memcmp(a.data(), b.data(), common);
  if (order != 0) return order;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int compare_named(const void *a, const void *b) {
  const named_text &x = *static_cast<const named_text *>(a);
  const named_text &y = *static_cast<const named_text *>(b);
  const int order = compare_texts(x.text, y.text);
  if (order != 0) return order;
  return x.target < y.target ? -1 : x.target > y.target ? 1 : 0;
}

bool names_values(const facet &f) {
  const int32_t row = tightest_row(f.alive);
  return row >= 0 && type_order[row].names;
}

// Unique among sections of its type only counts where a tree had several.
bool is_key_option(const inference &in, const option_key &o) {
  const type_key &t = in.types[o.type_key];
  return o.lists == 0 && !o.repeated && !o.whole.blank && o.sections == t.sections && t.several &&
         names_values(o.whole);
}

bool wants(const facet &f) { return !f.blank && f.texts >= reference_least && names_values(f); }

struct tree_names {
  named_text *pairs;
  int64_t count, room;
  key_table first;  // text -> its first pair
};

// One text of a facet of option `key`: keeps the targets it names too.
bool narrow(inference *in, int32_t key, facet *f, const tree_names &names, std::string_view text) {
  if (f->references_started && f->target_count == 0) return true;
  const int32_t first = key_find(&names.first, text);
  int64_t end = first;
  while (first >= 0 && end < names.count && compare_texts(names.pairs[end].text, text) == 0) ++end;
  const int32_t own_type = in->options[key].type_key;
  if (!f->references_started) {
    f->references_started = true;
    const int64_t hits = first < 0 ? 0 : end - first;
    if (hits == 0) return true;
    f->targets = static_cast<int32_t *>(malloc(static_cast<size_t>(hits) * sizeof(int32_t)));
    if (f->targets == nullptr) return false;
    for (int64_t at = first; at < end; ++at) {
      const int32_t target = names.pairs[at].target;
      // A section of its own type, or an option of it, says nothing.
      const int32_t type = target_is_option(*in, target) ? in->options[target - in->type_count].type_key : target;
      if (type != own_type) f->targets[f->target_count++] = target;
    }
    return true;
  }
  int32_t kept = 0;
  int64_t at = first < 0 ? end : first;
  for (int32_t i = 0; i < f->target_count; ++i) {
    while (at < end && names.pairs[at].target < f->targets[i]) ++at;
    if (at < end && names.pairs[at].target == f->targets[i]) f->targets[kept++] = f->targets[i];
  }
  f->target_count = kept;
  return true;
}

bool narrow_option(inference *in, int32_t key, const uci_option *option, const tree_names &names) {
  option_key &o = in->options[key];
  const bool whole = o.whole.wants_references, pieces = o.pieces.wants_references;
  if (!whole && !pieces) return true;
  bool fine = true;
  const auto one = [&](const char *text) {
    if (whole) fine = fine && narrow(in, key, &in->options[key].whole, names, text);
    if (pieces) {
      for_each_piece(text, [&](std::string_view piece) {
        fine = fine && narrow(in, key, &in->options[key].pieces, names, piece);
      });
    }
  };
  if (option->type == UCI_TYPE_LIST) {
    for (const uci_element *item = option->v.list.first; item != nullptr; item = item->next) one(item->name);
  } else {
    one(option->v.string);
  }
  return fine;
}

bool narrow_tree(inference *in, const tree &t, const bool *key_option, tree_names *names) {
  names->count = 0;
  key_table_clear(&names->first);
  for (int64_t i = 0; i < t.occurrence_count; ++i) {
    const occurrence &at = t.occurrences[i];
    named_text pair{};
    if (at.key < 0) {
      const uci_section *section = static_cast<const uci_section *>(at.element);
      if (section->anonymous) continue;
      pair = named_text{section->e.name, at.type};
    } else {
      if (!key_option[at.key]) continue;
      pair = named_text{static_cast<const uci_option *>(at.element)->v.string, in->type_count + at.key};
    }
    if (!reserve_one(&names->pairs, names->count, &names->room)) return false;
    names->pairs[names->count++] = pair;
  }
  if (names->count > 0) qsort(names->pairs, static_cast<size_t>(names->count), sizeof(named_text), compare_named);
  for (int64_t i = 0; i < names->count; ++i) {
    if (i > 0 && compare_texts(names->pairs[i - 1].text, names->pairs[i].text) == 0) continue;
    int32_t *slot = key_place(&names->first, names->pairs[i].text);
    if (slot == nullptr) return false;
    *slot = static_cast<int32_t>(i);
  }
  for (int64_t i = 0; i < t.occurrence_count; ++i) {
    const occurrence &at = t.occurrences[i];
    if (at.key >= 0 && !narrow_option(in, at.key, static_cast<const uci_option *>(at.element), *names))
      return false;
  }
  return true;
}

// How many texts a target holds over all trees.
int64_t target_size(const inference &in, int32_t target) {
  return target_is_option(in, target) ? in.options[target - in.type_count].whole.distinct : in.types[target].named;
}

std::string_view target_package(const inference &in, int32_t target) {
  return target_is_option(in, target) ? in.options[target - in.type_count].package : in.types[target].package;
}

// -1 when a comes first for an option of `package`.
int compare_targets(const inference &in, std::string_view package, int32_t a, int32_t b) {
  // compare_texts, not ==: a size-optimised build would keep string_view's
  // operator out of line, which the static tool's check refuses.
  const bool a_home = compare_texts(target_package(in, a), package) == 0;
  const bool b_home = compare_texts(target_package(in, b), package) == 0;
  if (a_home != b_home) return a_home ? -1 : 1;
  const bool a_option = target_is_option(in, a), b_option = target_is_option(in, b);
  if (a_option != b_option) return a_option ? 1 : -1;
  const int64_t a_size = target_size(in, a), b_size = target_size(in, b);
  if (a_size != b_size) return a_size > b_size ? -1 : 1;
  const std::string_view a_parts[3] = {
      a_option ? in.options[a - in.type_count].package : in.types[a].package,
      a_option ? in.options[a - in.type_count].type : in.types[a].type,
      a_option ? in.options[a - in.type_count].option : std::string_view()};
  const std::string_view b_parts[3] = {
      b_option ? in.options[b - in.type_count].package : in.types[b].package,
      b_option ? in.options[b - in.type_count].type : in.types[b].type,
      b_option ? in.options[b - in.type_count].option : std::string_view()};
  for (int part = 0; part < 3; ++part) {
    const int order = compare_texts(a_parts[part], b_parts[part]);
    if (order != 0) return order;
  }
  return 0;
}

}  // namespace

bool find_references(inference *in) {
  bool any = false;
  for (int32_t k = 0; k < in->option_count; ++k) {
    option_key &o = in->options[k];
    // A list's items are written as list(T) over pieces; a plain option's
    // whole values as they stand, and its pieces when it holds several.
    o.whole.wants_references = o.lists == 0 && wants(o.whole);
    o.pieces.wants_references = (o.lists > 0 || o.multi_piece) && wants(o.pieces);
    any = any || o.whole.wants_references || o.pieces.wants_references;
  }
  if (!any) return true;
  bool *key_option = static_cast<bool *>(calloc(static_cast<size_t>(in->option_count) + 1, sizeof(bool)));
  if (key_option == nullptr) return false;
  for (int32_t k = 0; k < in->option_count; ++k) key_option[k] = is_key_option(*in, in->options[k]);
  tree_names names{nullptr, 0, 0, key_table_start()};
  bool fine = true;
  for (int32_t t = 0; t < in->tree_count && fine; ++t) fine = narrow_tree(in, in->trees[t], key_option, &names);
  free(names.pairs);
  key_table_release(&names.first);
  free(key_option);
  return fine;
}

int32_t best_target(const inference &in, const option_key &o, const facet &f) {
  if (!f.wants_references || !f.references_started) return -1;
  int32_t best = -1;
  for (int32_t i = 0; i < f.target_count; ++i) {
    const int32_t target = f.targets[i];
    if (best < 0 || compare_targets(in, o.package, target, best) < 0) best = target;
  }
  return best;
}
