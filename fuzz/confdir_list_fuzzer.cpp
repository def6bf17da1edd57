// Before editing anything here, read CONTRIBUTING.md at the project root.
// Fuzz target on the --confdir-from reader. The input's first byte sets the
// sizes of the pieces the rest is fed in (a stream's reads end anywhere);
// the rest is the list. The reader must answer as the plain model of the
// whole text (tests/directory_list_model.h): the same directories, or the
// same fault on the same line.
#include <stdint.h>
#include <stdlib.h>

#include "tests/directory_list_model.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  uint32_t state = data[0] | 1u;
  const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
  const list_model read = read_list(text, [&state] {
    state = state * 1103515245u + 12345u;
    return size_t{1} + (state >> 16) % 64;
  });
  if (!(read == model_of_list(text))) abort();
  return 0;
}
