// Each distinct text of a facet is checked once against the rows still
// alive, so the cost is one lookup per value and a few checks per
// distinct value.
#include "infer/observe.h"

#include <stdlib.h>
#include <string.h>

#include "infer/type_order.h"
#include "platform/uci/uci.h"

namespace {

// The facet's number, in four bytes before the text: the key of by_text.
const char *text_key(inference *in, int32_t facet_number, std::string_view text, size_t *length) {
  // The buffer is shared and grows to twice the need, so a 10-byte text asked of an empty one
  // makes room for 28 bytes. The pointer returned is good only until the next call, which
  // overwrites or moves it. When realloc fails the old buffer stays in place and null is returned;
  // the caller raises out_of_memory.
  if (text.size() + 4 > in->scratch_room) {
    const size_t room = (text.size() + 4) * 2;
    char *grown = static_cast<char *>(realloc(in->scratch, room));
    if (grown == nullptr) return nullptr;
    in->scratch = grown;
    in->scratch_room = room;
  }
  const uint32_t n = static_cast<uint32_t>(facet_number);
  // The number goes in high byte first at a fixed width, so the text starts at offset 4 whatever
  // the facet. Facet 7 with "lan" becomes the bytes 0, 0, 0, 7, 'l', 'a', 'n', which cannot meet
  // the key of "lan" in facet 6.
  in->scratch[0] = static_cast<char>(n >> 24);
  in->scratch[1] = static_cast<char>(n >> 16);
  in->scratch[2] = static_cast<char>(n >> 8);
  in->scratch[3] = static_cast<char>(n);
  // An empty text may come with a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!text.empty()) memcpy(in->scratch + 4, text.data(), text.size());
  *length = text.size() + 4;
  return in->scratch;
}

// A text's masks, once for the run: a piece that is its whole value, and a
// word many options share, take each row once. `text` is kept
// (zero-terminated) as long as the run. The full way runs every row at
// once; else each row runs when a decision first asks (text_fits).
int32_t fits_of(inference *in, std::string_view text) {
  const int32_t known = key_find(&in->by_fits, text);
  if (known >= 0) return known;
  // fits and fits_known share one index and one count but keep their own room, so both must have
  // grown before the count goes up.
  if (!reserve_one(&in->fits, in->fits_count, &in->fits_room)) return -1;
  int32_t room = in->fits_known_room;
  if (!reserve_one(&in->fits_known, in->fits_count, &room)) return -1;
  in->fits_known_room = room;
  // The slot is taken only after both arrays have room, so a failed growth leaves no entry in
  // by_fits without masks behind it.
  int32_t *slot = key_place(&in->by_fits, text);
  if (slot == nullptr) return -1;
  *slot = in->fits_count;
  // Both masks start at zero: a clear bit in fits means "does not fit" only when the same bit is
  // set in fits_known.
  in->fits[in->fits_count] = 0;
  in->fits_known[in->fits_count] = 0;
  const int32_t at = in->fits_count++;
  if (in->plain_ways) {
    // A stand-alone seen_text is enough here because text_fits reads only its text and fits_at;
    // the entry in inference::texts gets its fits_at after this function returns.
    const seen_text t{text, 0, 0, 0, 0, at};
    for (int32_t row = 0; row < type_order_count; ++row) text_fits(*in, t, row);
  }
  return at;
}

// One text of a facet; whether it was seen before in the same tree. Its
// index in inference::texts into *at, -1 when out of memory.
bool observe(inference *in, facet *f, int32_t facet_number, int32_t tree_index, std::string_view text,
             int32_t *at = nullptr) {
  if (at != nullptr) *at = -1;
  // Counts each sighting, repeats included, while distinct below goes up only for a new text.
  // Values "a", "a", "b" give texts 3 and distinct 2.
  ++f->texts;
  if (text.empty()) f->blank = true;
  size_t length = 0;
  const char *key = text_key(in, facet_number, text, &length);
  // The comma expression raises the flag and returns false, so false alone does not tell "new in
  // this tree" from a failure: callers look at out_of_memory or at *at.
  if (key == nullptr) return in->out_of_memory = true, false;
  const int32_t known = key_find(&in->by_text, std::string_view(key, length));
  if (known >= 0) {
    if (at != nullptr) *at = known;
    seen_text &seen = in->texts[known];
    ++seen.count;
    // Comparing with the last tree alone is enough because trees are walked one after another. A
    // text met twice in tree 0 and once in tree 1 ends with count 3 and trees 2, and only the
    // second sighting returns true.
    const bool again = seen.last_tree == tree_index;
    if (!again) ++seen.trees;
    seen.last_tree = tree_index;
    return again;
  }
  // The table borrows its keys: a copy that lives as long as it does.
  const char *kept_key = text_keep(&in->names, std::string_view(key, length));
  // Room is reserved before the key is placed, so the index written to the slot below has an entry
  // ready for it.
  if (kept_key == nullptr || !reserve_one(&in->texts, in->text_count, &in->text_room))
    return in->out_of_memory = true, false;
  int32_t *slot = key_place(&in->by_text, std::string_view(kept_key, length));
  if (slot == nullptr) return in->out_of_memory = true, false;
  *slot = in->text_count;
  // The text is a view into the kept key, past its four number bytes. One copy thus serves as the
  // key of by_text, as the entry's text and as the key of by_fits, and must outlive all three.
  const std::string_view kept_text(kept_key + 4, text.size());
  seen_text &fresh = in->texts[in->text_count++];
  // The first sighting is already counted here, as one tree and one occurrence. The -1 is a
  // placeholder for fits_at until the masks are found below.
  fresh = seen_text{kept_text, facet_number, tree_index, 1, 1, -1};
  ++f->distinct;
  const int32_t fits = fits_of(in, kept_text);
  if (fits < 0) return in->out_of_memory = true, false;
  in->texts[in->text_count - 1].fits_at = fits;
  if (at != nullptr) *at = in->text_count - 1;
  return false;
}

// Finds or adds the type under "package.@type" and counts one more section of it. Call it once per
// section, since each call raises the counts. Returns the type's index, or -1 with out_of_memory
// set.
int32_t type_of(inference *in, int32_t tree_index, const uci_package *package, const uci_section *section) {
  const std::string_view package_name(package->e.name);
  const std::string_view type(section->type);
  // Paths up to 256 bytes are built on the stack and longer ones on the heap, which is why each
  // way out compares path with stack before freeing. The path serves only for the lookup; a new
  // entry keeps its own copy.
  char stack[256];
  const size_t length = package_name.size() + 2 + type.size();
  char *path = length <= sizeof stack ? stack : static_cast<char *>(malloc(length));
  if (path == nullptr) return in->out_of_memory = true, -1;
  memcpy(path, package_name.data(), package_name.size());
  memcpy(path + package_name.size(), ".@", 2);
  memcpy(path + package_name.size() + 2, type.data(), type.size());
  const std::string_view key(path, length);
  int32_t found = key_find(&in->by_type, key);
  if (found < 0) {
    const char *kept = text_keep(&in->names, key);
    int32_t *slot = kept == nullptr ? nullptr : key_place(&in->by_type, std::string_view(kept, length));
    if (slot == nullptr || !reserve_one(&in->types, in->type_count, &in->type_room)) {
      if (path != stack) free(path);
      return in->out_of_memory = true, -1;
    }
    found = *slot = in->type_count++;
    // package and type are slices of one kept key, with ".@" between them. option_of relies on
    // this when it copies the whole prefix in one go. last_tree starts at -1 so that tree 0 counts
    // as a new tree.
    in->types[found] = type_key{std::string_view(kept, package_name.size()),
                                std::string_view(kept + package_name.size() + 2, type.size()), 0, 0, 0, -1, 0, false, -1};
  }
  if (path != stack) free(path);
  type_key &t = in->types[found];
  ++t.sections;
  if (!section->anonymous) ++t.named;
  // On the first section in another tree the per-tree count restarts at zero, and the next line
  // raises it to 1. Two sections in one tree therefore set several, while one section in each of
  // two trees does not.
  if (t.last_tree != tree_index) ++t.trees, t.last_tree = tree_index, t.in_last_tree = 0;
  if (++t.in_last_tree > 1) t.several = true;
  return found;
}

// A named section: one more tree holds it.
bool name_of(inference *in, int32_t tree_index, const uci_package *package, const uci_section *section) {
  // The key is "package.section" without the type, so a name used for different types in different
  // trees shares one entry. False means out of memory; the flag itself is left to the caller.
  const std::string_view package_name(package->e.name), name(section->e.name);
  const size_t length = package_name.size() + 1 + name.size();
  char stack[256];
  char *path = length <= sizeof stack ? stack : static_cast<char *>(malloc(length));
  if (path == nullptr) return false;
  memcpy(path, package_name.data(), package_name.size());
  path[package_name.size()] = '.';
  memcpy(path + package_name.size() + 1, name.data(), name.size());
  int32_t found = key_find(&in->by_named, std::string_view(path, length));
  if (found < 0) {
    const char *kept = text_keep(&in->names, std::string_view(path, length));
    int32_t *slot = kept == nullptr ? nullptr : key_place(&in->by_named, std::string_view(kept, length));
    if (slot == nullptr || !reserve_one(&in->named, in->named_count, &in->named_room)) {
      if (path != stack) free(path);
      return false;
    }
    found = *slot = in->named_count++;
    in->named[found] = named_key{std::string_view(kept, package_name.size()),
                                 std::string_view(kept + package_name.size() + 1, name.size()), 0, -1};
  }
  if (path != stack) free(path);
  named_key &n = in->named[found];
  // The name is counted once per tree, even when the same package and name come up again within
  // it.
  if (n.last_tree != tree_index) ++n.trees, n.last_tree = tree_index;
  return true;
}

// strcmp for option names, which are short: no call.
bool same_name(const char *a, const char *b) {
  // Stops at the first difference; true only when both strings reach their zero byte together, so
  // "ip" and "ipaddr" differ. Both arguments must be zero-terminated.
  for (; *a == *b; ++a, ++b)
    if (*a == '\0') return true;
  return false;
}

int32_t option_of(inference *in, int32_t type, std::string_view option) {
  const type_key &t = in->types[type];
  const size_t length = t.package.size() + 2 + t.type.size() + 1 + option.size();
  char stack[256];
  char *path = length <= sizeof stack ? stack : static_cast<char *>(malloc(length));
  if (path == nullptr) return in->out_of_memory = true, -1;
  // The type's key is "package.@type", kept whole from its package's start.
  memcpy(path, t.package.data(), t.package.size() + 2 + t.type.size());
  path[t.package.size() + 2 + t.type.size()] = '.';
  memcpy(path + length - option.size(), option.data(), option.size());
  const std::string_view key(path, length);
  int32_t found = key_find(&in->by_option, key);
  if (found < 0) {
    const char *kept = text_keep(&in->names, key);
    int32_t *slot = kept == nullptr ? nullptr : key_place(&in->by_option, std::string_view(kept, length));
    if (slot == nullptr || !reserve_one(&in->options, in->option_count, &in->option_room)) {
      if (path != stack) free(path);
      return in->out_of_memory = true, -1;
    }
    found = *slot = in->option_count++;
    option_key &o = in->options[found];
    o = option_key{};
    // The three names are slices of the one kept key. The option is its tail, so the zero byte
    // that ends the key ends the option too, and same_name can read it as a C string; package and
    // type have no such end.
    o.package = std::string_view(kept, t.package.size());
    o.type = std::string_view(kept + t.package.size() + 2, t.type.size());
    o.option = std::string_view(kept + length - option.size(), option.size());
    o.type_key = type;
    o.last_tree = -1;
    // Two facet numbers per option: option 3 owns 6 for whole values and 7 for pieces. The same
    // arithmetic is repeated where texts are observed and sized in sort_facet_texts, so it must
    // change in all of them together.
    o.whole.number = found * 2;
    o.pieces.number = found * 2 + 1;
    type_key &owner = in->types[type];
    // New options go to the head of both lists, so following next_in_type or next_in_package gives
    // the latest found first, not the order of the file.
    o.next_in_type = owner.first_option;
    owner.first_option = found;
    // The lookup result is used as an index without a test: observe_package enters the package
    // before it looks at any of its sections.
    package_key &package = in->packages[key_find(&in->by_package, owner.package)];
    o.next_in_package = package.first_option;
    package.first_option = found;
  }
  if (path != stack) free(path);
  return found;
}

// Takes one plain value or one list item into the option's whole facet. It returns nothing, so the
// caller must look at out_of_memory afterwards.
void observe_text(inference *in, int32_t key, int32_t tree_index, std::string_view text, bool plain) {
  option_key *o = &in->options[key];
  int32_t at = -1;
  const bool again = observe(in, &o->whole, key * 2, tree_index, text, &at);
  tree &t = in->trees[tree_index];
  if (at < 0 || !reserve_one(&t.value_texts, t.value_count, &t.value_room)) return void(in->out_of_memory = true);
  // One index is added per value, repeats included, so that a later walk over the occurrences can
  // step through value_texts in parallel. Leaving a value out would shift every later one of the
  // tree.
  t.value_texts[t.value_count++] = at;
  o = &in->options[key];
  if (again) o->repeated = true;
  // The pieces of only lists and of values of several pieces are asked
  // for: observe_pieces takes them after the reading (the full way, now).
  const int64_t pieces = for_each_piece(text, [&](std::string_view piece) {
    if (in->plain_ways) observe(in, &in->options[key].pieces, key * 2 + 1, tree_index, piece);
  });
  o = &in->options[key];
  // A value of blanks only, such as two spaces, is not empty and so leaves the whole facet's blank
  // alone, but it has no piece and marks the pieces facet here. observe_pieces sees pieces only
  // and could not tell.
  if (pieces == 0) o->pieces.blank = true;
  // Only plain values need the mark; an option seen as a list is taken up by observe_pieces
  // because of its lists count.
  if (plain && pieces > 1) o->multi_piece = true;
}

}  // namespace

