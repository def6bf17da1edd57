// The walk: every section and option of each package in file order, each
// value run against the prepared nodes of its rules in one store context.
#include "schema/walk.h"

#include <stdlib.h>
#include <string.h>

#include "engine/entry.h"
#include "hints/nearest.h"
#include "platform/uci/uci.h"
#include "schema/rule_memo.h"
#include "schema/value_reason.h"

namespace {

// Builds "package.section.option" keys for lookups; grows as names need.
struct key_text {
  char *data;
  size_t room;
  size_t used;
};

bool key_append(key_text *key, std::string_view piece) {
  if (key->used + piece.size() + 1 > key->room) {
    const size_t room = (key->used + piece.size() + 1) * 2;
    char *grown = static_cast<char *>(realloc(key->data, room));
    if (grown == nullptr) return false;
    key->data = grown;
    key->room = room;
  }
  memcpy(key->data + key->used, piece.data(), piece.size());
  key->used += piece.size();
  return true;
}

// Sections of one type mostly hold the same options in the same order, so
// the memo entry of a typed option is guessed first by its group and place
// in the section: a right guess costs one short compare instead of hashing
// the name. It holds what it answers, so that a hit reads no entry.
struct guess {
  uint64_t tag;      // the package's number and the group; 0: none
  const char *name;  // an option name of the package being walked
  int32_t rules;     // its memo entry's
  int32_t entry;
};
constexpr size_t guess_count = 256;

// Programs stay loaded in their slot, so that a section's rules, taken in
// turn, cost no copy of their nodes once the first section loaded them.
constexpr int32_t runner_count = 16;

// The violations of the package being walked, told sorted when it ends.
struct pending {
  dts_violation *items;
  size_t used, room;
};

struct walk {
  const check_request &request;
  walk_memory *memory;
  const schema &s;
  rule_usage *usage;       // or null
  dt_program *runners;     // runner_count of them
  int32_t loaded[runner_count];  // the program in each runner, or -1
  pending found_here;
  key_text file;           // confdir "/" package, of the package being walked
  key_text typed, named;   // keys of the section being walked
  key_table type_counts;   // section type -> sections of it so far
  const char *last_type;   // the previous section's type, or null
  int32_t *last_count;     // its place in type_counts
  int32_t last_by_type;    // its group, or -1
  bool *group_seen;        // groups of which a section turned up
  int64_t *rule_seen;      // the last section in which a rule's option was
  int64_t section;         // the section being walked, counted from 1
  size_t found;
  int last_told;           // the line of the package's last violation told, or -1
  bool in_order;           // the package's violations so far came in line order
  bool out_of_memory;
  bool stopped;
  walk_counts *counts;  // or null
  rule_memo memo;       // of the package being walked
  uint32_t package_number;  // of the package being walked, counted from 1
  guess guesses[guess_count];
};

void report(walk *w, const dts_violation &v) {
  pending &p = w->found_here;
  if (p.used == p.room) {
    const size_t room = p.room == 0 ? 16 : p.room * 2;
    auto *grown = static_cast<dts_violation *>(realloc(p.items, room * sizeof(dts_violation)));
    if (grown == nullptr) {
      w->out_of_memory = true;
      return;
    }
    p.items = grown;
    p.room = room;
  }
  p.items[p.used++] = v;
}

// By line, the file as a whole (line 0) last.
bool before(const dts_violation &x, const dts_violation &y) {
  return static_cast<unsigned>(x.line) - 1u < static_cast<unsigned>(y.line) - 1u;
}

// A stable merge sort by line: violations of a section's required options
// come after its values, at the section's first line.
bool sort_by_line(walk_memory *memory, dts_violation *items, size_t count) {
  if (memory->spare_room < count) {
    auto *grown = static_cast<dts_violation *>(malloc(count * sizeof(dts_violation)));
    if (grown == nullptr) return false;
    free(memory->spare);
    memory->spare = grown;
    memory->spare_room = count;
  }
  dts_violation *spare = memory->spare;
  dts_violation *from = items, *to = spare;
  for (size_t width = 1; width < count; width *= 2) {
    for (size_t start = 0; start < count; start += 2 * width) {
      const size_t middle = start + width < count ? start + width : count;
      const size_t stop = start + 2 * width < count ? start + 2 * width : count;
      size_t left = start, right = middle, out = start;
      while (left < middle && right < stop) to[out++] = before(from[right], from[left]) ? from[right++] : from[left++];
      while (left < middle) to[out++] = from[left++];
      while (right < stop) to[out++] = from[right++];
    }
    dts_violation *swap = from;
    from = to;
    to = swap;
  }
  if (from != items) memcpy(items, from, count * sizeof(dts_violation));
  return true;
}

void reverse(dts_violation *from, dts_violation *to) {
  for (; from < to && from < --to; ++from) {
    const dts_violation swap = *from;
    *from = *to;
    *to = swap;
  }
}

// Moves the violations from `later` on before those from `first` on.
void put_first(pending *p, size_t first, size_t later) {
  if (first == later || later == p->used) return;
  reverse(p->items + first, p->items + later);
  reverse(p->items + later, p->items + p->used);
  reverse(p->items + first, p->items + p->used);
}

bool line_before(int x, int y) { return static_cast<unsigned>(x) - 1u < static_cast<unsigned>(y) - 1u; }

// What the violations' reasons hold, once told (or never to be).
void release_pending(walk *w) {
  pending &p = w->found_here;
  for (size_t i = 0; i < p.used; ++i) schema_reason_release(w->request.reasons, &p.items[i]);
  value_reasons_empty(w->request.reasons);
}

void tell_pending(walk *w) {
  pending &p = w->found_here;
  for (size_t i = 0; i < p.used && !w->stopped; ++i) {
    ++w->found;
    if (w->request.sink(w->request.sink_data, &p.items[i]) != 0) w->stopped = true;
  }
  release_pending(w);
  if (p.used > 0) w->last_told = p.items[p.used - 1].line;
  p.used = 0;
}

// After a section: its violations are told at once when they follow those
// told before in line order, as they do but for a section given twice;
// otherwise the package's are kept to be sorted at its end.
void tell_section(walk *w) {
  pending &p = w->found_here;
  if (!w->in_order || p.used == 0) return;
  int last = w->last_told;
  for (size_t i = 0; i < p.used; ++i) {
    if (last >= 0 && line_before(p.items[i].line, last)) {
      w->in_order = false;
      return;
    }
    last = p.items[i].line;
  }
  tell_pending(w);
}

// Tells the package's violations, sorted (they mostly are already).
void tell_package(walk *w) {
  pending &p = w->found_here;
  bool sorted = true;
  for (size_t i = 1; i < p.used && sorted; ++i) sorted = !before(p.items[i], p.items[i - 1]);
  if (!sorted && !sort_by_line(w->memory, p.items, p.used)) {
    w->out_of_memory = true;
    return;
  }
  tell_pending(w);
}

// "package.section" (or "package.@type") of the section being walked.
bool start_key(key_text *key, std::string_view package, bool by_type, std::string_view section) {
  key->used = 0;
  return key_append(key, package) && key_append(key, ".") && (!by_type || key_append(key, "@")) &&
         key_append(key, section);
}

// The group of the key's section, or -1.
int32_t find_group(const walk *w, const key_text &key) {
  return key_find(&w->s.by_group, std::string_view(key.data, key.used));
}

// The first rule of the key's section and `option`, or -1; the key is left
// as it was.
int32_t find_rules(walk *w, key_text *key, std::string_view option) {
  const size_t section_end = key->used;
  if (!key_append(key, ".") || !key_append(key, option)) {
    w->out_of_memory = true;
    return -1;
  }
  const int32_t first = key_find(&w->s.by_path, std::string_view(key->data, key->used));
  key->used = section_end;
  return first;
}

// strcmp for option names, which are short: no call.
bool same_name(const char *a, const char *b) {
  for (; *a == *b; ++a, ++b)
    if (*a == '\0') return true;
  return false;
}

// A guess's tag for the group in the package being walked: a guess of an
// earlier package never matches, so its names are never read.
uint64_t guess_tag(const walk *w, int32_t group) {
  return static_cast<uint64_t>(w->package_number) << 32 | static_cast<uint32_t>(group);
}

// A typed option's first rule, or -1, and its memo entry, -1 when out of
// memory: returned whole, in registers.
struct typed_rules {
  int32_t rules;
  int32_t entry;
};

// The option in the section's typed group past a wrong guess, from the
// memo, resolved when new; the guess made right. Out of line, so that the
// walk's loop over options stays short.
__attribute__((noinline)) typed_rules resolve_missed(walk *w, uint64_t tag, int32_t group, const char *option,
                                                    guess *g) {
  size_t length = 0;
  bool added = false;
  const int32_t at = rule_memo_place(&w->memo, group, option, &length, &added);
  if (at < 0) {
    w->out_of_memory = true;
    return {-1, -1};
  }
  rule_memo_entry &found = w->memo.entries[at];
  if (added) {
    found.rules = find_rules(w, &w->typed, std::string_view(option, length));
    if (w->counts != nullptr) ++w->counts->resolved;
  }
  *g = guess{tag, found.name, found.rules, at};
  return {found.rules, at};
}

// The option in the section's typed group, through the guess of what
// earlier sections of the group had at the same place, else the memo,
// resolved when new. `tag` is the group's.
typed_rules resolve_typed(walk *w, uint64_t tag, int32_t group, int32_t position, const char *option) {
  guess &g = w->guesses[(static_cast<size_t>(group) * 31 + static_cast<size_t>(position)) % guess_count];
  if (g.tag == tag && same_name(g.name, option)) return {g.rules, g.entry};
  return resolve_missed(w, tag, group, option, &g);
}

// A named group holds few rules, mostly: comparing their names costs
// less than building and hashing a key.
constexpr int32_t compared_most = 8;

// Whether the group's rules are few enough to compare.
bool few_rules(const walk *w, int32_t group) {
  int32_t count = 0;
  for (int32_t at = w->s.groups[group].first_rule; at >= 0 && count <= compared_most; at = w->s.rules[at].next_in_group)
    ++count;
  return count <= compared_most;
}

// The first rule of the option in the section's named group, or -1. No
// memo: the store gives a name one section and a section's options
// distinct names, so each (group, option) comes once.
int32_t resolve_named(walk *w, int32_t group, bool few, const char *option) {
  if (w->counts != nullptr) ++w->counts->resolved;
  if (!few) return find_rules(w, &w->named, option);
  // The group's rules in file order, as the path's: its first is the first.
  for (int32_t at = w->s.groups[group].first_rule; at >= 0; at = w->s.rules[at].next_in_group) {
    const schema_rule &rule = w->s.rules[at];
    if (rule.option_name != nullptr && same_name(rule.option_name, option)) return at;
  }
  return -1;
}

bool accepts_program(walk *w, int32_t index, const char *value) {
  const int32_t slot = index % runner_count;
  dt_program *runner = &w->runners[slot];
  if (w->loaded[slot] != index) {
    const schema_program &program = w->s.programs[index];
    // What dt_run reads: the nodes below `used` and the zero slot at it.
    runner->ctx.used = program.used;
    memcpy(runner->ctx.nodes, program.nodes, static_cast<size_t>(program.used + 1) * sizeof(dt_node));
    w->loaded[slot] = index;
  }
  const bool accepted = dt_run_in(runner, value, w->request.store) != DTR_NONE;
  // A lookup without memory answered nothing: the check ends for want of it.
  if (runner->ctx.short_of_memory) w->out_of_memory = true;
  return accepted;
}

bool accepts(walk *w, const schema_rule &rule, const char *value) { return accepts_program(w, rule.program, value); }

const uci_option *sibling(const uci_section *section, const char *name) {
  for (const uci_element *e = section->options.first; e != nullptr; e = e->next)
    if (same_name(e->name, name)) return reinterpret_cast<const uci_option *>(e);
  return nullptr;
}

// Whether the rule's condition holds in the section: its sibling there (a
// value of it, for a list any item, satisfying the condition's
// expression), or not there.
bool condition_holds(walk *w, const schema_rule &rule, const uci_section *section) {
  const uci_option *other = sibling(section, rule.when_option);
  if (rule.when_absent || other == nullptr) return rule.when_absent && other == nullptr;
  if (rule.when_program < 0) return true;
  if (other->type == UCI_TYPE_STRING) return accepts_program(w, rule.when_program, other->v.string);
  for (const uci_element *item = other->v.list.first; item != nullptr; item = item->next)
    if (accepts_program(w, rule.when_program, item->name)) return true;
  return false;
}

void note(walk *w, int32_t rule, uint8_t what) {
  if (w->usage != nullptr) w->usage->rules[rule] |= what;
}

dts_violation at_section(const walk *w, const uci_section *section, int32_t index) {
  dts_violation v{};
  v.confdir = w->request.confdir;
  v.file = w->file.data;
  v.package = section->package->e.name;
  if (!section->anonymous) v.section = section->e.name;
  v.type = section->type;
  v.index = index;
  v.item = -1;
  v.line = section->e.line;
  return v;
}

// The violation of a package with no section: the file as a whole.
dts_violation at_package(const walk *w, const schema_package &package) {
  dts_violation v{};
  v.confdir = w->request.confdir;
  v.file = w->file.data;
  v.package = package.name;
  v.index = -1;
  v.item = -1;
  return v;
}

void of_rule(dts_violation *v, const schema &s, const schema_rule &rule) {
  v->rule_line = rule.line;
  if (rule.program >= 0) v->expression = s.programs[rule.program].expression;
  v->severity = rule.warning ? DTS_WARNING : DTS_ERROR;
  v->rule_file = s.files[rule.file];
  v->message = rule.message;
  v->condition = rule.condition;
}

// `section` is the violation of the section, built only when one is found.
void report_value(walk *w, const schema_rule &rule, const dts_violation &section, const uci_option *option,
                  int32_t item, const uci_element *at, const char *value) {
  dts_violation v = section;
  v.kind = DTS_VALUE;
  v.option = option->e.name;
  v.item = item;
  v.line = at->line;
  v.value = value;
  v.value_length = strlen(value);
  of_rule(&v, w->s, rule);
  // accepts() left the rule's program in its runner.
  const schema_program &program = w->s.programs[rule.program];
  if (!schema_value_reason(w->request.reasons, &w->runners[rule.program % runner_count], program.start,
                           program.finish, value, w->request.store, &v)) {
    schema_reason_release(w->request.reasons, &v);
    w->out_of_memory = true;
    return;
  }
  // A "uci" reference whose package memory could not hold is no fault of
  // the value: the check ends as out of memory.
  if (v.reason.text != nullptr && strcmp(v.reason.text, "out of memory") == 0) {
    schema_reason_release(w->request.reasons, &v);
    w->out_of_memory = true;
    return;
  }
  const size_t before = w->found_here.used;
  report(w, v);
  if (w->found_here.used == before) schema_reason_release(w->request.reasons, &v);
}

void check_option(walk *w, const schema_rule &rule, const dts_violation &section, const uci_option *option) {
  if (rule.program < 0) return;  // a conditional required rule: any value
  if (option->type == UCI_TYPE_STRING) {
    if (!accepts(w, rule, option->v.string))
      report_value(w, rule, section, option, -1, &option->e, option->v.string);
    return;
  }
  int32_t index = 0;
  for (const uci_element *item = option->v.list.first; item != nullptr; item = item->next, ++index)
    if (!accepts(w, rule, item->name)) report_value(w, rule, section, option, index, item, item->name);
}

// `seen` counts the required rules of the section's group that it had.
void check_rules(walk *w, int32_t first, const dts_violation &where, const uci_section *section,
                 const uci_option *option, int32_t *seen) {
  for (int32_t at = first; at >= 0; at = w->s.rules[at].next_same_path) {
    const schema_rule &rule = w->s.rules[at];
    if (w->rule_seen[at] != w->section && rule.required && rule.condition == nullptr) ++*seen;
    w->rule_seen[at] = w->section;
    note(w, at, RULE_FOUND);
    if (rule.condition != nullptr && !condition_holds(w, rule, section)) continue;
    note(w, at, RULE_APPLIED);
    check_option(w, rule, where, option);
  }
}

// The required option rules of the group that the section (or, not there,
// one the file lacks) did not have; `seen` of them it had.
void report_missing(walk *w, int32_t at, const dts_violation &where) {
  const schema_rule &rule = w->s.rules[at];
  dts_violation missing = where;
  missing.kind = DTS_MISSING_OPTION;
  missing.option = rule.option_name;
  of_rule(&missing, w->s, rule);
  note(w, at, RULE_TOLD);
  report(w, missing);
}

// The required option rules of the group that the section did not have;
// `seen` of those without a condition it had. A conditional one asks when
// its condition holds.
void check_required(walk *w, int32_t group, const dts_violation &where, const uci_section *section, int32_t seen) {
  if (group < 0) return;
  const schema_group &g = w->s.groups[group];
  if (seen == g.required && g.conditional == 0) return;
  for (int32_t at = g.first_rule; at >= 0; at = w->s.rules[at].next_in_group) {
    const schema_rule &rule = w->s.rules[at];
    if (!rule.required || rule.of_section || w->rule_seen[at] == w->section) continue;
    if (rule.condition != nullptr && !condition_holds(w, rule, section)) continue;
    report_missing(w, at, where);
  }
}

// The option rule of the group whose option name is nearest to `name`,
// which no rule names for the section, of those the section lacks (with
// `section` null: of all); -1 when none is near.
int32_t nearest_option(const walk *w, int32_t group, std::string_view name, const uci_section *section) {
  if (name.size() < 3) return -1;  // too short to be told from another
  nearest_search search = nearest_start(name, name.size() < 6 ? 1 : 2);
  int32_t nearest = -1;
  for (int32_t at = w->s.groups[group].first_rule; at >= 0; at = w->s.rules[at].next_in_group) {
    const schema_rule &rule = w->s.rules[at];
    if (rule.option_name == nullptr || (section != nullptr && sibling(section, rule.option_name) != nullptr)) continue;
    const char *before = search.nearest;
    nearest_offer(&search, rule.option_name, rule.option_name);
    if (search.nearest != before) nearest = at;
  }
  return nearest;
}

// An option no rule names for its section: strict, an unknown option; else
// a likely typo when it is near an option the schema names for the section
// and the section lacks. `typed` is its memo entry, or -1.
void check_unknown(walk *w, const dts_violation &where, const uci_section *section, const uci_element *element,
                   int32_t by_type, int32_t typed, int32_t by_name) {
  const std::string_view name(element->name);
  int32_t near = -1;
  if (typed >= 0) {
    // Whether the type's rules name any option near it is the same for
    // every section of the type; which of them the section lacks is not.
    int32_t &of_all = w->memo.entries[typed].near;
    if (of_all == -2) {
      of_all = nearest_option(w, by_type, name, nullptr);
      if (w->counts != nullptr) ++w->counts->sought;
    }
    if (of_all >= 0) near = nearest_option(w, by_type, name, section);
  }
  if (by_name >= 0) {
    if (w->counts != nullptr) ++w->counts->sought;
    const int32_t named = nearest_option(w, by_name, name, section);
    if (named >= 0 && (near < 0 || name_distance(name, w->s.rules[named].option_name) <
                                       name_distance(name, w->s.rules[near].option_name)))
      near = named;
  }
  const char *suggestion = near >= 0 ? w->s.rules[near].option_name : nullptr;
  if (!w->request.strict && suggestion == nullptr) return;
  dts_violation at = where;
  at.kind = w->request.strict ? DTS_UNKNOWN_OPTION : DTS_LIKELY_TYPO;
  at.severity = w->request.strict ? DTS_ERROR : DTS_WARNING;
  at.option = element->name;
  at.line = element->line;
  at.suggestion = suggestion;
  report(w, at);
}

void check_section(walk *w, std::string_view package, const uci_section *section) {
  // Sections of a type mostly follow each other: the previous one's count
  // and group serve again.
  if (w->last_type == nullptr || !same_name(w->last_type, section->type)) {
    w->last_count = key_place(&w->type_counts, section->type);
    if (w->last_count == nullptr || !start_key(&w->typed, package, true, section->type)) {
      w->out_of_memory = true;
      return;
    }
    w->last_type = section->type;
    w->last_by_type = find_group(w, w->typed);
  }
  if (!section->anonymous && !start_key(&w->named, package, false, section->e.name)) {
    w->out_of_memory = true;
    return;
  }
  const int32_t index = ++*w->last_count;  // counts from -1
  ++w->section;
  const dts_violation where = at_section(w, section, index);
  const int32_t by_type = w->last_by_type;
  const int32_t by_name = section->anonymous ? -1 : find_group(w, w->named);
  if (by_type >= 0) w->group_seen[by_type] = true;
  if (by_name >= 0) w->group_seen[by_name] = true;
  if (by_type < 0 && by_name < 0) {
    if (!w->request.strict) return;
    dts_violation unknown = where;
    unknown.kind = DTS_UNKNOWN_SECTION;
    report(w, unknown);
    return;
  }
  const bool few_named = by_name >= 0 && few_rules(w, by_name);
  const uint64_t tag = guess_tag(w, by_type);
  int32_t position = 0;
  int32_t seen[2] = {0, 0};
  const size_t values_from = w->found_here.used;
  for (const uci_element *element = section->options.first; element != nullptr;
       element = element->next, ++position) {
    const uci_option *option = reinterpret_cast<const uci_option *>(element);
    const typed_rules found = by_type < 0 ? typed_rules{-1, -1} : resolve_typed(w, tag, by_type, position, element->name);
    const int32_t typed = found.rules;
    const int32_t named = by_name < 0 ? -1 : resolve_named(w, by_name, few_named, element->name);
    if (typed < 0 && named < 0) {
      check_unknown(w, where, section, element, by_type, found.entry, by_name);
      continue;
    }
    if (typed >= 0) check_rules(w, typed, where, section, option, &seen[0]);
    if (named >= 0) check_rules(w, named, where, section, option, &seen[1]);
  }
  const size_t missing_from = w->found_here.used;
  check_required(w, by_type, where, section, seen[0]);
  check_required(w, by_name, where, section, seen[1]);
  // The missing options stand at the section's first line: before its
  // values, so that the package's violations stay in line order.
  put_first(&w->found_here, values_from, missing_from);
  tell_section(w);
}

int failure_kind(const uci_failure &failure) {
  if (failure.code == UCI_FAILURE_MALFORMED) return DTS_MALFORMED_PACKAGE;
  if (failure.code == UCI_FAILURE_NO_FILE) return DTS_MISSING_PACKAGE;
  if (failure.code == UCI_FAILURE_OUTSIDE_LINK) return DTS_OUTSIDE_LINK;
  return DTS_UNREADABLE_PACKAGE;
}

// After the walk: sections that rules ask for or name but the file lacks.
void check_absent_sections(walk *w, const schema_package &wanted) {
  for (int32_t group = wanted.first_group; group >= 0; group = w->s.groups[group].next) {
    const schema_group &g = w->s.groups[group];
    if (w->group_seen[group]) continue;
    const schema_rule &first = w->s.rules[g.first_rule];
    dts_violation where = at_package(w, wanted);
    // A named section with required options is required itself: told
    // once, by the first rule that asks for it.
    int32_t asks = g.section_rule;
    for (int32_t at = g.first_rule; asks < 0 && !g.by_type && g.required > 0 && at >= 0;
         at = w->s.rules[at].next_in_group)
      if (w->s.rules[at].required && w->s.rules[at].condition == nullptr) asks = at;
    if (asks < 0) continue;
    dts_violation missing = where;
    missing.kind = DTS_MISSING_SECTION;
    if (g.by_type)
      missing.type = first.section_name + 1;
    else
      missing.section = first.section_name;
    of_rule(&missing, w->s, w->s.rules[asks]);
    for (int32_t at = g.first_rule; at >= 0; at = w->s.rules[at].next_in_group)
      if (at == g.section_rule || (w->s.rules[at].required && w->s.rules[at].condition == nullptr))
        note(w, at, RULE_TOLD);
    report(w, missing);
  }
}

// A copy of `text` after `mark` ("@" or nothing), for the run to keep;
// null, with *failed set, when no memory was left.
char *kept_name(const char *mark, const char *text, bool *failed) {
  const size_t m = strlen(mark), n = strlen(text);
  char *copy = static_cast<char *>(malloc(m + n + 1));
  if (copy == nullptr) {
    *failed = true;
    return nullptr;
  }
  memcpy(copy, mark, m);
  memcpy(copy + m, text, n + 1);
  return copy;
}

// For a group no section matched: the nearest section there was, by type
// ("@type") or by name. A name that is a type, or a type that is a name,
// is the nearest of all: the "@" forgotten or given too many.
char *nearest_section(const uci_package *package, const schema_group &g, const char *wanted, bool *failed) {
  nearest_search search = nearest_start(wanted, name_tolerance(strlen(wanted)));
  const char *found = nullptr;
  bool typed = false;
  for (const uci_element *e = package->sections.first; e != nullptr; e = e->next) {
    const uci_section *section = reinterpret_cast<const uci_section *>(e);
    if (same_name(section->type, wanted) && !g.by_type) return kept_name("@", section->type, failed);
    if (!section->anonymous && same_name(section->e.name, wanted) && g.by_type) return kept_name("", section->e.name, failed);
    const char *before = search.nearest;
    nearest_offer(&search, section->type, section->type);
    if (search.nearest != before) found = search.nearest, typed = true;
    if (section->anonymous) continue;
    before = search.nearest;
    nearest_offer(&search, section->e.name, section->e.name);
    if (search.nearest != before) found = search.nearest, typed = false;
  }
  return found == nullptr ? nullptr : kept_name(typed ? "@" : "", found, failed);
}

// For a rule whose option no section of its group had: the nearest option
// name of those sections.
char *nearest_present_option(const uci_package *package, const schema_rule &rule, bool *failed) {
  nearest_search search = nearest_start(rule.option_name, name_tolerance(strlen(rule.option_name)));
  for (const uci_element *e = package->sections.first; e != nullptr; e = e->next) {
    const uci_section *section = reinterpret_cast<const uci_section *>(e);
    const bool matches = rule.by_type ? same_name(section->type, rule.section_name + 1)
                                      : !section->anonymous && same_name(section->e.name, rule.section_name);
    if (!matches) continue;
    for (const uci_element *o = section->options.first; o != nullptr; o = o->next)
      nearest_offer(&search, o->name, o->name);
  }
  return search.nearest == nullptr ? nullptr : kept_name("", search.nearest, failed);
}

// After a package: what the check saw of its rules, and for each unused
// one the nearest name there was.
void note_package(walk *w, int32_t index, const uci_package *package) {
  rule_usage &usage = *w->usage;
  usage.packages_read[index] = true;
  const schema_package &wanted = w->s.packages[index];
  for (int32_t group = wanted.first_group; group >= 0; group = w->s.groups[group].next) {
    const schema_group &g = w->s.groups[group];
    for (int32_t at = g.first_rule; at >= 0; at = w->s.rules[at].next_in_group) {
      if (w->group_seen[group]) usage.rules[at] |= RULE_GROUP_SEEN;
      const uint8_t seen = usage.rules[at];
      if ((seen & (RULE_APPLIED | RULE_TOLD)) != 0) continue;
      const schema_rule &rule = w->s.rules[at];
      if ((seen & RULE_GROUP_SEEN) == 0 && usage.near_sections[at] == nullptr)
        usage.near_sections[at] =
            nearest_section(package, g, rule.by_type ? rule.section_name + 1 : rule.section_name, &w->out_of_memory);
      else if ((seen & (RULE_GROUP_SEEN | RULE_FOUND)) == RULE_GROUP_SEEN && rule.option_name != nullptr &&
               usage.near_options[at] == nullptr)
        usage.near_options[at] = nearest_present_option(package, rule, &w->out_of_memory);
    }
  }
}

bool start_file(walk *w, const schema_package &wanted) {
  w->file.used = 0;
  if (!key_append(&w->file, w->request.confdir) || !key_append(&w->file, "/") ||
      !key_append(&w->file, wanted.name) || !key_append(&w->file, std::string_view("", 1))) {
    w->out_of_memory = true;
    return false;
  }
  return true;
}

void check_package(walk *w, int32_t index) {
  const schema_package &wanted = w->s.packages[index];
  if (!start_file(w, wanted)) return;
  uci_package *package = nullptr;
  uci_failure failure{};
  const int status = uci_read_package(w->request.store, wanted.name, &package, &failure);
  // No memory for the package is no fault of its file.
  if (failure.code == UCI_FAILURE_NO_MEMORY) {
    w->out_of_memory = true;
    return;
  }
  if (status != UCI_OK) {
    dts_violation v = at_package(w, wanted);
    v.kind = failure_kind(failure);
    v.line = failure.line;
    v.reason.text = failure.reason;
    v.quote_line = failure.quote_line;
    report(w, v);
    tell_package(w);
    return;
  }
  key_table_clear(&w->type_counts);
  rule_memo_clear(&w->memo);
  if (++w->package_number == 0) {  // the numbers came round: no guess may match
    for (guess &g : w->guesses) g.tag = 0;
    w->package_number = 1;
  }
  w->last_type = nullptr;
  w->last_told = -1;
  w->in_order = true;
  for (const uci_element *e = package->sections.first; e != nullptr && !w->out_of_memory; e = e->next)
    check_section(w, wanted.name, reinterpret_cast<const uci_section *>(e));
  check_absent_sections(w, wanted);
  if (w->usage != nullptr) note_package(w, index, package);
  if (w->counts != nullptr && w->memo.count > w->counts->held) w->counts->held = w->memo.count;
  if (!w->out_of_memory) tell_package(w);
}

// Zeroed room for `count` items of `size` bytes in *row, grown when short.
bool zeroed_room(void **row, size_t *room, size_t count, size_t size) {
  if (*room < count) {
    void *grown = calloc(count, size);
    if (grown == nullptr) return false;
    free(*row);
    *row = grown;
    *room = count;
    return true;
  }
  memset(*row, 0, count * size);
  return true;
}

// The walk's buffers from `memory`, grown to the schema; false when out of
// memory.
bool take_memory(walk *w, walk_memory *memory) {
  if (!memory->type_counts_started) {
    memory->type_counts = key_table_start();
    memory->type_counts_started = true;
  }
  w->type_counts = memory->type_counts;
  if (!memory->memo_started) {
    memory->memo = rule_memo_start();
    memory->memo_started = true;
  }
  w->memo = memory->memo;
  w->found_here = pending{memory->pending, 0, memory->pending_room};
  w->file = key_text{memory->keys[0], memory->key_rooms[0], 0};
  w->typed = key_text{memory->keys[1], memory->key_rooms[1], 0};
  w->named = key_text{memory->keys[2], memory->key_rooms[2], 0};
  if (memory->runners == nullptr) memory->runners = static_cast<dt_program *>(calloc(runner_count, sizeof(dt_program)));
  w->runners = memory->runners;
  const bool seen = zeroed_room(reinterpret_cast<void **>(&memory->group_seen), &memory->group_room,
                                static_cast<size_t>(w->s.group_count) + 1, sizeof(bool)) &&
                    zeroed_room(reinterpret_cast<void **>(&memory->rule_seen), &memory->rule_room,
                                static_cast<size_t>(w->s.rule_count) + 1, sizeof(int64_t));
  w->group_seen = memory->group_seen;
  w->rule_seen = memory->rule_seen;
  return seen && w->runners != nullptr;
}

// What the walk grew, back into `memory`.
void keep_memory(walk &w, walk_memory *memory) {
  memory->type_counts = w.type_counts;
  // Kept without the names of a store that may be gone.
  rule_memo_clear(&w.memo);
  memory->memo = w.memo;
  memory->pending = w.found_here.items;
  memory->pending_room = w.found_here.room;
  const key_text *keys[3] = {&w.file, &w.typed, &w.named};
  for (int i = 0; i < 3; ++i) {
    memory->keys[i] = keys[i]->data;
    memory->key_rooms[i] = keys[i]->room;
  }
}

}  // namespace

