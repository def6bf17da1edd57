// The first pass: every option value of a tree into its option's facets.
#pragma once

#include "infer/model.h"

// Starts an empty inference with the checks of every row of the type order
// prepared; false when out of memory.
bool inference_start(inference *in);
void inference_release(inference *in);

// Walks a package read into tree `tree_index`; false when out of memory.
bool observe_package(inference *in, int32_t tree_index, const uci_package *package);

// After the last tree: the pieces of the options whose pieces a decision
// reads (lists, plain values of several pieces), tree by tree as read;
// false when out of memory.
bool observe_pieces(inference *in);

// After observe_pieces: each facet's distinct texts in byte order (see
// texts_of); false when out of memory.
bool sort_facet_texts(inference *in);

// Gives `each` the pieces of `text`, split at spaces and tabs as list()
// splits them, in order; the number of pieces.
template <typename Each>
int64_t for_each_piece(std::string_view text, Each each) {
  int64_t count = 0;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const size_t start = at;
    while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
    if (at == start) break;
    ++count;
    each(std::string_view(text.data() + start, at - start));
  }
  return count;
}

// Whether facet `facet_number` (option * 2, + 1 for the pieces) has seen
// `text`.
bool facet_has_text(const inference &in, int32_t facet_number, std::string_view text);