// A row is one bit of a 64-bit mask, so the type order may have at most 64 rows. The inference is
// const, yet the masks are written through its pointers: the first question stores its answer and
// later ones only read it.
bool text_fits(const inference &in, const seen_text &t, int32_t row) {
  const uint64_t bit = uint64_t{1} << row;
  if ((in.fits_known[t.fits_at] & bit) == 0) {
    in.fits_known[t.fits_at] |= bit;
    ++in.row_runs;
    // dt_run gets a bare pointer, so the text must be zero-terminated. It is, as the tail of a key
    // kept by observe.
    if (dt_run(&in.checks[row], t.text.data()) != DTR_NONE) in.fits[t.fits_at] |= bit;
  }
  return (in.fits[t.fits_at] & bit) != 0;
}

// Builds the same key as text_key, but in its own buffer, because the inference is const here and
// scratch may not be grown. Texts up to 60 bytes fit the stack with their four number bytes.
// Without memory it answers false and sets short_of_memory, so a false counts only while that flag
// is clear.
bool facet_has_text(const inference &in, int32_t facet_number, std::string_view text) {
  char stack[64];
  const size_t length = text.size() + 4;
  char *key = length <= sizeof stack ? stack : static_cast<char *>(malloc(length));
  if (key == nullptr) return in.short_of_memory = true, false;
  const uint32_t n = static_cast<uint32_t>(facet_number);
  key[0] = static_cast<char>(n >> 24);
  key[1] = static_cast<char>(n >> 16);
  key[2] = static_cast<char>(n >> 8);
  key[3] = static_cast<char>(n);
  if (!text.empty()) memcpy(key + 4, text.data(), text.size());
  const bool found = key_find(&in.by_text, std::string_view(key, length)) >= 0;
  if (key != stack) free(key);
  return found;
}