void walk_memory_release(walk_memory *memory) {
  free(memory->runners);
  free(memory->group_seen);
  free(memory->rule_seen);
  free(memory->pending);
  free(memory->spare);
  for (char *key : memory->keys) free(key);
  if (memory->type_counts_started) key_table_release(&memory->type_counts);
  if (memory->memo_started) rule_memo_release(&memory->memo);
  *memory = walk_memory{};
}

int schema_check(const check_request &asked, size_t *found) {
  value_reasons own{};
  own.confdir = asked.confdir;
  walk_memory own_memory{};
  walk_memory *memory = asked.memory != nullptr ? asked.memory : &own_memory;
  check_request request = asked;
  if (request.reasons == nullptr) request.reasons = &own;
  walk w{request, memory, *request.rules, request.usage, nullptr, {}, {}, {}, {}, {}, {}, nullptr, nullptr, -1,
         nullptr, nullptr, 0, 0, -1, true, false, false, request.counts, {}, 0, {}};
  for (guess &g : w.guesses) g.tag = 0;
  for (int32_t &program : w.loaded) program = -1;
  if (!take_memory(&w, memory)) w.out_of_memory = true;
  for (int32_t i = 0; i < request.package_count && !w.out_of_memory && !w.stopped; ++i)
    check_package(&w, request.packages[i]);
  release_pending(&w);
  keep_memory(w, memory);
  if (memory == &own_memory) walk_memory_release(&own_memory);
  value_reasons_release(&own);
  if (found != nullptr) *found = w.found;
  return w.out_of_memory ? DTS_ERR_MEMORY : w.stopped ? DTS_STOPPED : DTS_OK;
}
