// A datatype that is more than a name says most, then a reference, then a
// shape, an enumeration of a vocabulary, bounds of length, the name types
// and string. Each takes the values that nearly all fit it: the misfits are
// outliers (infer/thresholds.h), reported by the check that follows.
#include "infer/decide.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "infer/observe.h"
#include "infer/references.h"
#include "infer/thresholds.h"
#include "infer/type_order.h"

namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Letters, digits and "_.+-": a literal that the expression's splitter
// cannot cut and that needs no quoting.
bool is_word(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text)
    if (!is_upper(c) && !is_lower(c) && !is_digit(c) && c != '_' && c != '.' && c != '+' && c != '-') return false;
  return true;
}

bool has_letter(std::string_view text) {
  for (char c : text)
    if (is_upper(c) || is_lower(c)) return true;
  return false;
}

// Text a person wrote rather than a word of a vocabulary: no word, or a
// capital before small letters (a name, "Home", "OpenWrt").
bool looks_free(std::string_view text) {
  if (!is_word(text)) return true;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (is_upper(text[i]) && is_lower(text[i + 1])) return true;
  return false;
}

bool fits(const inference &in, const seen_text &t, int32_t row) { return text_fits(in, t, row); }

struct facts {
  const inference &in;
  const option_key &o;
  const facet &f;
  facet_view v;
  int64_t allowed;  // outliers the values may hold
};

// The values that misfit the row, counted until they pass x.allowed: a row
// that fails is told apart from one that holds without running it on the
// rest.
int64_t misfits(const facts &x, int32_t row) {
  int64_t n = 0;
  for (int32_t i = 0; i < x.v.count && n <= x.allowed; ++i)
    if (!fits(x.in, text_at(x.in, x.v, i), row)) n += text_at(x.in, x.v, i).count;
  return n;
}

// Distinct texts that fit the row, counted up to `enough`.
int32_t fitting_distinct(const facts &x, int32_t row, int32_t enough) {
  int32_t n = 0;
  for (int32_t i = 0; i < x.v.count && n < enough; ++i)
    if (fits(x.in, text_at(x.in, x.v, i), row)) ++n;
  return n;
}

bool named_with(std::string_view option, const char *part);
bool named_for_a_port(std::string_view option) { return named_with(option, "port"); }

// The evidence a row needs beyond fitting (type_order_row::needs).
bool evidence_holds(const facts &x, int32_t row) {
  switch (type_order[row].needs) {
    case NEEDS_FIT:
      return true;
    case NEEDS_BOOL_WORDS: {
      if (fitting_distinct(x, row, 2) >= 2) return true;
      for (int32_t i = 0; i < x.v.count; ++i)
        if (text_at(x.in, x.v, i).trees >= threshold(T_BOOL_TREES) && fits(x.in, text_at(x.in, x.v, i), row)) return true;
      return false;
    }
    case NEEDS_PORT_NAME:
      return named_for_a_port(x.o.option);
    case NEEDS_HEX_DATA: {
      int32_t long_ones = 0;
      for (int32_t i = 0; i < x.v.count; ++i) {
        const seen_text &t = text_at(x.in, x.v, i);
        if (static_cast<int64_t>(t.text.size()) >= threshold(T_HEX_LENGTH) && fits(x.in, t, row)) ++long_ones;
      }
      return long_ones >= threshold(T_HEX_DISTINCT);
    }
    case NEEDS_NAMES: {
      // A name holds a small letter and begins with a letter (or is dotted,
      // 0.pool.example): not a code (DE, HT20) nor a number with a unit
      // (12h), which fit by chance.
      int32_t names = 0;
      for (int32_t i = 0; i < x.v.count; ++i) {
        const seen_text &t = text_at(x.in, x.v, i);
        bool small = false, dot = false;
        for (char c : t.text) small = small || is_lower(c), dot = dot || c == '.';
        if (small && (dot || is_upper(t.text[0]) || is_lower(t.text[0])) && fits(x.in, t, row)) ++names;
      }
      return names >= threshold(T_NAME_DISTINCT);
    }
  }
  return false;
}

facet_decision decision(decision_kind kind, int64_t outliers, const char *decided) {
  facet_decision d{};
  d.kind = kind;
  d.row = -1;
  d.target = -1;
  d.outliers = outliers;
  d.decided = decided;
  return d;
}

bool is_number_row(int32_t row) {
  for (const char *name : {"port", "uinteger", "integer", "ufloat", "float"})
    if (strcmp(type_order[row].name, name) == 0) return true;
  return false;
}