// Overwrites whatever the structure held, so it must not be run on one still in use. On false the
// tables and checks made so far stay in the structure, for inference_release to free.
bool inference_start(inference *in) {
  *in = inference{};
  in->by_package = key_table_start();
  in->by_named = key_table_start();
  in->by_option = key_table_start();
  in->by_type = key_table_start();
  in->by_text = key_table_start();
  in->by_fits = key_table_start();
  // Type indexes start at 0, so -1 matches no section and a slot's option is not read before it
  // has been filled.
  for (inference::remembered_option &r : in->remembered) r.type = -1;
  in->checks = static_cast<dt_program *>(calloc(static_cast<size_t>(type_order_count), sizeof(dt_program)));
  if (in->checks == nullptr) return false;
  for (int32_t row = 0; row < type_order_count; ++row) {
    dt_compile_notes notes;
    notes.quiet = true;
    if (!dt_prepare(&in->checks[row], type_order[row].name, &notes)) return false;
  }
  return true;
}

// Ends the life of all that points into the inference: the elements in the occurrences belong to
// the trees' stores, and the names and texts are views into inference::names.
void inference_release(inference *in) {
  for (int32_t t = 0; t < in->tree_count; ++t) {
    uci_free_context(in->trees[t].store);
    free(in->trees[t].occurrences);
    free(in->trees[t].packages);
    free(in->trees[t].value_texts);
  }
  // The target arrays hang off the options, so they go before the options array does.
  for (int32_t o = 0; o < in->option_count; ++o) {
    free(in->options[o].whole.targets);
    free(in->options[o].pieces.targets);
  }
  free(in->trees);
  free(in->packages);
  free(in->named);
  free(in->options);
  free(in->types);
  free(in->texts);
  free(in->by_facet);
  free(in->facet_start);
  free(in->vocabularies);
  free(in->vocabulary_order);
  if (in->holders != nullptr) {
    free(in->holders->entries);
    key_table_release(&in->holders->widened);
    text_store_release(&in->holders->keys);
    free(in->holders);
  }
  free(in->policy);
  free(in->checks);
  free(in->fits);
  free(in->fits_known);
  free(in->scratch);
  key_table_release(&in->by_package);
  key_table_release(&in->by_named);
  key_table_release(&in->by_option);
  key_table_release(&in->by_type);
  key_table_release(&in->by_text);
  key_table_release(&in->by_fits);
  text_store_release(&in->names);
  *in = inference{};
}

