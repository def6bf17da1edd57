// Before editing anything here, read CONTRIBUTING.md at the project root.
// The libyang peer: lyd_value_validate on a leaf of the matching YANG type.
#pragma once

#include <stddef.h>

struct yang_peer;

// Null when libyang is not built in or the module does not load; `why` then
// says how to get it.
yang_peer *yang_peer_open(const char *module_path, const char **why);
void yang_peer_close(yang_peer *peer);

// The leaf of the bench module named `leaf`, or null.
const void *yang_peer_leaf(yang_peer *peer, const char *leaf);

// True when `value` is valid for the leaf.
bool yang_peer_check(yang_peer *peer, const void *leaf, const char *value);

// As yang_peer_check, for each space- or tab-separated piece (a leaf-list).
bool yang_peer_check_list(yang_peer *peer, const void *leaf, const char *value);