// A number type and up to T_MIXED_WORDS words, each a word seen in
// T_WORD_TREES trees, for the values it misfits ("auto" beside channels).
bool mixed(const facts &x, int32_t row, facet_decision *d) {
  if (!is_number_row(row) || x.o.trees < threshold(T_VOCABULARY_TREES)) return false;
  int64_t rare = 0, word_values = 0, fitting = 0;
  facet_decision m = decision(DECIDED_MIXED, 0, "mixed words");
  m.row = row;
  for (int32_t i = 0; i < x.v.count; ++i) {
    const seen_text &t = text_at(x.in, x.v, i);
    if (fits(x.in, t, row)) {
      fitting += t.count;
    } else if (t.trees >= threshold(T_WORD_TREES) && has_letter(t.text) && !looks_free(t.text)) {
      if (m.word_count == threshold(T_MIXED_WORDS)) return false;
      m.words[m.word_count++] = x.v.at[i];
      word_values += t.count;
    } else {
      rare += t.count;
    }
  }
  if (m.word_count == 0 || rare > x.allowed || fitting < word_values) return false;
  m.outliers = rare;
  *d = m;
  return true;
}

// The first row that is more than a name whose evidence holds and that
// nearly every value fits, or with a few words beside it.
bool typed(const facts &x, facet_decision *d) {
  for (int32_t row = 0; row < type_order_count; ++row) {
    if (type_order[row].names || !evidence_holds(x, row)) continue;
    const int64_t out = misfits(x, row);
    if (out <= x.allowed) {
      *d = decision(DECIDED_TYPE, out, out == 0 ? "every value fits" : "outlier share");
      d->row = row;
      return true;
    }
    if (mixed(x, row, d)) return true;
  }
  return false;
}

// A character's class in a shape: A, a or 9; 0 for any other.
char shape_class(char c) { return is_upper(c) ? 'A' : is_lower(c) ? 'a' : is_digit(c) ? '9' : 0; }

struct shape {
  char classes[5];  // of the runs, zero-terminated
  int32_t lengths[4];
  bool valid;
};

shape shape_of(std::string_view text) {
  shape s{};
  int32_t runs = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = shape_class(text[i]);
    if (c == 0) return shape{};
    if (runs > 0 && s.classes[runs - 1] == c) {
      ++s.lengths[runs - 1];
      continue;
    }
    if (runs == 4) return shape{};
    s.classes[runs] = c;
    s.lengths[runs++] = 1;
  }
  s.valid = runs > 0;
  return s;
}

// The shapes a rule is written for: a code of a few letters of fixed
// length (DE), or a number and one unit letter (12h).
bool code_or_unit(const facts &x, const char *classes, bool *fixed) {
  const size_t runs = strlen(classes);
  int32_t lengths[4] = {-1, -1, -1, -1};
  *fixed = true;
  for (int32_t i = 0; i < x.v.count; ++i) {
    const shape s = shape_of(text_at(x.in, x.v, i).text);
    if (!s.valid || strcmp(s.classes, classes) != 0) continue;
    for (size_t r = 0; r < runs; ++r) {
      if (lengths[r] < 0) lengths[r] = s.lengths[r];
      if (lengths[r] != s.lengths[r]) *fixed = false;
    }
  }
  if (strchr(classes, '9') == nullptr) {
    int32_t total = 0;
    for (size_t r = 0; r < runs; ++r) total += lengths[r];
    return *fixed && total <= 3;
  }
  // One digit run and one letter of a unit after it.
  return strcmp(classes, "9a") == 0 && lengths[1] == 1 && [&] {
    for (int32_t i = 0; i < x.v.count; ++i) {
      const shape s = shape_of(text_at(x.in, x.v, i).text);
      if (s.valid && strcmp(s.classes, "9a") == 0 && s.lengths[1] != 1) return false;
    }
    return true;
  }();
}

bool shaped(const facts &x, facet_decision *d) {
  if (x.v.count < threshold(T_SHAPE_DISTINCT) || x.o.trees < threshold(T_VOCABULARY_TREES)) return false;
  // The shape of one of the most frequent texts.
  int32_t order[4] = {-1, -1, -1, -1};
  for (int32_t i = 0; i < x.v.count; ++i) {
    int32_t at = i;
    for (int32_t k = 0; k < 4; ++k) {
      if (order[k] < 0 || text_at(x.in, x.v, at).count > text_at(x.in, x.v, order[k]).count) {
        const int32_t moved = order[k];
        order[k] = at;
        if (moved < 0) break;
        at = moved;
      }
    }
  }
  for (int32_t k = 0; k < 4 && order[k] >= 0; ++k) {
    const shape candidate = shape_of(text_at(x.in, x.v, order[k]).text);
    if (!candidate.valid) continue;
    int64_t others = 0;
    int32_t sharing = 0;
    for (int32_t i = 0; i < x.v.count; ++i) {
      const shape s = shape_of(text_at(x.in, x.v, i).text);
      if (s.valid && strcmp(s.classes, candidate.classes) == 0) {
        ++sharing;
      } else {
        others += text_at(x.in, x.v, i).count;
      }
    }
    bool fixed = false;
    if (sharing < threshold(T_SHAPE_DISTINCT) || others > x.allowed || !code_or_unit(x, candidate.classes, &fixed))
      continue;
    facet_decision s = decision(DECIDED_SHAPE, others, "shape distinct");
    size_t used = 0;
    const auto put = [&](const char *piece) {
      const size_t n = strlen(piece);
      if (used + n < sizeof s.pattern) memcpy(s.pattern + used, piece, n), used += n;
    };
    put("^");
    for (size_t r = 0; candidate.classes[r] != 0; ++r) {
      const char *set = candidate.classes[r] == 'A' ? "[A-Z]" : candidate.classes[r] == 'a' ? "[a-z]" : "[0-9]";
      if (candidate.classes[r] == '9') {
        put(set);
        put("+");
      } else {
        for (int32_t n = 0; n < candidate.lengths[r]; ++n) put(set);
      }
    }
    put("$");
    s.pattern[used] = '\0';
    *d = s;
    return true;
  }
  return false;
}