// Enters one package of a tree: the package, then each section with its type and name, then each
// option with its values. Trees must come one after another and not interleaved, since each
// "last_tree" remembers only the latest one.
bool observe_package(inference *in, int32_t tree_index, const uci_package *package) {
  // A tree reads each package once, so each read is one more tree.
  const std::string_view name(package->e.name);
  int32_t known = key_find(&in->by_package, name);
  if (known < 0) {
    const char *kept = text_keep(&in->names, name);
    int32_t *slot = kept == nullptr ? nullptr : key_place(&in->by_package, std::string_view(kept, name.size()));
    if (slot == nullptr || !reserve_one(&in->packages, in->package_count, &in->package_room))
      return in->out_of_memory = true, false;
    known = *slot = in->package_count++;
    in->packages[known] = package_key{std::string_view(kept, name.size()), 0, -1, 0, 0};
  }
  ++in->packages[known].trees;
  for (const uci_element *e = package->sections.first; e != nullptr && !in->out_of_memory; e = e->next) {
    const uci_section *section = reinterpret_cast<const uci_section *>(e);
    const int32_t type = type_of(in, tree_index, package, section);
    tree &in_tree = in->trees[tree_index];
    // The order matters: name_of is reached only with a valid type and a section that is not
    // anonymous, and any failure in the chain ends in the same flag.
    if (type < 0 || (!section->anonymous && !name_of(in, tree_index, package, section)) || !reserve_one(&in_tree.occurrences, in_tree.occurrence_count, &in_tree.occurrence_room))
      return in->out_of_memory = true, false;
    // A section's own entry, key -1, comes directly before those of its options, so a later walk
    // knows which section the following options belong to.
    in_tree.occurrences[in_tree.occurrence_count++] = occurrence{-1, type, section};
    int32_t position = 0;
    for (const uci_element *oe = section->options.first; oe != nullptr; oe = oe->next, ++position) {
      const uci_option *option = reinterpret_cast<const uci_option *>(oe);
      // The slot is chosen from type and position: type 2 at position 3 gives 2 * 31 + 3 = 65,
      // slot 1. Other pairs can land on the same slot, so type, position and name are all compared
      // before it is used; a miss costs a lookup and overwrites the slot.
      inference::remembered_option &r = in->remembered[(static_cast<uint32_t>(type) * 31u + static_cast<uint32_t>(position)) % 64u];
      int32_t key = -1;
      if (r.type == type && r.position == position && same_name(in->options[r.option].option.data(), oe->name)) {
        key = r.option;
      } else {
        key = option_of(in, type, oe->name);
        if (key >= 0) r = inference::remembered_option{type, position, key};
      }
      tree &t = in->trees[tree_index];
      if (key < 0 || !reserve_one(&t.occurrences, t.occurrence_count, &t.occurrence_room))
        return in->out_of_memory = true, false;
      t.occurrences[t.occurrence_count++] = occurrence{key, type, option};
      option_key &o = in->options[key];
      ++o.sections;
      // sections rises for each section that holds the option, trees only for the first of them in
      // this tree.
      if (o.last_tree != tree_index) ++o.trees, o.last_tree = tree_index;
      if (option->type == UCI_TYPE_LIST) {
        ++o.lists;
        for (const uci_element *item = option->v.list.first; item != nullptr; item = item->next)
          observe_text(in, key, tree_index, item->name, false);
      } else {
        ++o.plain;
        observe_text(in, key, tree_index, option->v.string, true);
      }
      if (in->out_of_memory) return false;
    }
  }
  return !in->out_of_memory;
}

