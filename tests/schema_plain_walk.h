// A walk of a store against a schema written the long way, for comparing
// the schema library's walk with: every rule found by comparing names,
// every value given to dt_parse (whose "uci" reads UCI_CONFDIR), nothing
// remembered; and the records of both as one line of text each.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <dtcheck-schema.h>
#include <dtcheck.h>

#include "hints/nearest.h"
#include "platform/uci/uci.h"

// Turns both sides of a comparison into the same kind of text, so a test only has to compare two
// lists of strings. keep_violation, given to the library as its sink, and plain_walk both build
// their lines through record, so equal findings give equal lines. plain_walk first copies the
// rules without repeats, then takes the packages in the schema's order, matches rules to sections
// and options with names, plain_sibling and plain_condition, and sorts each package's findings by
// line before appending them. The functions share no state; the caller supplies the schema, the
// directory and its file names.
inline std::string text_or(const char *text, const char *none = "-") { return text != nullptr ? text : none; }

inline std::string record(int kind, int line, const char *section, const char *type, int index, const char *option,
                   int item, const std::string &value, int rule_line, int severity = DTS_ERROR,
                   const char *suggestion = nullptr) {
  return std::string(dts_kind_name(kind)) + " line " + std::to_string(line) + " " + text_or(section) + "/" +
         text_or(type) + "[" + std::to_string(index) + "]." + text_or(option) + "[" + std::to_string(item) +
         "] '" + value + "' rule " + std::to_string(rule_line) + (severity == DTS_WARNING ? " warning" : "") +
         (suggestion != nullptr ? std::string(" near ") + suggestion : "");
}

// The suggestion of an unknown option is the walk's choice among near
// names; the plain walk tells only that there is one.
inline int keep_violation(void *data, const dts_violation *v) {
  // `data` must point to a std::vector<std::string>. The value is copied by its length, not up to
  // a terminator, and a null value becomes empty text, as plain_walk passes it.
  static_cast<std::vector<std::string> *>(data)->push_back(
      record(v->kind, v->line, v->section, v->type, v->index, v->option, v->item,
             v->value != nullptr ? std::string(v->value, v->value_length) : "", v->rule_line, v->severity,
             v->suggestion != nullptr ? "some" : nullptr));
  // Zero lets the check go on; a nonzero answer would end it at the first violation and leave the
  // list short.
  return 0;
}

// Copying a plain_rule copies the pointers in `rule`, not the texts they point to, so the schema
// must outlive it.
struct plain_rule {
  dts_rule rule;
  std::string section;  // as written: a name, or "@" and the type
};

// The cast needs the element to stand at the start of uci_option. Of two options with one name,
// the first is returned; null means the section has none.
inline const uci_option *plain_sibling(const uci_section *section, const char *name) {
  for (const uci_element *oe = section->options.first; oe != nullptr; oe = oe->next)
    if (strcmp(oe->name, name) == 0) return reinterpret_cast<const uci_option *>(oe);
  return nullptr;
}

// The rule's condition, by dt_parse of each value of the sibling.
inline bool plain_condition(const plain_rule &r, const uci_section *section) {
  // The order of these tests matters. A rule without a condition applies at once; a when_absent
  // rule is settled by the sibling's absence alone; past that point a missing sibling means no,
  // and a sibling without an expression to meet is enough by being there.
  if (r.rule.when_option == nullptr) return true;
  const uci_option *other = plain_sibling(section, r.rule.when_option);
  if (r.rule.when_absent) return other == nullptr;
  if (other == nullptr) return false;
  if (r.rule.when_expression == nullptr) return true;
  if (other->type == UCI_TYPE_STRING) return dt_parse(r.rule.when_expression, other->v.string) != DTR_NONE;
  // One matching item is enough for a list. An empty list matches nothing, so the condition fails.
  for (const uci_element *i = other->v.list.first; i != nullptr; i = i->next)
    if (dt_parse(r.rule.when_expression, i->name) != DTR_NONE) return true;
  return false;
}

// The "@" in front of a type keeps the two kinds of rule apart in one string comparison: a rule
// for type iface has "@iface" and cannot match a section named 'iface'.
inline bool names(const plain_rule &r, const char *package, const std::string &section) {
  return r.section == section && strcmp(r.rule.package, package) == 0;
}

// Stable by line, the file as a whole last: the library's order.
inline void sort_by_line(std::vector<std::pair<int, std::string>> *found) {
  std::stable_sort(found->begin(), found->end(), [](const auto &a, const auto &b) {
    return static_cast<unsigned>(a.first) - 1u < static_cast<unsigned>(b.first) - 1u;
  });
}