bool is_key(const inference &in, const option_key &o) {
  const type_key &t = in.types[o.type_key];
  return o.lists == 0 && !o.repeated && o.sections == t.sections && t.several;
}

// Whether `a` and `b` differ in their digits only and share a stem of 3
// small letters (lan1 and lan2, 0.pool.example and 1.pool.example, not 2g
// and 5g): numbered names.
bool numbered_alike(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a.compare(b) == 0) return false;
  int32_t small = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (is_lower(a[i])) ++small;
    if (a[i] != b[i] && !(is_digit(a[i]) && is_digit(b[i]))) return false;
  }
  return small >= 3;
}

// Edits from `a` to `b` (insert, delete, change, swap two neighbours),
// letter case aside; both are words of at most 32 bytes.
int32_t edits(std::string_view a, std::string_view b) {
  int32_t rows[3][34];
  const auto lower = [](char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t j = 0; j <= b.size(); ++j) rows[0][j] = static_cast<int32_t>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    int32_t *row = rows[i % 3], *up = rows[(i + 2) % 3], *up2 = rows[(i + 1) % 3];
    row[0] = static_cast<int32_t>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = lower(a[i - 1]) == lower(b[j - 1]);
      int32_t best = up[j - 1] + (same ? 0 : 1);
      if (up[j] + 1 < best) best = up[j] + 1;
      if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]) && up2[j - 2] + 1 < best)
        best = up2[j - 2] + 1;
      row[j] = best;
    }
  }
  return rows[a.size() % 3][b.size()];
}

// A word of one tree near a word of the vocabulary is its misspelling: 1
// edit from a word of 3 or 4 bytes, 2 from a longer one (ACCPET, Accept);
// a word of 2 bytes has no near ones (6g beside 5g is a band of its own).
bool misspells(const facts &x, const facet_decision &w, std::string_view rare) {
  for (int32_t i = 0; i < w.word_count; ++i) {
    const std::string_view word = x.in.texts[w.words[i]].text;
    if (edits(rare, word) <= (word.size() <= 2 ? 0 : word.size() <= 4 ? 1 : 2)) return true;
  }
  return false;
}

// The same few words across many trees: at most sqrt(values) of them, each
// in T_WORD_TREES trees, or of one tree but no misspelling of the others
// (which are outliers while they are few).
bool vocabulary(const facts &x, facet_decision *d, bool shared = true);

// The words of a vocabulary are often those of several options of a
// package (ACCEPT, REJECT and DROP of policies and targets): an
// enumeration takes the largest vocabulary of another option of its
// package that holds all its words.
// Of two options, the one first by type and option name: ties between
// vocabularies of one size go to it, whatever the order of the trees.
bool before(const option_key &a, const option_key &b) {
  const auto order = [](std::string_view p, std::string_view q) {
    const size_t common = p.size() < q.size() ? p.size() : q.size();
    const int c = common == 0 ? 0 : memcmp(p.data(), q.data(), common);
    return c != 0 ? c : p.size() < q.size() ? -1 : p.size() > q.size() ? 1 : 0;
  };
  const int by_type = order(a.type, b.type);
  return by_type != 0 ? by_type < 0 : order(a.option, b.option) < 0;
}

// Whether `v` holds every word of `w`.
bool holds_all(const inference &in, const facet_decision &w, const int32_t *words, int32_t count) {
  int32_t held = 0;
  for (int32_t i = 0; i < w.word_count; ++i)
    for (int32_t j = 0; j < count; ++j)
      if (in.texts[w.words[i]].text == in.texts[words[j]].text) ++held;
  return held >= w.word_count;
}