// Runs after all packages are read, since a single list or value of several pieces, in whichever
// tree, makes the pieces of all the option's values wanted, those of one piece too. The trees'
// stores must still be open, because the values are read again from their elements. For options
// not wanted the pieces facet stays without texts.
bool observe_pieces(inference *in) {
  if (in->plain_ways) return true;
  bool *wanted = static_cast<bool *>(malloc(static_cast<size_t>(in->option_count) + 1));
  if (wanted == nullptr) return false;
  bool any = false;
  // The assignment inside fills wanted for each option while any gathers whether there is one at
  // all; without one the trees are not walked.
  for (int32_t k = 0; k < in->option_count; ++k) any |= wanted[k] = in->options[k].lists > 0 || in->options[k].multi_piece;
  for (int32_t t = 0; t < in->tree_count && any; ++t) {
    const tree &at = in->trees[t];
    for (int64_t i = 0; i < at.occurrence_count; ++i) {
      const int32_t key = at.occurrences[i].key;
      if (key < 0 || !wanted[key]) continue;
      const uci_option *option = static_cast<const uci_option *>(at.occurrences[i].element);
      const auto pieces_of = [&](const char *text) {
        // Trees are walked in index order again, and the pieces facets were untouched before this
        // pass, so observe counts trees for them as it did for the whole values.
        for_each_piece(text, [&](std::string_view piece) { observe(in, &in->options[key].pieces, key * 2 + 1, t, piece); });
      };
      if (option->type == UCI_TYPE_LIST) {
        for (const uci_element *item = option->v.list.first; item != nullptr; item = item->next) pieces_of(item->name);
      } else {
        pieces_of(option->v.string);
      }
      if (in->out_of_memory) return free(wanted), false;
    }
  }
  free(wanted);
  return true;
}

