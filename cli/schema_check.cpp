// The walk: every section and option of each package in file order, each
// value run against the prepared nodes of its rules in one store context.
#include "cli/schema_check.h"

#include <stdlib.h>
#include <string.h>

#include "engine/entry.h"
#include "platform/uci/uci.h"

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
// the rules of an option are remembered by its group and place in the
// section; a hit costs one short compare instead of building and hashing a
// key.
struct remembered_rules {
  int32_t group;     // -1: empty
  int32_t position;
  const char *name;  // an option name of a package the store still holds
  int32_t rules;     // the first rule of that path, or -1
};
constexpr size_t remembered_count = 256;

// Programs stay loaded in their slot, so that a section's rules, taken in
// turn, cost no copy of their nodes once the first section loaded them.
constexpr int32_t runner_count = 16;

struct walk {
  const check_request &request;
  const schema &s;
  dt_program *runners;     // runner_count of them
  int32_t loaded[runner_count];  // the program in each runner, or -1
  int32_t *required_count; // per group: its required rules
  key_text typed, named;   // keys of the section being walked
  key_table type_counts;   // section type -> sections of it so far
  const char *last_type;   // the previous section's type, or null
  int32_t *last_count;     // its place in type_counts
  int32_t last_by_type;    // its group, or -1
  bool *group_seen;        // named groups whose section turned up
  int64_t *rule_seen;      // the last section in which a rule's option was
  int64_t section;         // the section being walked, counted from 1
  int64_t found;
  bool out_of_memory;
  remembered_rules remembered[remembered_count];
};

