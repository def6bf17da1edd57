/*
 * Holds the numeric limits of the inference, each beside the reason for its value, and turns two
 * groups of them into limits that depend on how many values were seen. Both functions take a
 * count, use integer arithmetic that rounds down, and keep no state.
 */
#include "infer/thresholds.h"

// Rows carry no T_ constant, so their order is what ties them to one: a row too many fails to
// compile, but a missing one compiles and leaves the last row empty.
constexpr threshold_row thresholds[T_COUNT] = {
    {"outlier share", 20,
     "1 value in 20 may misfit: a fleet holds a few broken devices, and one bad value must not loosen the rule for all"},
    {"outlier least", 20, "below 20 values one misfit is 5 % or more: evidence, not an outlier"},
    {"required missing", 100,
     "1 section in 100 may lack a required option (reported); below 100 sections none may: an option that some "
     "sections lack by design (a key where there is no encryption) is not required"},
    {"name distinct", 6,
     "uciname, hostname, host and network take most words: 6 distinct values that hold a small letter and begin with a "
     "letter or are dotted say names; fewer, codes (DE) and numbers with units (12h) fit by chance"},
    {"bool trees", 3, "one word alone (a flag always 1) is a bool once seen in 3 trees; a lone 1 is as much a number"},
    {"hex distinct", 8, "a few hexadecimal-looking words (DE, cafe) are words: 8 distinct values say hexadecimal data"},
    {"hex length", 8, "and each of 8 digits or more: short ones are words or numbers"},
    {"vocabulary trees", 3,
     "a vocabulary, a shape or bounds of length recur across trees: one or two trees cannot tell them from chance"},
    {"word trees", 2,
     "a word of an enumeration is seen in 2 trees; a word of 1 tree only is an outlier when it misspells one of them "
     "(1 edit from a word of 3 or 4 bytes, 2 from a longer one, none from one of 2), else a rare word of the vocabulary"},
    {"vocabulary most", 24,
     "an enumeration holds at most sqrt(values) words (a vocabulary repeats, names do not), and never more than 24"},
    {"mixed words", 3, "numbers and up to 3 recurring words (auto) give or(type, 'word')"},
    {"shape distinct", 5, "a regex of a shape (two upper-case letters) needs 5 distinct values that share it"},
    {"length distinct", 8,
     "string(min, max) needs 8 distinct values, 4 in 5 of them private to one tree, whose lengths cluster (max at most "
     "min + 2, a key of fixed length): fewer leave them to chance"},
    {"floor distinct", 20,
     "string(min) of 8 bytes or more needs 20 distinct values, 4 in 5 of them private to one tree, of an option named for "
     "a key or a password: other lengths are chance"},
    {"reference texts", 3, "a reference needs 3 values that name sections"},
    {"reference distinct", 2, "and 2 distinct of them: one name everywhere is as much a constant"},
};

// The reference pass adds this to a target's hits: of 40 texts 2 may miss, so 38 hits still make a
// reference, while of 19 texts none may.
int64_t outliers_allowed(int64_t values) {
  // With both rows at 20 the division below already gives 0 here; the test starts to matter when
  // the least is raised above the share.
  if (values < threshold(T_OUTLIER_LEAST)) return 0;
  return values / threshold(T_OUTLIER_SHARE);
}

int64_t vocabulary_most(int64_t values) {
  // Counts up to the whole root, without floating point: 10 values give 3, and 0 values give 0.
  int64_t root = 0;
  while ((root + 1) * (root + 1) <= values) ++root;
  // The cap takes over from 625 values on, whose root is 25.
  const int64_t most = threshold(T_VOCABULARY_MOST);
  return root < most ? root : most;
}
