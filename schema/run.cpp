// A run's tally of rules: each check's share taken in under the run's
// lock, and at the end the rules that matched nothing, told once.
#include "schema/run.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hints/nearest.h"

// Collects what several checks saw of a schema's rules and reports the rules that did no work. A
// check fills its own rule_usage without a lock; run_merge folds it into the run's under the
// mutex, and run_finish reads the total under the same mutex. A rule's number indexes three of the
// arrays and a package's number the fourth, so the same schema has to serve a usage from
// usage_start to usage_release.
bool usage_start(rule_usage *usage, const schema &s) {
  const size_t rules = static_cast<size_t>(s.rule_count) + 1;
  usage->rules = static_cast<uint8_t *>(calloc(rules, 1));
  usage->packages_read = static_cast<bool *>(calloc(static_cast<size_t>(s.package_count) + 1, sizeof(bool)));
  usage->near_sections = static_cast<char **>(calloc(rules, sizeof(char *)));
  usage->near_options = static_cast<char **>(calloc(rules, sizeof(char *)));
  if (usage->rules != nullptr && usage->packages_read != nullptr && usage->near_sections != nullptr &&
      usage->near_options != nullptr)
    return true;
  usage_release(usage, s);
  return false;
}

// `s` must be the schema given to usage_start, since its rule count bounds the loop. The names are
// owned, so they are freed before the rows that hold them; the zeroed struct makes a second
// release harmless.
void usage_release(rule_usage *usage, const schema &s) {
  for (int32_t i = 0; i < s.rule_count; ++i) {
    if (usage->near_sections != nullptr) free(usage->near_sections[i]);
    if (usage->near_options != nullptr) free(usage->near_options[i]);
  }
  free(usage->rules);
  free(usage->packages_read);
  free(usage->near_sections);
  free(usage->near_options);
  *usage = rule_usage{};
}

namespace {

// Keeps in *into the nearer of two names to `wanted` ("@" aside), of names
// as near the first by bytes; the other is freed.
void keep_nearer(char **into, char **from, const char *wanted) {
  if (*from == nullptr) return;
  const auto distance = [wanted](const char *name) { return name_distance(wanted, name + (name[0] == '@')); };
  // At equal distance the whole names are compared, "@" included: of "@lan" and "lan" for the
  // wanted "lan", "@lan" stays, whichever check merged first.
  if (*into == nullptr || distance(*from) < distance(*into) ||
      (distance(*from) == distance(*into) && strcmp(*from, *into) < 0)) {
    free(*into);
    *into = *from;
  } else {
    free(*from);
  }
  *from = nullptr;
}

}  // namespace

// The names move out of `from` and leave null slots there, so the caller can still release `from`
// without a name being freed twice.
void run_merge(dts_run *run, rule_usage *from) {
  const schema &s = *run->s;
  pthread_mutex_lock(&run->lock);
  rule_usage &into = run->usage;
  for (int32_t i = 0; i < s.rule_count; ++i) {
    const schema_rule &rule = s.rules[i];
    into.rules[i] |= from->rules[i];
    // keep_nearer drops the "@" of the names it is offered, not of the wanted one, so a type
    // rule's own "@" is skipped here.
    keep_nearer(&into.near_sections[i], &from->near_sections[i], rule.section_name + (rule.by_type ? 1 : 0));
    if (rule.option_name != nullptr) keep_nearer(&into.near_options[i], &from->near_options[i], rule.option_name);
  }
  for (int32_t i = 0; i < s.package_count; ++i) into.packages_read[i] |= from->packages_read[i];
  pthread_mutex_unlock(&run->lock);
}