// Every other option of the package weighed in turn: the way before the
// vocabularies are prepared, and the measure of the ordered way below.
void widen_by_scan(const facts &x, facet_decision *w) {
  facet_decision best = *w;
  const option_key *from = nullptr;
  const package_key &package = x.in.packages[key_find(&x.in.by_package, x.o.package)];
  for (int32_t k = package.first_option; k >= 0; k = x.in.options[k].next_in_package) {
    const option_key &other = x.in.options[k];
    if (&other == &x.o || other.lists > 0 || names_sections(other.whole)) continue;
    ++x.in.widen_steps;
    facet_decision v{};
    if (x.in.vocabularies != nullptr) {
      const own_vocabulary &known = x.in.vocabularies[k];
      if (!known.holds) continue;
      v.word_count = known.word_count;
      memcpy(v.words, known.words, sizeof known.words);
    } else {
      const facts y{x.in, other, other.whole, texts_of(x.in, other.whole), outliers_allowed(other.whole.texts)};
      if (!vocabulary(y, &v, false)) continue;
    }
    if (v.word_count < best.word_count ||
        (v.word_count == best.word_count && (from == nullptr || !before(other, *from))))
      continue;
    if (!holds_all(x.in, *w, v.words, v.word_count)) continue;
    memcpy(best.words, v.words, sizeof v.words);
    best.word_count = v.word_count;
    best.decided = "vocabulary shared";
    from = &other;
  }
  *w = best;
}

// The package's vocabularies in order, most words first, up to the first
// with no more words than `w`: for a set of no words, which every
// vocabulary holds.
void widen_in_order(const facts &x, facet_decision *w) {
  const package_key &package = x.in.packages[key_find(&x.in.by_package, x.o.package)];
  const int32_t *order = x.in.vocabulary_order + package.first_vocabulary;
  for (int32_t i = 0; i < package.vocabulary_count; ++i) {
    const int32_t k = order[i];
    const own_vocabulary &v = x.in.vocabularies[k];
    if (v.word_count <= w->word_count) break;
    ++x.in.widen_steps;
    if (&x.in.options[k] == &x.o || !holds_all(x.in, *w, v.words, v.word_count)) continue;
    memcpy(w->words, v.words, sizeof v.words);
    w->word_count = v.word_count;
    w->decided = "vocabulary shared";
    return;
  }
}

// The first holder of a word of package `package`, or where it would be.
int32_t first_holder(const word_holders &h, int32_t package, int32_t text) {
  int32_t low = 0, high = h.count;
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    const word_holder &e = h.entries[mid];
    if (e.package < package || (e.package == package && e.text < text)) low = mid + 1;
    else high = mid;
  }
  return low;
}

// The package's vocabularies come most words first, then by type and
// option name: the first other one with more words than `w` that holds
// them all is the one the scan would take. Each holds every word of `w`,
// so only the vocabularies holding its rarest word are weighed, in that
// order, up to the first with no more words than `w`. `skip` is an option
// left out; the answer is a position in vocabulary_order, or -1.
int32_t first_widening(const facts &x, const facet_decision &w, int32_t package, const option_key *skip) {
  const word_holders &h = *x.in.holders;
  int32_t from = 0, to = 0;
  for (int32_t i = 0; i < w.word_count; ++i) {
    const int32_t text = x.in.texts[w.words[i]].fits_at;
    const int32_t start = first_holder(h, package, text);
    int32_t end = start;
    while (end < h.count && h.entries[end].package == package && h.entries[end].text == text && (i == 0 || end - start < to - from)) ++end;
    if (i == 0 || end - start < to - from) from = start, to = end;
  }
  for (int32_t e = from; e < to; ++e) {
    const int32_t k = x.in.vocabulary_order[h.entries[e].position];
    const own_vocabulary &v = x.in.vocabularies[k];
    if (v.word_count <= w.word_count) break;
    ++x.in.widen_steps;
    if (&x.in.options[k] == skip || !holds_all(x.in, w, v.words, v.word_count)) continue;
    return h.entries[e].position;
  }
  return -1;
}

// The same word set widens the same way for every option but the one it
// would take: the answer is kept by the package and the word set's texts.
void widen_to_shared(const facts &x, facet_decision *w) {
  if (x.in.vocabulary_order == nullptr) return widen_by_scan(x, w);
  if (w->word_count == 0) return widen_in_order(x, w);
  const int32_t package = key_find(&x.in.by_package, x.o.package);
  char key[4 * (decision_words_most + 1)];
  const auto put = [&key](int32_t at, int32_t n) {
    const uint32_t u = static_cast<uint32_t>(n);
    for (int b = 0; b < 4; ++b) key[4 * at + b] = static_cast<char>(u >> (24 - 8 * b));
  };
  put(0, package);
  for (int32_t i = 0; i < w->word_count; ++i) put(i + 1, x.in.texts[w->words[i]].fits_at);
  const std::string_view set(key, 4 * static_cast<size_t>(w->word_count + 1));
  word_holders &h = *x.in.holders;
  const int32_t known = key_find(&h.widened, set);
  int32_t taken = known > 0 ? known - 1 : -1;
  if (known < 0) {
    taken = first_widening(x, *w, package, nullptr);
    const char *kept = text_keep(&h.keys, set);
    int32_t *slot = kept == nullptr ? nullptr : key_place(&h.widened, std::string_view(kept, set.size()));
    if (slot == nullptr) x.in.short_of_memory = true;
    else *slot = taken + 1;
  }
  if (taken >= 0 && &x.in.options[x.in.vocabulary_order[taken]] == &x.o) taken = first_widening(x, *w, package, &x.o);
  if (taken < 0) return;
  const own_vocabulary &v = x.in.vocabularies[x.in.vocabulary_order[taken]];
  memcpy(w->words, v.words, sizeof v.words);
  w->word_count = v.word_count;
  w->decided = "vocabulary shared";
}

