// A package's end: its indexes, the file's bytes, then the arena that holds
// every record, the package's own too. Apart from the package's making, as
// the indexes it frees are built on the package.
#include <stdlib.h>

#include "platform/uci/index.h"
#include "platform/uci/package.h"
#include "platform/uci/pool.h"
#include "platform/uci/store.h"
#include "platform/uci/typed.h"

void store_package_release(store_package *package) {
  if (package == nullptr) return;
  index_release(&package->index);
  if (package->typed != nullptr) typed_release(package->typed);
  pool_give(package->arena.pool, package->text);
  arena_release(package->arena);
}

// Declared with the reader (platform/uci/reader.h), which hands packages
// out; defined beside the release it calls.
UCI_EXPORT void uci_package_free(uci_package *package) {
  if (package != nullptr) store_package_release(store_of(package));
}
