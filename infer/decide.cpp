// A reference says most, then a type that is no mere name, then an
// enumeration of few words seen often, then the name type.
#include "infer/decide.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "infer/observe.h"
#include "infer/references.h"
#include "infer/type_order.h"

namespace {

// Without the last test a facet with no texts would pass the repeat test, since 0 >= enum_repeat *
// 0 holds. Callers that get DECIDED_WORDS read kept up to distinct, not kept_count, so enum_most
// must not exceed what a facet keeps.
bool few_words(const facet &f) {
  return !f.non_word && f.distinct <= enum_most && f.texts >= enum_repeat * f.distinct && f.distinct > 0;
}

facet_decision decide_facet(const inference &in, const option_key &o, const facet &f) {
  const int32_t row = tightest_row(f.alive);
  // The row has to be tested before it indexes type_order. DECIDED_NOTHING can therefore carry a
  // negative row, and users of a decision check its kind first.
  if (f.blank || row < 0) return facet_decision{DECIDED_NOTHING, row, -1};
  if (!type_order[row].names) return facet_decision{DECIDED_TYPE, row, -1};
  const int32_t target = best_target(in, o, f);
  if (target >= 0) return facet_decision{DECIDED_REFERENCE, row, target};
  if (few_words(f)) return facet_decision{DECIDED_WORDS, row, -1};
  return facet_decision{DECIDED_TYPE, row, -1};
}

// Pieces say more than the whole values when they are references or typed,
// or words each of which is also a value on its own ("tcp udp" beside
// "udp"; not "Le Wifi", whose words never stand alone).
bool pieces_say_more(const inference &in, const option_key &o, const facet_decision &d) {
  if (d.kind == DECIDED_REFERENCE) return true;
  if (d.kind == DECIDED_TYPE) return !type_order[d.row].names;
  if (d.kind != DECIDED_WORDS) return false;
  // Facets are numbered two per option, so the option at position 3 has its whole values at 6. The
  // subtraction needs o to be an element of in.options, not a copy.
  const int32_t whole = static_cast<int32_t>(&o - in.options) * 2;
  for (int32_t i = 0; i < o.pieces.distinct; ++i)
    if (!facet_has_text(in, whole, o.pieces.kept[i])) return false;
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

// The decision's from points into o, so o must outlive it.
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
    if (o.multi_piece && d.chosen.kind == DECIDED_TYPE && type_order[d.chosen.row].names) {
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
  // With min_sections 3, an option in 5 of 5 sections is required; one in 5 of 6, or in 2 of 2, is
  // not.
  d.required = d.chosen.kind != DECIDED_NOTHING && o.sections == in.types[o.type_key].sections &&
               o.sections >= min_sections;
  return d;
}

// DECIDED_NOTHING adds no type, so the caller tests the kind before using the text.
void write_expression(text_buffer *b, const inference &in, const option_decision &d) {
  if (d.as_list) text_append(b, "list(");
  const facet &f = *d.from;
  switch (d.chosen.kind) {
    case DECIDED_NOTHING:
      break;
    case DECIDED_TYPE:
      text_append(b, type_order[d.chosen.row].name);
      break;
    case DECIDED_WORDS:
      // One word stands alone as a quoted literal; two give or('tcp', 'udp'), inside list( ) when
      // as_list is set.
      if (f.distinct > 1) text_append(b, "or(");
      for (int32_t i = 0; i < f.distinct; ++i) {
        if (i > 0) text_append(b, ", ");
        text_append(b, "'");
        text_append(b, f.kept[i]);
        text_append(b, "'");
      }
      if (f.distinct > 1) text_append(b, ")");
      break;
    case DECIDED_REFERENCE: {
      const int32_t target = d.chosen.target;
      const bool by_option = target_is_option(in, target);
      // Target numbers run through the types first, then the options: with type_count 4, target 6
      // is options[2].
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

// Gives, for example, "12 values in 5 of 6 sections, 2 of 3 trees; 2 distinct: 'tcp', 'udp'".
void write_evidence(text_buffer *b, const inference &in, const option_key &o, const option_decision &d) {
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
  constexpr int32_t shown = 3;
  const int32_t show = f.kept_count < shown ? f.kept_count : shown;
  for (int32_t i = 0; i < show; ++i) {
    text_append(b, i == 0 ? ": " : ", ");
    append_shown_value(b, f.kept[i]);
  }
  // Compared with distinct rather than kept_count, so the dots also stand for texts that were
  // counted but not kept.
  if (f.distinct > show) text_append(b, ", ...");
  if (o.lists > 0 && o.plain > 0) {
    text_append(b, "; a list in ");
    text_append_number(b, o.lists);
    text_append(b, " sections, a plain value in ");
    text_append_number(b, o.plain);
  } else if (d.as_list && o.lists == 0) {
    text_append(b, "; plain values of several words");
  }
  switch (d.chosen.kind) {
    case DECIDED_NOTHING:
      text_append(b, f.blank ? "; an empty value, which no expression takes: no rule" : "; no rule");
      break;
    case DECIDED_WORDS:
      text_append(b, "; few words, seen often");
      break;
    case DECIDED_REFERENCE:
      text_append(b, target_is_option(in, d.chosen.target) ? "; each is a value of the option in its tree"
                                                            : "; each names a section of the type in its tree");
      break;
    case DECIDED_TYPE:
      break;
  }
}