namespace {

// A text to sort: its first 8 bytes as one number, in byte order (a text
// holds no zero byte, so a shorter one's padding sorts it first).
struct sort_key {
  // "lan" gives 0x6c616e0000000000 and "lan1" gives 0x6c616e3100000000, so comparing the numbers
  // puts "lan" first, as comparing the bytes would.
  uint64_t prefix;
  const seen_text *text;
};

uint64_t prefix_of(std::string_view text) {
  uint64_t prefix = 0;
  // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended, which would spoil
  // the bits already gathered.
  for (size_t i = 0; i < 8; ++i)
    prefix = prefix << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  return prefix;
}

bool text_before(const sort_key &a, const sort_key &b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  // The same 8 bytes: texts of a facet are distinct, so both are longer.
  const std::string_view x = a.text->text, y = b.text->text;
  const size_t common = x.size() < y.size() ? x.size() : y.size();
  // The test for 8 keeps the subtraction from running below zero and skips an empty comparison.
  // "12345678" and "123456789" share their prefix and have common 8, so order is 0 and the shorter
  // one goes first.
  const int order = common <= 8 ? 0 : memcmp(x.data() + 8, y.data() + 8, common - 8);
  return order != 0 ? order < 0 : x.size() < y.size();
}

// A merge sort with the comparison inlined (qsort calls it through a
// pointer); `spare` has room for `count`. The texts of a facet are
// distinct, so any sort gives their one order.
void sort_texts(sort_key *items, sort_key *spare, int32_t count) {
  sort_key *from = items, *to = spare;
  for (int32_t width = 1; width < count; width *= 2) {
    for (int32_t start = 0; start < count; start += 2 * width) {
      // Both bounds are clipped to count. With 5 items and width 2, the run at 4 has middle and
      // stop at 5, so its right half is empty and the item is just copied over.
      const int32_t middle = start + width < count ? start + width : count;
      const int32_t stop = start + 2 * width < count ? start + 2 * width : count;
      int32_t left = start, right = middle, out = start;
      while (left < middle && right < stop) to[out++] = text_before(from[right], from[left]) ? from[right++] : from[left++];
      while (left < middle) to[out++] = from[left++];
      while (right < stop) to[out++] = from[right++];
    }
    sort_key *swap = from;
    from = to;
    to = swap;
  }
  // The arrays change roles after each pass, so an odd number of passes ends in the spare one.
  // Five items take widths 1, 2 and 4, three passes, and are copied back.
  if (from != items) memcpy(items, from, static_cast<size_t>(count) * sizeof(sort_key));
}

}  // namespace

