// A target is the names of the sections of a type, or the values of a key
// option: one present in every section of its type, a plain value never
// repeated among a tree's sections of it (a zone's name). Each tree gets a
// table of the texts its targets hold; a facet counts the hits of each
// target its texts name, so that a value naming nothing is an outlier, not
// the end of the reference.
#include "infer/references.h"

#include <stdlib.h>
#include <string.h>

#include "infer/observe.h"
#include "infer/thresholds.h"
#include "infer/type_order.h"
#include "platform/uci/uci.h"

namespace {

struct named_text {
  std::string_view text;
  int32_t target;
  int32_t type;  // the section type the target belongs to
};

int compare_texts(std::string_view a, std::string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  const int order = common == 0 ? 0 : memcmp(a.data(), b.data(), common);
  if (order != 0) return order;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Unique among sections of its type only counts where a tree had several.
bool is_key_option(const inference &in, const option_key &o) {
  const type_key &t = in.types[o.type_key];
  return o.lists == 0 && !o.repeated && !o.whole.blank && o.sections == t.sections && t.several;
}

bool wants(const facet &f) { return !f.blank && f.texts >= threshold(T_REFERENCE_TEXTS); }

// Pairs of numbers, each with a value: the few first of a list are
// scanned, those after them found in a table, so that a text many targets
// hold, or a facet naming many targets, costs no scan of them all.
constexpr int32_t scanned_few = 8;
struct pair_index {
  key_table table;
  text_store keys;
};

void pair_key(char key[8], int32_t a, int32_t b) {
  const uint32_t u = static_cast<uint32_t>(a), v = static_cast<uint32_t>(b);
  for (int i = 0; i < 4; ++i) key[i] = static_cast<char>(u >> (24 - 8 * i)), key[4 + i] = static_cast<char>(v >> (24 - 8 * i));
}

int32_t pair_find(const pair_index &index, int32_t a, int32_t b) {
  char key[8];
  pair_key(key, a, b);
  return key_find(&index.table, std::string_view(key, 8));
}

bool pair_add(pair_index *index, int32_t a, int32_t b, int32_t value) {
  char key[8];
  pair_key(key, a, b);
  const char *kept = text_keep(&index->keys, std::string_view(key, 8));
  int32_t *slot = kept == nullptr ? nullptr : key_place(&index->table, std::string_view(kept, 8));
  if (slot == nullptr) return false;
  *slot = value;
  return true;
}

void pair_index_release(pair_index *index) {
  key_table_release(&index->table);
  text_store_release(&index->keys);
}

// A tree's names, each text's pairs chained from its first: one pair for
// each target holding the text, however often it holds it.
struct tree_names {
  named_text *pairs;
  int32_t *next;  // the next pair of the same text, or -1
  int32_t *last;  // by a text's first pair: its last one
  int32_t *held;  // by a text's first pair: its pairs
  // A text's pairs come in runs of one type: by a run's first pair, the
  // first of the next run, or -1; by a text's first pair, its last run.
  int32_t *next_run, *last_run;
  int64_t count, room, next_room, last_room, held_room, next_run_room, last_run_room;
  key_table first;  // text -> its first pair
  pair_index in_tree;  // (first pair, target) -> 0, past the few first of a text
  pair_index targets;  // (facet number, target) -> its place in facet::targets, past the few first
  bool failed;         // out of memory
  int64_t steps;       // runs, pairs and targets looked at
};

void narrow_to(facet *f, tree_names &names, int32_t target);

// One text of a facet of option `key`: one more hit for each target it
// names in its tree, a section of another type or an option of one.
bool narrow(inference *in, int32_t key, facet *f, tree_names &names, std::string_view text) {
  ++f->reference_texts;
  const int32_t first = key_find(&names.first, text);
  if (first < 0) return true;
  const int32_t own_type = in->options[key].type_key;
  // A run of targets of its own type is passed over whole.
  for (int32_t run = first; run >= 0; run = names.next_run[run]) {
    ++names.steps;
    if (names.pairs[run].type == own_type) continue;
    for (int32_t at = run; at != names.next_run[run]; at = names.next[at], ++names.steps) narrow_to(f, names, names.pairs[at].target);
  }
  return !names.failed;
}

// One more hit of `target` for `f`.
void narrow_to(facet *f, tree_names &names, int32_t target) {
  const int32_t few = f->target_count < scanned_few ? f->target_count : scanned_few;
  int32_t i = 0;
  while (i < few && f->targets[i].target != target) ++i;
  names.steps += i + 1;
  if (i == few && f->target_count > few) {
    const int32_t found = pair_find(names.targets, f->number, target);
    i = found >= 0 ? found : f->target_count;
  }
  if (i == f->target_count) {
    if (!reserve_one(&f->targets, f->target_count, &f->target_room) ||
        (i >= scanned_few && !pair_add(&names.targets, f->number, target, i))) {
      names.failed = true;
      return;
    }
    f->targets[f->target_count++] = target_hits{target, 0};
  }
  ++f->targets[i].hits;
}

bool narrow_option(inference *in, int32_t key, const uci_option *option, tree_names &names) {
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

// key_option[k] & 1: option k is a key; & 2: its values are looked up.
bool narrow_tree(inference *in, const tree &t, const unsigned char *key_option, tree_names *names) {
  names->count = 0;
  key_table_clear(&names->first);
  key_table_clear(&names->in_tree.table);
  for (int64_t i = 0; i < t.occurrence_count; ++i) {
    const occurrence &at = t.occurrences[i];
    named_text pair{};
    if (at.key < 0) {
      const uci_section *section = static_cast<const uci_section *>(at.element);
      if (section->anonymous) continue;
      pair = named_text{section->e.name, at.type, at.type};
    } else {
      if ((key_option[at.key] & 1) == 0) continue;
      pair = named_text{static_cast<const uci_option *>(at.element)->v.string, in->type_count + at.key, in->options[at.key].type_key};
    }
    int32_t *slot = key_place(&names->first, pair.text);
    if (slot == nullptr) return false;
    // A name held twice in one tree by the same target hits once.
    const int32_t head = *slot;
    bool again = false;
    int32_t seen = 0;
    for (int32_t p = head; p >= 0 && seen < scanned_few && !again; p = names->next[p], ++seen)
      again = names->pairs[p].target == pair.target;
    names->steps += seen;
    if (!again && head >= 0 && names->held[head] > scanned_few) again = pair_find(names->in_tree, head, pair.target) >= 0;
    if (again) continue;
    if (!reserve_one(&names->pairs, names->count, &names->room) || !reserve_one(&names->next, names->count, &names->next_room) ||
        !reserve_one(&names->last, names->count, &names->last_room) || !reserve_one(&names->held, names->count, &names->held_room) ||
        !reserve_one(&names->next_run, names->count, &names->next_run_room) ||
        !reserve_one(&names->last_run, names->count, &names->last_run_room))
      return false;
    const int32_t fresh = static_cast<int32_t>(names->count);
    if (head >= 0 && names->held[head] >= scanned_few && !pair_add(&names->in_tree, head, pair.target, 0)) return false;
    names->pairs[fresh] = pair;
    names->next[fresh] = -1;
    names->next_run[fresh] = -1;
    if (head >= 0) {
      if (names->pairs[names->last[head]].type != pair.type) {
        names->next_run[names->last_run[head]] = fresh;
        names->last_run[head] = fresh;
      }
      names->next[names->last[head]] = fresh;
      names->last[head] = fresh;
      ++names->held[head];
    } else {
      *slot = fresh;
      names->last[fresh] = fresh;
      names->last_run[fresh] = fresh;
      names->held[fresh] = 1;
    }
    ++names->count;
  }
  for (int64_t i = 0; i < t.occurrence_count; ++i) {
    const occurrence &at = t.occurrences[i];
    if (at.key >= 0 && (key_option[at.key] & 2) != 0 &&
        !narrow_option(in, at.key, static_cast<const uci_option *>(at.element), *names))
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

namespace {

// The options of a section type whose whole values hold a text: every
// option's distinct whole texts, sorted by type, text and option, so that
// a target's values lead to the few options that could share them.
struct holder {
  int32_t type, text, option;  // text: the text's number in inference::fits
  int32_t seen;                // its index into inference::texts
};

struct text_holders {
  holder *entries;
  int32_t count;
  int32_t *group_start, *group_end;  // by index into inference::texts: its holders
  int32_t *weighed;                  // by option: the target it was last weighed for
  int64_t *lengths;                  // a target's groups, by length then start
};

int compare_holders(const void *a, const void *b) {
  const holder &x = *static_cast<const holder *>(a), &y = *static_cast<const holder *>(b);
  if (x.type != y.type) return x.type < y.type ? -1 : 1;
  if (x.text != y.text) return x.text < y.text ? -1 : 1;
  return x.option < y.option ? -1 : x.option > y.option ? 1 : 0;
}

int compare_lengths(const void *a, const void *b) {
  const int64_t x = *static_cast<const int64_t *>(a), y = *static_cast<const int64_t *>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

void holders_release(text_holders *h) {
  free(h->entries);
  free(h->group_start);
  free(h->group_end);
  free(h->weighed);
  free(h->lengths);
}

bool holders_start(const inference &in, text_holders *h) {
  int64_t whole = 0, most = 0;
  for (int32_t k = 0; k < in.option_count; ++k) {
    whole += in.options[k].whole.distinct;
    if (in.options[k].whole.distinct > most) most = in.options[k].whole.distinct;
  }
  const size_t texts = static_cast<size_t>(in.text_count) + 1;
  h->entries = static_cast<holder *>(malloc((static_cast<size_t>(whole) + 1) * sizeof(holder)));
  h->group_start = static_cast<int32_t *>(malloc(texts * sizeof(int32_t)));
  h->group_end = static_cast<int32_t *>(malloc(texts * sizeof(int32_t)));
  h->weighed = static_cast<int32_t *>(malloc((static_cast<size_t>(in.option_count) + 1) * sizeof(int32_t)));
  h->lengths = static_cast<int64_t *>(malloc((static_cast<size_t>(most) + 1) * sizeof(int64_t)));
  if (h->entries == nullptr || h->group_start == nullptr || h->group_end == nullptr || h->weighed == nullptr ||
      h->lengths == nullptr)
    return false;
  h->count = 0;
  for (int32_t k = 0; k < in.option_count; ++k) {
    h->weighed[k] = -1;
    const facet_view v = texts_of(in, in.options[k].whole);
    for (int32_t i = 0; i < v.count; ++i)
      h->entries[h->count++] = holder{in.options[k].type_key, in.texts[v.at[i]].fits_at, k, v.at[i]};
  }
  if (h->count > 1) qsort(h->entries, static_cast<size_t>(h->count), sizeof(holder), compare_holders);
  for (int32_t start = 0, end = 0; start < h->count; start = end) {
    while (end < h->count && h->entries[end].type == h->entries[start].type && h->entries[end].text == h->entries[start].text)
      ++end;
    for (int32_t i = start; i < end; ++i) h->group_start[h->entries[i].seen] = start, h->group_end[h->entries[i].seen] = end;
  }
  return true;
}

bool is_policy(const inference &in, int32_t target);
bool is_policy_by_holders(const inference &in, int32_t target, text_holders *h);

}  // namespace

bool find_references(inference *in) {
  bool any = false;
  for (int32_t k = 0; k < in->option_count; ++k) {
    option_key &o = in->options[k];
    // A list's items are written as list(T) over pieces; a plain option's
    // whole values as they stand, and its pieces when it holds several.
    // An option called "name" names its own section (a device's name is
    // some interface's device because the interface uses it, not the
    // other way round).
    o.whole.wants_references = o.lists == 0 && wants(o.whole) && compare_texts(o.option, "name") != 0;
    o.pieces.wants_references = (o.lists > 0 || o.multi_piece) && wants(o.pieces);
    any = any || o.whole.wants_references || o.pieces.wants_references;
  }
  if (!any) return true;
  unsigned char *key_option = static_cast<unsigned char *>(calloc(static_cast<size_t>(in->option_count) + 1, 1));
  if (key_option == nullptr) return false;
  for (int32_t k = 0; k < in->option_count; ++k) {
    const option_key &o = in->options[k];
    key_option[k] = static_cast<unsigned char>((is_key_option(*in, o) ? 1 : 0) |
                                               (o.whole.wants_references || o.pieces.wants_references ? 2 : 0));
  }
  tree_names names{};
  names.first = key_table_start();
  names.in_tree.table = key_table_start();
  names.targets.table = key_table_start();
  bool fine = true;
  for (int32_t t = 0; t < in->tree_count && fine; ++t) fine = narrow_tree(in, in->trees[t], key_option, &names);
  in->reference_steps = names.steps;
  free(names.pairs);
  free(names.next);
  free(names.last);
  free(names.held);
  free(names.next_run);
  free(names.last_run);
  key_table_release(&names.first);
  pair_index_release(&names.in_tree);
  pair_index_release(&names.targets);
  free(key_option);
  // Whether each option a facet nearly always names is a policy
  // vocabulary, asked once per target.
  in->policy = static_cast<signed char *>(malloc(static_cast<size_t>(in->option_count) + 1));
  if (in->policy == nullptr) return false;
  memset(in->policy, -1, static_cast<size_t>(in->option_count) + 1);
  text_holders holders{};
  bool indexed = false;
  for (int32_t k = 0; k < in->option_count && fine; ++k)
    for (const facet *f : {&in->options[k].whole, &in->options[k].pieces}) {
      const int64_t allowed = outliers_allowed(f->reference_texts);
      for (int32_t i = 0; i < f->target_count; ++i) {
        const int32_t target = f->targets[i].target;
        if (!target_is_option(*in, target) || f->targets[i].hits + allowed < f->reference_texts) continue;
        signed char &known = in->policy[target - in->type_count];
        if (known >= 0) continue;
        if (in->plain_ways) {
          known = is_policy(*in, target) ? 1 : 0;
          continue;
        }
        if (!indexed) {
          indexed = true;
          if (!holders_start(*in, &holders)) return holders_release(&holders), false;
        }
        known = is_policy_by_holders(*in, target, &holders) ? 1 : 0;
      }
    }
  holders_release(&holders);
  return fine;
}

bool names_sections(const facet &f) {
  const int64_t allowed = outliers_allowed(f.reference_texts);
  for (int32_t i = 0; i < f.target_count; ++i) {
    if (f.targets[i].hits >= threshold(T_REFERENCE_TEXTS) && f.targets[i].hits + allowed >= f.reference_texts) return true;
  }
  return false;
}

namespace {

// Whether the values of target `target` are mostly values of another
// option of its type that names nothing: a policy vocabulary (a zone's
// forward and its input, both ACCEPT or REJECT), not names.
bool is_policy(const inference &in, int32_t target) {
  if (!target_is_option(in, target)) return false;
  const option_key &key = in.options[target - in.type_count];
  const facet_view values = texts_of(in, key.whole);
  for (int32_t k = in.types[key.type_key].first_option; k >= 0; k = in.options[k].next_in_type) {
    const option_key &other = in.options[k];
    if (&other == &key) continue;
    ++in.policy_steps;
    if (names_sections(other.whole) || names_sections(other.pieces)) continue;
    int32_t shared = 0;
    for (int32_t i = 0; i < values.count; ++i)
      if (facet_has_text(in, other.whole.number, text_at(in, values, i).text)) ++shared;
    if (shared * 2 >= values.count) return true;
  }
  return false;
}

// The same answer from the holders of the target's texts. An option that
// shares half of the target's m values holds one of any m / 2 + 1 of them,
// so only the holders of its m / 2 + 1 rarest texts are weighed.
bool is_policy_by_holders(const inference &in, int32_t target, text_holders *h) {
  if (!target_is_option(in, target)) return false;
  const int32_t own = target - in.type_count;
  const facet_view values = texts_of(in, in.options[own].whole);
  if (values.count == 0) return is_policy(in, target);
  for (int32_t i = 0; i < values.count; ++i) {
    const int32_t seen = values.at[i];
    h->lengths[i] = (static_cast<int64_t>(h->group_end[seen] - h->group_start[seen]) << 32) | h->group_start[seen];
  }
  qsort(h->lengths, static_cast<size_t>(values.count), sizeof(int64_t), compare_lengths);
  const int32_t rarest = values.count / 2 + 1;
  for (int32_t g = 0; g < rarest; ++g) {
    const int32_t start = static_cast<int32_t>(h->lengths[g] & 0xffffffff);
    const int32_t end = start + static_cast<int32_t>(h->lengths[g] >> 32);
    for (int32_t e = start; e < end; ++e) {
      const int32_t k = h->entries[e].option;
      if (k == own || h->weighed[k] == target) continue;
      h->weighed[k] = target;
      ++in.policy_steps;
      const option_key &other = in.options[k];
      if (names_sections(other.whole) || names_sections(other.pieces)) continue;
      int32_t shared = 0;
      for (int32_t i = 0; i < values.count; ++i)
        if (facet_has_text(in, other.whole.number, text_at(in, values, i).text)) ++shared;
      if (shared * 2 >= values.count) return true;
    }
  }
  return false;
}

}  // namespace

int32_t best_target(const inference &in, const option_key &o, const facet &f, int64_t *misses) {
  if (!f.wants_references || f.distinct < threshold(T_REFERENCE_DISTINCT)) return -1;
  const int64_t allowed = outliers_allowed(f.reference_texts);
  int32_t best = -1;
  for (int32_t i = 0; i < f.target_count; ++i) {
    const target_hits &t = f.targets[i];
    if (t.hits < threshold(T_REFERENCE_TEXTS) || t.hits + allowed < f.reference_texts) continue;
    if (best >= 0 && compare_targets(in, o.package, t.target, f.targets[best].target) >= 0) continue;
    if (target_is_option(in, t.target) && in.policy != nullptr && in.policy[t.target - in.type_count] == 1) continue;
    best = i;
  }
  if (best < 0) return -1;
  *misses = f.reference_texts - f.targets[best].hits;
  return f.targets[best].target;
}
