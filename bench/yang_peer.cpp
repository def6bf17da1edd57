// Before editing anything here, read CONTRIBUTING.md at the project root.
#include "bench/yang_peer.h"

#include <stdio.h>
#include <string.h>

#ifdef DTCHECK_BENCH_LIBYANG
#include <libyang/libyang.h>

// Checks values against the leaves of a YANG module through libyang when DTCHECK_BENCH_LIBYANG is
// defined, and otherwise offers stubs that refuse to open. Opening loads the module into a context
// of its own; a leaf is then looked up by name and handed to the checks. Leaf pointers belong to
// that context, so they die with yang_peer_close.
struct yang_peer {
  ly_ctx *ctx;
};

yang_peer *yang_peer_open(const char *module_path, const char **why) {
  // Messages for invalid values are neither printed nor kept.
  ly_log_options(0);
  ly_ctx *ctx = nullptr;
  if (ly_ctx_new(nullptr, 0, &ctx) != LY_SUCCESS) {
    *why = "ly_ctx_new failed";
    return nullptr;
  }
  if (lys_parse_path(ctx, module_path, LYS_IN_YANG, nullptr) != LY_SUCCESS) {
    ly_ctx_destroy(ctx);
    *why = "the bench module did not load";
    return nullptr;
  }
  return new yang_peer{ctx};
}

void yang_peer_close(yang_peer *peer) {
  if (peer == nullptr) return;
  ly_ctx_destroy(peer->ctx);
  delete peer;
}

const void *yang_peer_leaf(yang_peer *peer, const char *leaf) {
  char path[128];
  // The fixed prefix takes 22 bytes, so a leaf name of up to 105 fits whole.
  snprintf(path, sizeof path, "/dtcheck-bench:values/%s", leaf);
  return lys_find_path(peer->ctx, nullptr, path, 0);
}

bool yang_peer_check(yang_peer *peer, const void *leaf, const char *value) {
  // No data tree is passed, so a type that needs one to resolve, such as a leafref, counts as
  // invalid.
  return lyd_value_validate(peer->ctx, static_cast<const lysc_node *>(leaf), value, strlen(value),
                            nullptr, nullptr, nullptr) == LY_SUCCESS;
}

bool yang_peer_check_list(yang_peer *peer, const void *leaf, const char *value) {
  const char *at = value;
  for (;;) {
    while (*at == ' ' || *at == '\t') ++at;
    // An empty or blank value has no pieces and passes.
    if (*at == '\0') return true;
    const char *start = at;
    while (*at != '\0' && *at != ' ' && *at != '\t') ++at;
    // Pieces go by pointer and length, uncopied: "10 200" gives lengths 2 and 3.
    if (lyd_value_validate(peer->ctx, static_cast<const lysc_node *>(leaf), start,
                           static_cast<size_t>(at - start), nullptr, nullptr,
                           nullptr) != LY_SUCCESS) {
      return false;
    }
  }
}

#else

struct yang_peer {};

yang_peer *yang_peer_open(const char *, const char **why) {
  *why = "not built in: apt-get install libyang2-dev, then run bench/run.sh again";
  return nullptr;
}
void yang_peer_close(yang_peer *) {}
const void *yang_peer_leaf(yang_peer *, const char *) { return nullptr; }
bool yang_peer_check(yang_peer *, const void *, const char *) { return false; }
bool yang_peer_check_list(yang_peer *, const void *, const char *) { return false; }

#endif