void report(walk *w, const violation &v) {
  ++w->found;
  w->request.sink(w->request.sink_data, v);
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

// find_rules for the typed key, through what earlier sections of the
// group found at the same place.
int32_t find_typed_rules(walk *w, int32_t group, int32_t position, const char *option) {
  const size_t slot = (static_cast<size_t>(group) * 31 + static_cast<size_t>(position)) % remembered_count;
  remembered_rules &r = w->remembered[slot];
  if (r.group == group && r.position == position && same_name(r.name, option)) return r.rules;
  const int32_t rules = find_rules(w, &w->typed, option);
  r = remembered_rules{group, position, option, rules};
  return rules;
}

bool accepts(walk *w, const schema_rule &rule, const char *value) {
  const int32_t slot = rule.program % runner_count;
  dt_program *runner = &w->runners[slot];
  if (w->loaded[slot] != rule.program) {
    const schema_program &program = w->s.programs[rule.program];
    // What dt_run reads: the nodes below `used` and the zero slot at it.
    runner->ctx.used = program.used;
    memcpy(runner->ctx.nodes, program.nodes, static_cast<size_t>(program.used + 1) * sizeof(dt_node));
    w->loaded[slot] = rule.program;
  }
  return dt_run_in(runner, value, w->request.store) != DTR_NONE;
}

violation at_section(const uci_section *section, int32_t index) {
  violation v{};
  v.package = section->package->e.name;
  if (!section->anonymous) v.section = section->e.name;
  v.type = section->type;
  v.index = index;
  v.item = -1;
  v.line = section->e.line;
  return v;
}

// `section` is the violation of the section, built only when one is found.
void report_value(walk *w, const schema_rule &rule, const violation &section, const uci_option *option,
                  int32_t item, const uci_element *at, const char *value) {
  violation v = section;
  v.kind = VIOLATION_VALUE;
  v.option = option->e.name;
  v.item = item;
  v.line = at->line;
  v.value = value;
  v.rule = &rule;
  v.program = &w->s.programs[rule.program];
  report(w, v);
}

void check_option(walk *w, const schema_rule &rule, const violation &section, const uci_option *option) {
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
void check_rules(walk *w, int32_t first, const violation &section, const uci_option *option, int32_t *seen) {
  for (int32_t at = first; at >= 0; at = w->s.rules[at].next_same_path) {
    if (w->rule_seen[at] != w->section && w->s.rules[at].required) ++*seen;
    w->rule_seen[at] = w->section;
    check_option(w, w->s.rules[at], section, option);
  }
}

// The required rules of the group whose option the section (null: one the
// file lacks) did not have; `seen` of them it had.
void check_required(walk *w, int32_t group, const violation &where, bool section_there, int32_t seen) {
  if (group < 0 || seen == w->required_count[group]) return;
  for (int32_t at = w->s.groups[group].first_rule; at >= 0; at = w->s.rules[at].next_in_group) {
    const schema_rule &rule = w->s.rules[at];
    if (!rule.required || (section_there && w->rule_seen[at] == w->section)) continue;
    violation missing = where;
    missing.kind = VIOLATION_MISSING_OPTION;
    missing.option = rule.option;
    missing.rule = &rule;
    missing.program = &w->s.programs[rule.program];
    report(w, missing);
  }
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
  const violation where = at_section(section, index);
  const int32_t by_type = w->last_by_type;
  const int32_t by_name = section->anonymous ? -1 : find_group(w, w->named);
  if (by_name >= 0) w->group_seen[by_name] = true;
  if (by_type < 0 && by_name < 0) {
    if (!w->request.strict) return;
    violation unknown = where;
    unknown.kind = VIOLATION_UNKNOWN_SECTION;
    report(w, unknown);
    return;
  }
  int32_t position = 0;
  int32_t seen[2] = {0, 0};
  for (const uci_element *element = section->options.first; element != nullptr;
       element = element->next, ++position) {
    const uci_option *option = reinterpret_cast<const uci_option *>(element);
    const int32_t typed = by_type < 0 ? -1 : find_typed_rules(w, by_type, position, element->name);
    const int32_t named = by_name < 0 ? -1 : find_rules(w, &w->named, element->name);
    if (typed < 0 && named < 0) {
      if (!w->request.strict) continue;
      violation at = where;
      at.kind = VIOLATION_UNKNOWN_OPTION;
      at.option = element->name;
      at.line = element->line;
      report(w, at);
      continue;
    }
    if (typed >= 0) check_rules(w, typed, where, option, &seen[0]);
    if (named >= 0) check_rules(w, named, where, option, &seen[1]);
  }
  check_required(w, by_type, where, true, seen[0]);
  check_required(w, by_name, where, true, seen[1]);
}

violation_kind failure_kind(const uci_failure &failure) {
  if (failure.code == UCI_FAILURE_MALFORMED) return VIOLATION_MALFORMED_PACKAGE;
  if (failure.code == UCI_FAILURE_NO_FILE) return VIOLATION_MISSING_PACKAGE;
  return VIOLATION_UNREADABLE_PACKAGE;
}

void check_package(walk *w, int32_t index) {
  const schema_package &wanted = w->s.packages[index];
  uci_package *package = nullptr;
  uci_failure failure{};
  const int status = uci_read_package(w->request.store, wanted.name, &package, &failure);
  if (status != UCI_OK) {
    violation v{};
    v.kind = failure_kind(failure);
    v.package = wanted.name;
    v.index = -1;
    v.item = -1;
    v.line = failure.line;
    v.reason = failure.reason;
    report(w, v);
    return;
  }
  key_table_clear(&w->type_counts);
  w->last_type = nullptr;
  for (const uci_element *e = package->sections.first; e != nullptr && !w->out_of_memory; e = e->next)
    check_section(w, wanted.name, reinterpret_cast<const uci_section *>(e));
  // Sections that rules name but the file lacks: their required options.
  for (int32_t group = wanted.first_group; group >= 0; group = w->s.groups[group].next) {
    const schema_rule &first = w->s.rules[w->s.groups[group].first_rule];
    if (first.by_type || w->group_seen[group]) continue;
    violation where{};
    where.package = wanted.name;
    where.section = first.section;
    where.index = -1;
    where.item = -1;
    check_required(w, group, where, false, 0);
  }
}

}  // namespace

int64_t schema_check(const check_request &request) {
  walk w{request, *request.rules, nullptr, {}, nullptr, {}, {}, key_table_start(), nullptr, nullptr, -1,
         nullptr, nullptr, 0, 0, false, {}};
  for (remembered_rules &r : w.remembered) r.group = -1;
  for (int32_t &program : w.loaded) program = -1;
  w.runners = static_cast<dt_program *>(calloc(runner_count, sizeof(dt_program)));
  w.required_count = static_cast<int32_t *>(calloc(static_cast<size_t>(w.s.group_count) + 1, sizeof(int32_t)));
  w.group_seen = static_cast<bool *>(calloc(static_cast<size_t>(w.s.group_count) + 1, sizeof(bool)));
  w.rule_seen = static_cast<int64_t *>(calloc(static_cast<size_t>(w.s.rule_count) + 1, sizeof(int64_t)));
  if (w.runners == nullptr || w.required_count == nullptr || w.group_seen == nullptr || w.rule_seen == nullptr)
    w.out_of_memory = true;
  for (int32_t g = 0; g < w.s.group_count && !w.out_of_memory; ++g)
    for (int32_t at = w.s.groups[g].first_rule; at >= 0; at = w.s.rules[at].next_in_group)
      w.required_count[g] += w.s.rules[at].required;
  for (int32_t i = 0; i < request.package_count && !w.out_of_memory; ++i) check_package(&w, request.packages[i]);
  free(w.runners);
  free(w.required_count);
  free(w.group_seen);
  free(w.rule_seen);
  free(w.typed.data);
  free(w.named.data);
  key_table_release(&w.type_counts);
  return w.out_of_memory ? -1 : w.found;
}
