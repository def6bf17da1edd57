// Contexts of the stand-in store. A context holds nothing yet: every lookup
// finds nothing.
#include <stdlib.h>

#include "uci.h"

struct uci_context {
  int unused;
};

extern "C" __attribute__((visibility("default"))) uci_context *uci_alloc_context(void) {
  return static_cast<uci_context *>(calloc(1, sizeof(uci_context)));
}

extern "C" __attribute__((visibility("default"))) void uci_free_context(uci_context *ctx) {
  free(ctx);
}
