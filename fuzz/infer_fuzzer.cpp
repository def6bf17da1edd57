// Before editing anything here, read CONTRIBUTING.md at the project root.
// Fuzz target on --infer. The input is two package files, cut at its first
// NUL (or newline): the first is written as the packages "network" and
// "wireless" of one tree, the second as "network" of another, so that
// references within a tree and across packages, and values that differ
// between trees, are met. The inference must end, read back as a schema,
// and every tree it came from must satisfy that schema but for the values
// it reported as outliers: a violation it did not report is a defect. The
// shortcuts of the inference give the bytes of the full computations they
// stand for.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <dtcheck-schema.h>

#include "fuzz/fuzz_input.h"
#include "infer/infer.h"
#include "tests/scratch.h"

namespace {

scratch_dir *root;
std::string trees[2];

struct inferred {
  std::string schema, told;
  infer_status status;
  int64_t outliers;
};

inferred infer(bool plain_ways) {
  const char *dirs[2] = {trees[0].c_str(), trees[1].c_str()};
  char *text = nullptr, *told = nullptr;
  size_t length = 0, told_length = 0;
  FILE *out = open_memstream(&text, &length);
  FILE *errors = open_memstream(&told, &told_length);
  if (out == nullptr || errors == nullptr) abort();
  inferred got{};
  infer_probe probe{};
  probe.plain_ways = plain_ways;
  infer_request request{dirs, 2, nullptr, 0, 1, out, errors};
  request.outliers = &got.outliers;
  request.probe = &probe;
  got.status = infer_schema(request);
  fclose(out);
  fclose(errors);
  got.schema.assign(text, length);
  got.told.assign(told, told_length);
  free(text);
  free(told);
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static scratch_dir directory;  // removed when the process exits
  root = &directory;
  trees[0] = root->mkdir("a");
  trees[1] = root->mkdir("b");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const fuzz_texts input = split_fuzz_input(data, size);
  root->write("a/network", input.first);
  root->write("a/wireless", input.first);
  root->write("b/network", input.second);
  const inferred full = infer(true), quick = infer(false);
  if (quick.status == INFER_FAILED || quick.status != full.status || quick.schema != full.schema ||
      quick.told != full.told || quick.outliers != full.outliers)
    __builtin_trap();
  const char *text = quick.schema.data();
  const size_t length = quick.schema.size();
  const int64_t outliers = quick.outliers;
  dts_schema *rules = nullptr;
  const int loaded = dts_load_buffer("inferred", text, length, &rules, nullptr, nullptr);
  if (loaded == DTS_ERR_EMPTY) {
    // No rule was written (a schema --schema refuses): every line is a
    // comment or blank.
    for (const char *at = text; at < text + length; at = strchr(at, '\n') + 1)
      if (*at != '#' && *at != '\n') __builtin_trap();
  } else if (loaded != DTS_OK) {
    __builtin_trap();
  }
  // Errors only: a warning (an option near a rule's name) fails nothing.
  int64_t violations = 0;
  for (const std::string &dir : trees) {
    if (rules != nullptr && dts_check(rules, dir.c_str(), nullptr, 0, 0,
                                      [](void *count, const dts_violation *v) {
                                        if (v->severity == DTS_ERROR) ++*static_cast<int64_t *>(count);
                                        return 0;
                                      },
                                      &violations, nullptr, nullptr) != DTS_OK)
      __builtin_trap();
  }
  if (violations != outliers) __builtin_trap();
  dts_free(rules);
  return 0;
}