// The walk written the long way: every rule found by comparing names,
// every value given to dt_parse, nothing remembered.
// `files` are the directory's files, by name.
inline std::vector<std::string> plain_walk(const dts_schema *rules_of, const std::string &dir, bool strict,
                                           const std::vector<std::string> &files) {
  std::vector<plain_rule> rules;
  std::vector<std::string> lines;  // a rule written again the same way applies once
  for (size_t i = 0; i < dts_rule_count(rules_of); ++i) {
    plain_rule r{};
    dts_rule_at(rules_of, i, &r.rule);
    // A rule without a section name must have a type, since the string is built from it unchecked.
    r.section = r.rule.section != nullptr ? r.rule.section : "@" + std::string(r.rule.type);
    char line[4096];
    const size_t length = dts_format_rule(&r.rule, line, sizeof line);
    // The length returned is that of the whole rule even when the buffer cut it, so it is capped
    // at the 4095 bytes that were written.
    const std::string text(line, length < sizeof line ? length : sizeof line - 1);
    if (std::find(lines.begin(), lines.end(), text) != lines.end()) continue;
    lines.push_back(text);
    rules.push_back(r);
  }
  const auto severity = [](const plain_rule &r) { return r.rule.severity; };
  std::vector<std::string> out;
  uci_context *store = uci_alloc_context();
  uci_set_confdir(store, dir.c_str());
  for (size_t p = 0; p < dts_package_count(rules_of); ++p) {
    const char *name = dts_package_name(rules_of, p);
    std::vector<std::pair<int, std::string>> found;
    uci_package *package = nullptr;
    uci_failure failure{};
    if (uci_read_package(store, name, &package, &failure) != UCI_OK) {
      const int kind = failure.code == UCI_FAILURE_MALFORMED ? DTS_MALFORMED_PACKAGE
                       : failure.code == UCI_FAILURE_NO_FILE ? DTS_MISSING_PACKAGE
                                                             : DTS_UNREADABLE_PACKAGE;
      // A package that cannot be read gives this one line and goes straight to `out`; there are no
      // sections to walk and nothing to sort.
      out.push_back(record(kind, failure.line, nullptr, nullptr, -1, nullptr, -1, "", 0));
      continue;
    }
    std::vector<std::string> types_seen, sections_seen;
    std::vector<std::pair<std::string, int>> type_counts;
    for (const uci_element *e = package->sections.first; e != nullptr; e = e->next) {
      const auto *section = reinterpret_cast<const uci_section *>(e);
      int index = 0;
      // Counts start at 0 and named sections count too: for iface, route, iface the indexes are 0,
      // 0 and 1.
      for (auto &[type, count] : type_counts)
        if (type == section->type) index = ++count;
      if (std::none_of(type_counts.begin(), type_counts.end(), [&](auto &c) { return c.first == section->type; }))
        type_counts.push_back({section->type, 0});
      const std::string typed = "@" + std::string(section->type);
      // An anonymous section gets a newline as its name, which no rule's section can hold, so no
      // rule by name matches it.
      const std::string named = section->anonymous ? std::string("\n") : std::string(section->e.name);
      types_seen.push_back(typed);
      if (!section->anonymous) sections_seen.push_back(named);
      const char *shown_name = section->anonymous ? nullptr : section->e.name;
      bool typed_group = false, named_group = false;
      for (const plain_rule &r : rules) {
        typed_group = typed_group || names(r, name, typed);
        named_group = named_group || names(r, name, named);
      }
      // Without a rule for its type or name, a section's options are not looked at, strict or not;
      // strict reports the section once, at its own line.
      if (!typed_group && !named_group) {
        if (strict)
          found.push_back({e->line, record(DTS_UNKNOWN_SECTION, e->line, shown_name, section->type, index, nullptr, -1, "", 0)});
        continue;
      }
      for (const uci_element *oe = section->options.first; oe != nullptr; oe = oe->next) {
        const auto *option = reinterpret_cast<const uci_option *>(oe);
        bool any = false;
        // Rules by type come before rules by name, which fixes the order of two findings on the
        // same line.
        for (const std::string *group : {&typed, &named}) {
          for (const plain_rule &r : rules) {
            if (!names(r, name, *group) || r.rule.option == nullptr || strcmp(r.rule.option, oe->name) != 0) continue;
            // Set before the expression and the condition are looked at: a rule that does not
            // apply here still makes the option known, so it is no typo.
            any = true;
            if (r.rule.expression == nullptr || !plain_condition(r, section)) continue;
            if (option->type == UCI_TYPE_STRING) {
              if (dt_parse(r.rule.expression, option->v.string) == DTR_NONE)
                found.push_back({oe->line, record(DTS_VALUE, oe->line, shown_name, section->type, index, oe->name,
                                                  -1, option->v.string, r.rule.line, severity(r))});
              continue;
            }
            int item = 0;
            // Each item is reported with its own line and its position from 0, while a plain
            // option's value has item -1.
            for (const uci_element *i = option->v.list.first; i != nullptr; i = i->next, ++item)
              if (dt_parse(r.rule.expression, i->name) == DTR_NONE)
                found.push_back({i->line, record(DTS_VALUE, i->line, shown_name, section->type, index, oe->name,
                                                 item, i->name, r.rule.line, severity(r))});
          }
        }
        if (any) continue;
        // A likely typo: near an option the section's rules name and it lacks.
        const size_t length = strlen(oe->name);
        bool near = false;
        // Names under three bytes are not compared; three to five bytes allow a distance of 1,
        // longer ones 2. The section's own options are left out, because a name it already has is
        // not what the unknown one was meant to be.
        for (const std::string *group : {&typed, &named})
          for (const plain_rule &r : rules)
            near = near || (names(r, name, *group) && r.rule.option != nullptr && length >= 3 &&
                            plain_sibling(section, r.rule.option) == nullptr &&
                            name_distance(oe->name, r.rule.option) <= (length < 6 ? 1 : 2));
        if (strict || near)
          found.push_back({oe->line, record(strict ? DTS_UNKNOWN_OPTION : DTS_LIKELY_TYPO, oe->line, shown_name,
                                            section->type, index, oe->name, -1, "", 0,
                                            strict ? DTS_ERROR : DTS_WARNING, near ? "some" : nullptr)});
      }
      // These come after the option values but carry the section's line, so sorting moves them
      // ahead of values on later lines.
      for (const std::string *group : {&typed, &named}) {
        for (const plain_rule &r : rules) {
          if (!names(r, name, *group) || r.rule.option == nullptr || !r.rule.required) continue;
          if (plain_sibling(section, r.rule.option) == nullptr && plain_condition(r, section))
            found.push_back({e->line, record(DTS_MISSING_OPTION, e->line, shown_name, section->type, index,
                                             r.rule.option, -1, "", r.rule.line, severity(r))});
        }
      }
    }
    // Groups in the order of their first rule: what the file lacks.
    std::vector<std::string> groups;
    for (const plain_rule &r : rules)
      if (strcmp(r.rule.package, name) == 0 && std::find(groups.begin(), groups.end(), r.section) == groups.end())
        groups.push_back(r.section);
    for (const std::string &group : groups) {
      const bool by_type = group[0] == '@';
      const auto &seen = by_type ? types_seen : sections_seen;
      if (std::find(seen.begin(), seen.end(), group) != seen.end()) continue;
      // The section rule, else (of a named section) its first required
      // option without a condition: the section is missing, once.
      const plain_rule *asks = nullptr;
      // The null test keeps the first section rule; the next loop runs to effect only when there
      // is none.
      for (const plain_rule &r : rules)
        if (asks == nullptr && names(r, name, group) && r.rule.option == nullptr) asks = &r;
      for (const plain_rule &r : rules)
        if (asks == nullptr && !by_type && names(r, name, group) && r.rule.required && r.rule.when_option == nullptr)
          asks = &r;
      if (asks != nullptr)
        found.push_back({0, record(DTS_MISSING_SECTION, 0, asks->rule.section, asks->rule.type, -1, nullptr, -1, "",
                                   asks->rule.line, severity(*asks))});
    }
    // Sorting within one package keeps the packages themselves in the schema's order.
    sort_by_line(&found);
    for (const auto &f : found) out.push_back(f.second);
  }
  uci_free_context(store);
  // Strict: the store's files that no rule names, by name.
  for (const std::string &file : files) {
    bool named = false;
    for (size_t q = 0; q < dts_package_count(rules_of); ++q) named = named || dts_package_name(rules_of, q) == file;
    if (!named && strict) out.push_back(record(DTS_UNKNOWN_FILE, 0, nullptr, nullptr, -1, nullptr, -1, "", 0));
  }
  return out;
}