namespace {

// For an option rule, being found is not enough: bits 1 + 8 = 9 mean that its condition held
// nowhere, and it is unused; 11 adds RULE_APPLIED, and it is used.
bool used(const schema_rule &rule, uint8_t seen) {
  if ((seen & RULE_TOLD) != 0) return true;
  return rule.of_section ? (seen & RULE_GROUP_SEEN) != 0 : (seen & RULE_APPLIED) != 0;
}

// What the rule expected that no store had, in words.
void word_unused(char *buffer, size_t size, const schema_rule &rule, uint8_t seen, const char *suggestion) {
  const char *package = rule.package_name;
  int length = 0;
  // Goes from the widest miss to the narrowest. A section rule comes here only with its group
  // unseen, so the later branches have an option name; the last one, found but not applied, arises
  // only for a rule with a condition.
  if ((seen & RULE_GROUP_SEEN) == 0)
    length = rule.by_type ? snprintf(buffer, size, "no section of type '%s' in %s", rule.section_name + 1, package)
                          : snprintf(buffer, size, "no section '%s' in %s", rule.section_name, package);
  else if ((seen & RULE_FOUND) == 0)
    length = rule.by_type ? snprintf(buffer, size, "no section of type '%s' in %s has option '%s'",
                                     rule.section_name + 1, package, rule.option_name)
                          : snprintf(buffer, size, "section '%s' of %s has no option '%s'", rule.section_name,
                                     package, rule.option_name);
  else
    length = snprintf(buffer, size, "its condition held in no section that has option '%s': when %s",
                      rule.option_name, rule.condition);
  // snprintf returns the length it wanted, so a value of `size` or more means the words were cut
  // and there is no room left to append.
  if (suggestion != nullptr && length >= 0 && static_cast<size_t>(length) < size)
    snprintf(buffer + length, size - static_cast<size_t>(length), "; did you mean '%s'?", suggestion);
}

dts_violation of_rule_alone(const schema &s, const schema_rule &rule, int kind, int severity) {
  dts_violation v{};
  v.kind = kind;
  v.file = s.files[rule.file];
  v.line = rule.line;
  v.package = rule.package_name;
  if (rule.by_type)
    v.type = rule.section_name + 1;
  else
    v.section = rule.section_name;
  v.index = -1;
  v.option = rule.option_name;
  v.item = -1;
  if (rule.program >= 0) v.expression = s.programs[rule.program].expression;
  v.rule_line = rule.line;
  v.rule_file = s.files[rule.file];
  v.message = rule.message;
  v.condition = rule.condition;
  v.severity = severity;
  return v;
}

}  // namespace

int run_finish(dts_run *run, bool strict, dts_violation_fn sink, void *data, size_t *found) {
  const schema &s = *run->s;
  size_t told = 0;
  int status = 0;
  // One buffer serves all the violations told here: a reason's text holds only until the sink
  // returns, and a sink that keeps it must copy it.
  char words[640];
  pthread_mutex_lock(&run->lock);
  for (int32_t i = 0; i < s.rule_count && status == 0; ++i) {
    const schema_rule &rule = s.rules[i];
    if (rule.duplicate_of < 0) continue;
    const schema_rule &first = s.rules[rule.duplicate_of];
    dts_violation v = of_rule_alone(s, rule, DTS_DUPLICATE_RULE, DTS_WARNING);
    snprintf(words, sizeof words, "the same rule as %s:%d", s.files[first.file], first.line);
    v.reason.text = words;
    // Counted before the sink answers, so the violation at which it stops is in *found too.
    ++told;
    if (sink(data, &v) != 0) status = DTS_STOPPED;
  }
  for (int32_t i = 0; i < s.rule_count && status == 0; ++i) {
    const schema_rule &rule = s.rules[i];
    const uint8_t seen = run->usage.rules[i];
    // Duplicates have to be passed over before the group is looked up, because their group is -1
    // and would index before the array.
    if (rule.duplicate_of >= 0 || used(rule, seen)) continue;
    // A package no store had is told as missing, by each check.
    if (!run->usage.packages_read[s.groups[rule.group].package]) continue;
    dts_violation v = of_rule_alone(s, rule, DTS_UNUSED_RULE, strict ? DTS_ERROR : DTS_WARNING);
    v.suggestion = (seen & RULE_GROUP_SEEN) != 0 ? run->usage.near_options[i] : run->usage.near_sections[i];
    word_unused(words, sizeof words, rule, seen, v.suggestion);
    v.reason.text = words;
    ++told;
    if (sink(data, &v) != 0) status = DTS_STOPPED;
  }
  pthread_mutex_unlock(&run->lock);
  if (found != nullptr) *found = told;
  return status == 0 ? DTS_OK : status;
}
