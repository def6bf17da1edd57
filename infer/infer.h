// dtcheck --infer: a schema from the store directories users already have.
// Reads every package file of each directory through the store's reader
// and writes, sorted by package, section type and option, one rule per
// option (of the packages named, when some are) with a comment of its
// evidence. Then it checks every tree against that schema: each value a
// rule rejects is an outlier, reported with its file, line and why, and
// counted in the rule's comment.
#pragma once

#include <stdint.h>
#include <stdio.h>

// What a test that links the inference may ask of it and learn from it.
struct infer_probe {
  bool plain_ways;      // the full computations in place of the shortcuts that stand for them
  int64_t widen_steps;  // vocabularies of other options weighed to widen one
  int64_t row_runs;     // type rows run on texts
  int64_t policy_steps;  // options weighed to tell a target's values from a policy vocabulary
  int64_t reference_steps;  // texts' targets looked at to count the references
};

struct infer_request {
  const char *const *directories;  // each one a tree
  int32_t directory_count;
  const char *const *packages;  // the rules of these only; none: of every package
  int32_t package_count;
  int64_t min_sections;  // sections an option must be seen in to be required
  FILE *out;     // the schema
  FILE *errors;  // files skipped, with their line and reason; the outliers
  bool json = false;  // the outliers as one JSON object a line
  int64_t *outliers = nullptr;  // when given, the number of outliers reported
  infer_probe *probe = nullptr;
};

constexpr int64_t infer_default_min_sections = 3;

enum infer_status {
  INFER_DONE = 0,
  INFER_SKIPPED = 1,  // a file or directory could not be read and was left out
  INFER_FAILED = 2,   // out of memory, or the schema could not be written
};

// Sets UCI_CONFDIR while it reads a directory and restores it afterwards,
// so it is not for a process whose other threads read the environment.
infer_status infer_schema(const infer_request &request);
