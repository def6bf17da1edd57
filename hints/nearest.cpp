/*
 * Computes a case-blind edit distance and keeps the best of the names offered to a search.
 * nearest_start sets the distance one above the limit, each nearest_offer may lower it, and the
 * caller then reads `nearest` and `exact`. nearest_datatype_name runs that sequence over the
 * engine's vocabulary.
 */
#include "hints/nearest.h"

#include "engine/vocabulary.h"

namespace {

// Longer words are no misspelt names, and are not compared.
constexpr size_t LONGEST = 48;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int smallest(int a, int b) { return a < b ? a : b; }

// How many first bytes two texts share, letter case aside.
size_t common_start(std::string_view a, std::string_view b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && lower(a[at]) == lower(b[at])) ++at;
  return at;
}

}  // namespace

int name_tolerance(size_t length) { return length < 4 ? 1 : length < 8 ? 2 : 3; }

int name_distance(std::string_view a, std::string_view b) {
  // Keeps j within the rows, which have LONGEST + 1 entries; the 49 returned is above every
  // name_tolerance.
  if (a.size() > LONGEST || b.size() > LONGEST) return static_cast<int>(LONGEST) + 1;
  // Three rows of the table: the one before last, the last, and this one.
  int before[LONGEST + 1];
  int last[LONGEST + 1];
  int row[LONGEST + 1];
  for (size_t j = 0; j <= b.size(); ++j) last[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int differ = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      int best = smallest(smallest(last[j] + 1, row[j - 1] + 1), last[j - 1] + differ);
      // A swap builds on the row before last, which is filled only from i = 2 on. For "prot" and
      // "port", i = j = 3 takes before[1] + 1 = 1.
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
        best = smallest(best, before[j - 2] + 1);
      row[j] = best;
    }
    for (size_t j = 0; j <= b.size(); ++j) {
      before[j] = last[j];
      last[j] = row[j];
    }
  }
  return last[b.size()];
}

nearest_search nearest_start(std::string_view word, int most) {
  return nearest_search{word, most, nullptr, most + 1, 0, false};
}

void nearest_offer(nearest_search *search, std::string_view name, const char *keep) {
  const std::string_view word = search->word;
  if (word.empty() || word.size() > LONGEST) return;
  // Byte for byte: a name differing only in case goes on, at distance 0, and can be suggested.
  if (name.size() == word.size() && name.compare(word) == 0) {
    search->exact = true;
    return;
  }
  const int d = name_distance(word, name);
  const size_t common = common_start(word, name);
  // A tie counts only against a name already held; otherwise one at most + 1 edits could win by
  // its common start.
  if (d < search->distance || (search->nearest != nullptr && d == search->distance && common > search->prefix)) {
    search->distance = d;
    search->prefix = common;
    search->nearest = keep;
  }
}

const char *nearest_datatype_name(std::string_view word) {
  nearest_search search = nearest_start(word, name_tolerance(word.size()));
  for (int32_t i = 0; i < DT_CHECKER_COUNT && !search.exact; ++i)
    nearest_offer(&search, dt_vocabulary[i].name, dt_vocabulary[i].name);
  return search.exact ? nullptr : search.nearest;
}