bool vocabulary(const facts &x, facet_decision *d, bool shared) {
  if (x.o.trees < threshold(T_VOCABULARY_TREES) || (&x.f == &x.o.whole && is_key(x.in, x.o))) return false;
  facet_decision w = decision(DECIDED_WORDS, 0, "vocabulary most");
  const int64_t most = vocabulary_most(x.f.texts);
  int64_t rare = 0;
  for (int32_t i = 0; i < x.v.count; ++i) {
    const seen_text &t = text_at(x.in, x.v, i);
    if (looks_free(t.text)) return false;
    if (t.trees >= threshold(T_WORD_TREES)) {
      if (w.word_count == most || w.word_count == decision_words_most) return false;
      w.words[w.word_count++] = x.v.at[i];
    }
  }
  if (w.word_count == 0) return false;
  // Words of one tree, after the recurring ones are known; in byte order.
  int32_t words[decision_words_most], count = 0;
  for (int32_t i = 0, k = 0; i < x.v.count; ++i) {
    const seen_text &t = text_at(x.in, x.v, i);
    if (t.trees >= threshold(T_WORD_TREES)) {
      words[count++] = w.words[k++];
    } else if (misspells(x, w, t.text)) {
      rare += t.count;
    } else {
      if (count == most || count == decision_words_most) return false;
      words[count++] = x.v.at[i];
    }
  }
  if (rare > x.allowed) return false;
  memcpy(w.words, words, sizeof words);
  w.word_count = count;
// Three words numbered alike are names of a numbered family, which has
  // more members than the trees show.
  for (int32_t i = 0; i < w.word_count; ++i) {
    int32_t alike = 0;
    for (int32_t j = 0; j < w.word_count; ++j)
      if (numbered_alike(x.in.texts[w.words[i]].text, x.in.texts[w.words[j]].text)) ++alike;
    if (alike >= 2) return false;
  }
  w.outliers = rare;
  if (shared) widen_to_shared(x, &w);
  *d = w;
  return true;
}

