// Before editing anything here, read CONTRIBUTING.md at the project root.
// The validator.js peer: a node process that times its own loops on the
// values the driver gives it, on command.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

struct node_peer;

struct node_timing {
  double ns;      // for the whole slice
  long accepted;
};

// Null when node or validator.js is missing; `why` then says how to get it.
node_peer *node_peer_open(const char *node, const char *bench_dir, const char **why);
void node_peer_close(node_peer *peer);

// Hands the corpus of `kind` over; false when the peer has no check for it.
bool node_peer_load(node_peer *peer, const char *kind, const std::vector<std::string> &values);

// Times the peer's check of `kind` over values [start, start + count).
node_timing node_peer_time(node_peer *peer, const char *kind, size_t start, size_t count);
