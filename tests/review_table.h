// Before editing anything here, read CONTRIBUTING.md at the project root.
// The reviewer's table of the generated options (tests/fixtures/infer/
// review.tsv) and its verdict on an inferred rule: good, too loose or too
// tight. The inference benchmark and tests judge schemas with it.
#pragma once

#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "engine/entry.h"

struct review_row {
  std::vector<std::string> accept, reject;
  std::string refers;  // the reference the rule must be, or ""
};

enum review_verdict { REVIEW_GOOD, REVIEW_LOOSE, REVIEW_TIGHT };

inline const char *review_verdict_name(review_verdict v) {
  return v == REVIEW_GOOD ? "good" : v == REVIEW_LOOSE ? "too loose" : "too tight";
}

// By "package.@type.option"; empty when the file cannot be read.
inline std::map<std::string, review_row> read_review(const std::string &path) {
  std::map<std::string, review_row> rows;
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return rows;
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  fclose(f);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      fields.push_back(line.substr(from, tab - from));
    fields.push_back(line.substr(from));
    if (fields.size() < 3) continue;
    review_row &row = rows[fields[0]];
    std::vector<std::string> values(fields.begin() + 2, fields.end());
    if (fields[1] == "accept") row.accept = values;
    if (fields[1] == "reject") row.reject = values;
    if (fields[1] == "refers") row.refers = values[0];
  }
  return rows;
}

inline bool is_enumeration(const std::string &expression) {
  const std::string inner = expression.compare(0, 5, "list(") == 0 ? expression.substr(5) : expression;
  return inner.compare(0, 4, "or('") == 0 || (!inner.empty() && inner[0] == '\'');
}

// The verdict on `expression` ("" when the option got no rule).
inline review_verdict judge_rule(const review_row &row, const std::string &expression) {
  if (!row.refers.empty()) {
    if (expression == row.refers || expression == "list(" + row.refers + ")") return REVIEW_GOOD;
    // Anything else takes a name that is no section's; only an
    // enumeration also refuses names it did not see.
    return is_enumeration(expression) ? REVIEW_TIGHT : REVIEW_LOOSE;
  }
  if (expression.empty()) return row.reject.empty() ? REVIEW_GOOD : REVIEW_LOOSE;
  // A list's items are judged one by one, word by word.
  if (expression.compare(0, 5, "list(") == 0 && expression.back() == ')') {
    review_row words = row;
    words.accept.clear();
    for (const std::string &v : row.accept) {
      size_t at = 0;
      while (at < v.size()) {
        const size_t end = v.find(' ', at) == std::string::npos ? v.size() : v.find(' ', at);
        if (end > at) words.accept.push_back(v.substr(at, end - at));
        at = end + 1;
      }
    }
    return judge_rule(words, expression.substr(5, expression.size() - 6));
  }
  // A reference where the reviewer wants none refuses values of no section.
  if (expression.find("uci(") != std::string::npos) return REVIEW_TIGHT;
  dt_program program;
  dt_compile_notes notes;
  notes.quiet = true;
  if (!dt_prepare(&program, expression.c_str(), &notes)) return REVIEW_TIGHT;
  for (const std::string &v : row.accept)
    if (dt_run(&program, v.c_str()) == DTR_NONE) return REVIEW_TIGHT;
  for (const std::string &v : row.reject)
    if (dt_run(&program, v.c_str()) != DTR_NONE) return REVIEW_LOOSE;
  return REVIEW_GOOD;
}

// The rules of a schema text by "package.@type.option", the commented
// rules of packages some trees lack included: each is the inferred rule.
inline std::map<std::string, std::string> rules_of_text(const std::string &schema) {
  std::map<std::string, std::string> rules;
  size_t at = 0;
  while (at < schema.size()) {
    size_t end = schema.find('\n', at);
    if (end == std::string::npos) end = schema.size();
    std::string line = schema.substr(at, end - at);
    at = end + 1;
    if (line.compare(0, 2, "# ") == 0) line = line.substr(2);
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string path = line.substr(0, space);
    // package.@type.option: a dot after the type.
    const size_t type_at = path.find(".@");
    if (type_at == std::string::npos || path.find('.', type_at + 2) == std::string::npos) continue;
    std::string rest = line.substr(space + 1);
    if (rest.compare(0, 9, "required ") == 0) rest = rest.substr(9);
    rules[path] = rest;
  }
  return rules;
}