bool named_with(std::string_view option, const char *part) {
  const size_t n = strlen(part);
  for (size_t i = 0; i + n <= option.size(); ++i) {
    size_t k = 0;
    while (k < n && (option[i + k] | 0x20) == part[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

// A floor of length is a rule of secrets, which an option's name tells:
// the lengths of other private values (a user's name, a host) are chance.
bool named_for_a_secret(std::string_view option) { return named_with(option, "key") || named_with(option, "pass"); }

// Values each device has of its own (a passphrase): nearly all distinct
// values are seen in one tree only.
bool private_values(const facts &x) {
  int32_t own = 0;
  for (int32_t i = 0; i < x.v.count; ++i)
    if (text_at(x.in, x.v, i).trees == 1) ++own;
  return own * 5 >= x.v.count * 4;
}

// Lengths of enough distinct values: a cluster gives string(min, max), a
// floor of 8 bytes or more (a passphrase) string(min). A length held by
// one value alone at either end is an outlier while they are few.
bool lengths(const facts &x, facet_decision *d) {
  if (x.v.count < threshold(T_LENGTH_DISTINCT) || x.o.trees < threshold(T_VOCABULARY_TREES)) return false;
  int64_t by_length[2 * 257] = {};  // values, distinct
  bool fine = true;
  for (int32_t i = 0; i < x.v.count && fine; ++i) {
    const seen_text &t = text_at(x.in, x.v, i);
    if (t.text.size() > 256) fine = false;
    else by_length[t.text.size()] += t.count, ++by_length[257 + t.text.size()];
  }
  // A length is left out only across a gap: the next length in is 2 or
  // more bytes away (values of 8 and 9 bytes beside many of 10 are a floor
  // of 8, not outliers).
  const auto next_in = [&](int64_t from, int64_t step) {
    for (int64_t at = from + step; at >= 0 && at <= 256; at += step)
      if (by_length[at] > 0) return at;
    return from;
  };
  int64_t low_out = 0, high_out = 0, least = 0, most = 256;
  for (; fine && least <= 256; ++least) {
    if (by_length[least] == 0) continue;
    const int64_t next = next_in(least, 1);
    if (by_length[257 + least] >= 2 || low_out + by_length[least] > x.allowed || next < least + 2) break;
    low_out += by_length[least];
  }
  for (; fine && most >= 0; --most) {
    if (by_length[most] == 0) continue;
    const int64_t next = next_in(most, -1);
    if (by_length[257 + most] >= 2 || high_out + by_length[most] > x.allowed || next > most - 2) break;
    high_out += by_length[most];
  }
  if (!fine || least > most) return false;
  if (most <= least + 2 && private_values(x)) {
    *d = decision(DECIDED_LENGTH, low_out + high_out, "length distinct");
  } else if (least >= 8 && x.v.count >= threshold(T_FLOOR_DISTINCT) && private_values(x) && named_for_a_secret(x.o.option)) {
    *d = decision(DECIDED_LENGTH, low_out, "length distinct");
    most = 0;
  } else {
    return false;
  }
  d->least = least;
  d->most = most;
  return true;
}

facet_decision decide_facet(const inference &in, const option_key &o, const facet &f) {
  if (f.blank || f.distinct == 0) return decision(DECIDED_NOTHING, 0, "");
  const facts x{in, o, f, texts_of(in, f), outliers_allowed(f.texts)};
  facet_decision d{};
  if (typed(x, &d)) return d;
  int64_t misses = 0;
  const int32_t target = best_target(in, o, f, &misses);
  if (target >= 0) {
    d = decision(DECIDED_REFERENCE, misses, "reference texts");
    d.target = target;
    return d;
  }
  if (shaped(x, &d) || vocabulary(x, &d) || lengths(x, &d)) return d;
  for (int32_t row = 0; row < type_order_count; ++row) {
    if (!type_order[row].names || !evidence_holds(x, row)) continue;
    const int64_t out = misfits(x, row);
    if (out > x.allowed) continue;
    d = decision(DECIDED_TYPE, out, type_order[row].needs == NEEDS_NAMES ? "name distinct" : "any text");
    d.row = row;
    return d;
  }
  return decision(DECIDED_NOTHING, 0, "");
}

// Pieces say more than the whole values when they are references or typed,
// or words each of which is also a value on its own ("tcp udp" beside
// "udp"; not "Le Wifi", whose words never stand alone).
bool pieces_say_more(const inference &in, const option_key &o, const facet_decision &d) {
  if (d.kind == DECIDED_REFERENCE) return true;
  if (d.kind == DECIDED_TYPE) return !type_order[d.row].names;
  if (d.kind != DECIDED_WORDS) return false;
  for (int32_t i = 0; i < d.word_count; ++i)
    if (!facet_has_text(in, o.whole.number, in.texts[d.words[i]].text)) return false;
  return true;
}

void append_shown_value(text_buffer *b, std::string_view text) {
  // Counted in bytes: a text of 24 is shown whole, one of 25 loses its last byte and gets the dots
  // after the quote.
  constexpr size_t most = 24;
  text_append(b, "'");
  text_append(b, std::string_view(text.data(), text.size() < most ? text.size() : most));
  text_append(b, text.size() > most ? "'..." : "'");
}

}  // namespace

// Grows to twice the request, so asking for 10 bytes gives room for 20 and short appends seldom
// reallocate. Once failed is set it stays set and later appends do nothing, so a writer can run to
// its end and test the flag once.
void text_reserve(text_buffer *b, size_t bytes) {
  if (b->failed || bytes <= b->room) return;
  char *grown = static_cast<char *>(realloc(b->data, bytes * 2));
  if (grown == nullptr) {
    // A failed realloc leaves the old block allocated, so data still belongs to the buffer.
    b->failed = true;
    return;
  }
  b->data = grown;
  b->room = bytes * 2;
}

// The extra byte holds the terminator, which used does not count, so the next append overwrites
// it. The text must not lie in the buffer itself, as growing may move it.
void text_append(text_buffer *b, std::string_view text) {
  text_reserve(b, b->used + text.size() + 1);
  if (b->failed) return;
  if (!text.empty()) memcpy(b->data + b->used, text.data(), text.size());
  b->used += text.size();
  b->data[b->used] = '\0';
}

void text_append_number(text_buffer *b, int64_t n) {
  char digits[24];
  snprintf(digits, sizeof digits, "%lld", static_cast<long long>(n));
  text_append(b, digits);
}

namespace {

// An option's vocabulary, with what orders it among its package's.
struct ranked_vocabulary {
  const option_key *option;
  int32_t words, index;
};

int compare_vocabularies(const void *a, const void *b) {
  const ranked_vocabulary &x = *static_cast<const ranked_vocabulary *>(a);
  const ranked_vocabulary &y = *static_cast<const ranked_vocabulary *>(b);
  const std::string_view p = x.option->package, q = y.option->package;
  const size_t common = p.size() < q.size() ? p.size() : q.size();
  const int by_bytes = common == 0 ? 0 : memcmp(p.data(), q.data(), common);
  if (by_bytes != 0) return by_bytes;
  if (p.size() != q.size()) return p.size() < q.size() ? -1 : 1;
  if (x.words != y.words) return x.words > y.words ? -1 : 1;
  return before(*x.option, *y.option) ? -1 : before(*y.option, *x.option) ? 1 : 0;
}

int compare_holders(const void *a, const void *b) {
  const word_holder &x = *static_cast<const word_holder *>(a), &y = *static_cast<const word_holder *>(b);
  if (x.package != y.package) return x.package < y.package ? -1 : 1;
  if (x.text != y.text) return x.text < y.text ? -1 : 1;
  return x.position < y.position ? -1 : x.position > y.position ? 1 : 0;
}

}  // namespace

bool prepare_vocabularies(inference *in) {
  in->vocabularies = static_cast<own_vocabulary *>(calloc(static_cast<size_t>(in->option_count) + 1, sizeof(own_vocabulary)));
  if (in->vocabularies == nullptr) return false;
  static_assert(sizeof(own_vocabulary::words) == sizeof(facet_decision::words), "the same room for words");
  int32_t holding = 0;
  for (int32_t k = 0; k < in->option_count; ++k) {
    const option_key &o = in->options[k];
    if (o.lists > 0 || o.whole.blank || o.whole.distinct == 0 || names_sections(o.whole)) continue;
    const facts x{*in, o, o.whole, texts_of(*in, o.whole), outliers_allowed(o.whole.texts)};
    facet_decision v{};
    if (!vocabulary(x, &v, false)) continue;
    own_vocabulary &known = in->vocabularies[k];
    known.holds = true;
    known.word_count = v.word_count;
    memcpy(known.words, v.words, sizeof v.words);
    ++holding;
  }
  if (in->plain_ways) return true;
  int32_t *order = static_cast<int32_t *>(malloc((static_cast<size_t>(holding) + 1) * sizeof(int32_t)));
  ranked_vocabulary *ranked = static_cast<ranked_vocabulary *>(malloc((static_cast<size_t>(holding) + 1) * sizeof(ranked_vocabulary)));
  if (order == nullptr || ranked == nullptr) return free(order), free(ranked), false;
  int32_t used = 0;
  for (int32_t k = 0; k < in->option_count; ++k)
    if (in->vocabularies[k].holds) ranked[used++] = ranked_vocabulary{&in->options[k], in->vocabularies[k].word_count, k};
  if (used > 1) qsort(ranked, static_cast<size_t>(used), sizeof(ranked_vocabulary), compare_vocabularies);
  for (int32_t i = 0; i < used; ++i) {
    order[i] = ranked[i].index;
    package_key &p = in->packages[key_find(&in->by_package, ranked[i].option->package)];
    if (p.vocabulary_count++ == 0) p.first_vocabulary = i;
  }
  free(ranked);
  in->vocabulary_order = order;
  in->holders = static_cast<word_holders *>(calloc(1, sizeof(word_holders)));
  if (in->holders == nullptr) return false;
  word_holders &h = *in->holders;
  h.widened = key_table_start();
  int64_t words = 0;
  for (int32_t i = 0; i < used; ++i) words += in->vocabularies[order[i]].word_count;
  h.entries = static_cast<word_holder *>(malloc((static_cast<size_t>(words) + 1) * sizeof(word_holder)));
  if (h.entries == nullptr) return false;
  for (int32_t i = 0; i < used; ++i) {
    const own_vocabulary &v = in->vocabularies[order[i]];
    const int32_t package = key_find(&in->by_package, in->options[order[i]].package);
    for (int32_t j = 0; j < v.word_count; ++j) h.entries[h.count++] = word_holder{package, in->texts[v.words[j]].fits_at, i};
  }
  if (h.count > 1) qsort(h.entries, static_cast<size_t>(h.count), sizeof(word_holder), compare_holders);
  return true;
}

option_decision decide_option(const inference &in, const option_key &o, int64_t min_sections) {
  option_decision d{};
  if (o.lists > 0) {
    // Every item, and a plain value of the same option too, is taken by
    // list(T) over the pieces.
    d.chosen = decide_facet(in, o, o.pieces);
    d.from = &o.pieces;
    d.as_list = true;
  } else {
    d.chosen = decide_facet(in, o, o.whole);
    d.from = &o.whole;
    const bool only_text = d.chosen.kind == DECIDED_TYPE && type_order[d.chosen.row].names;
    if (o.multi_piece && (only_text || d.chosen.kind == DECIDED_NOTHING || d.chosen.kind == DECIDED_LENGTH)) {
      // Plain values of several words read as a list when their words say
      // more than that they are text ("lan guest", "tcp udp").
      const facet_decision pieces = decide_facet(in, o, o.pieces);
      if (pieces_say_more(in, o, pieces)) {
        d.chosen = pieces;
        d.from = &o.pieces;
        d.as_list = true;
      }
    }
  }
  // Required when every section of its type holds it but 1 in
  // T_REQUIRED_MISSING, which are outliers then.
  const int64_t sections = in.types[o.type_key].sections;
  const int64_t missing_allowed = sections >= threshold(T_REQUIRED_MISSING) ? sections / threshold(T_REQUIRED_MISSING) : 0;
  d.missing = sections - o.sections;
  d.required = d.chosen.kind != DECIDED_NOTHING && d.missing <= missing_allowed && o.sections >= min_sections;
  return d;
}

void write_expression(text_buffer *b, const inference &in, const option_decision &d) {
  if (d.as_list) text_append(b, "list(");
  const facet_decision &c = d.chosen;
  switch (c.kind) {
    case DECIDED_NOTHING:
      break;
    case DECIDED_TYPE:
      text_append(b, type_order[c.row].name);
      break;
    case DECIDED_MIXED:
    case DECIDED_WORDS: {
      const bool several = c.word_count + (c.kind == DECIDED_MIXED ? 1 : 0) > 1;
      if (several) text_append(b, "or(");
      if (c.kind == DECIDED_MIXED) text_append(b, type_order[c.row].name);
      for (int32_t i = 0; i < c.word_count; ++i) {
        if (i > 0 || c.kind == DECIDED_MIXED) text_append(b, ", ");
        text_append(b, "'");
        text_append(b, in.texts[c.words[i]].text);
        text_append(b, "'");
      }
      if (several) text_append(b, ")");
      break;
    }
    case DECIDED_SHAPE:
      text_append(b, "regex('");
      text_append(b, c.pattern);
      text_append(b, "')");
      break;
    case DECIDED_LENGTH:
      text_append(b, "string(");
      text_append_number(b, c.least);
      if (c.most > 0) {
        text_append(b, ", ");
        text_append_number(b, c.most);
      }
      text_append(b, ")");
      break;
    case DECIDED_REFERENCE: {
      const int32_t target = c.target;
      const bool by_option = target_is_option(in, target);
      const option_key *o = by_option ? &in.options[target - in.type_count] : nullptr;
      text_append(b, "uci('");
      text_append(b, by_option ? o->package : in.types[target].package);
      text_append(b, "', '@");
      text_append(b, by_option ? o->type : in.types[target].type);
      if (by_option) {
        text_append(b, "', '");
        text_append(b, o->option);
      }
      text_append(b, "')");
      break;
    }
  }
  if (d.as_list) text_append(b, ")");
}

void write_evidence(text_buffer *b, const inference &in, const option_key &o, const option_decision &d,
                    const rule_outliers &found) {
  const type_key &t = in.types[o.type_key];
  const facet &f = *d.from;
  text_append_number(b, f.texts);
  if (d.from == &o.pieces)
    text_append(b, f.texts == 1 ? " word in " : " words in ");
  else
    text_append(b, f.texts == 1 ? " value in " : " values in ");
  text_append_number(b, o.sections);
  text_append(b, " of ");
  text_append_number(b, t.sections);
  text_append(b, " sections, ");
  text_append_number(b, o.trees);
  text_append(b, " of ");
  text_append_number(b, t.trees);
  text_append(b, " trees; ");
  text_append_number(b, f.distinct);
  text_append(b, " distinct");
  constexpr int32_t shown = 8;
  const facet_view v = texts_of(in, f);
  const int32_t show = v.count < shown ? v.count : shown;
  for (int32_t i = 0; i < show; ++i) {
    text_append(b, i == 0 ? ": " : ", ");
    append_shown_value(b, text_at(in, v, i).text);
  }
  if (v.count > show) text_append(b, ", ...");
  if (o.lists > 0 && o.plain > 0) {
    text_append(b, "; a list in ");
    text_append_number(b, o.lists);
    text_append(b, " sections, a plain value in ");
    text_append_number(b, o.plain);
  } else if (d.as_list && o.lists == 0) {
    text_append(b, "; plain values of several words");
  }
  if (found.values > 0) {
    text_append(b, "; outliers: ");
    text_append_number(b, found.values);
    text_append(b, " of ");
    text_append_number(b, f.texts);
    text_append(b, " in ");
    text_append_number(b, found.trees);
    text_append(b, " of ");
    text_append_number(b, o.trees);
    text_append(b, found.trees == 1 && o.trees == 1 ? " tree" : " trees");
  }
  if (d.required && d.missing > 0) {
    text_append(b, "; missing from ");
    text_append_number(b, found.missing > 0 ? found.missing : d.missing);
    text_append(b, " of ");
    text_append_number(b, t.sections);
    text_append(b, " sections (required missing)");
  }
  switch (d.chosen.kind) {
    case DECIDED_NOTHING:
      text_append(b, f.blank ? "; an empty value, which no expression takes: no rule" : "; no rule");
      return;
    case DECIDED_REFERENCE:
      text_append(b, target_is_option(in, d.chosen.target) ? "; each is a value of the option in its tree"
                                                            : "; each names a section of the type in its tree");
      break;
    default:
      break;
  }
  text_append(b, "; decided: ");
  text_append(b, d.chosen.decided);
}