// Call it once, after observe_pieces: texts added later would be missing from by_facet, and
// texts_of reads these two arrays. On false, what was stored in the inference is left for
// inference_release.
bool sort_facet_texts(inference *in) {
  const int32_t facets = in->option_count * 2;
  in->facet_start = static_cast<int32_t *>(calloc(static_cast<size_t>(facets) + 2, sizeof(int32_t)));
  in->by_facet = static_cast<int32_t *>(malloc((static_cast<size_t>(in->text_count) + 1) * sizeof(int32_t)));
  if (in->facet_start == nullptr || in->by_facet == nullptr) return false;
  // Counted into place by facet, then each facet's texts by their bytes:
  // the order of the trees leaves no trace.
  for (int32_t i = 0; i < in->text_count; ++i) ++in->facet_start[in->texts[i].facet + 1];
  // Counts become starts. Facets with 2, 0, 3 and 1 texts give 0, 2, 2, 5, 6; facet 1 begins and
  // ends at 2 and is empty. Counting at facet + 1 above is what keeps the first start at 0.
  for (int32_t n = 0; n < facets; ++n) in->facet_start[n + 1] += in->facet_start[n];
  int32_t *next = static_cast<int32_t *>(malloc((static_cast<size_t>(facets) + 1) * sizeof(int32_t)));
  if (next == nullptr) return false;
  // The fill moves a cursor for each facet, so it works on a copy; facet_start itself must keep
  // the starts.
  memcpy(next, in->facet_start, static_cast<size_t>(facets) * sizeof(int32_t));
  for (int32_t i = 0; i < in->text_count; ++i) in->by_facet[next[in->texts[i].facet]++] = i;
  free(next);
  sort_key *order = static_cast<sort_key *>(malloc((static_cast<size_t>(in->text_count) + 1) * sizeof(sort_key)));
  sort_key *spare = static_cast<sort_key *>(malloc((static_cast<size_t>(in->text_count) + 1) * sizeof(sort_key)));
  if (order == nullptr || spare == nullptr) return free(order), free(spare), false;
  for (int32_t i = 0; i < in->text_count; ++i) {
    const seen_text &t = in->texts[in->by_facet[i]];
    // These pointers go into inference::texts, which must not grow until they are turned back into
    // indexes below.
    order[i] = sort_key{prefix_of(t.text), &t};
  }
  for (int32_t n = 0; n < facets; ++n) {
    const int32_t count = in->facet_start[n + 1] - in->facet_start[n];
    // Each facet is sorted within its own stretch of order, so texts do not cross facets. The
    // spare array has room for all texts and is reused from its start for each facet.
    if (count > 1) sort_texts(order + in->facet_start[n], spare, count);
  }
  free(spare);
  // The distance from the start of the array is the text's index again, now in sorted order.
  for (int32_t i = 0; i < in->text_count; ++i) in->by_facet[i] = static_cast<int32_t>(order[i].text - in->texts);
  free(order);
  return true;
}
