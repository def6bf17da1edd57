// Before editing anything here, read CONTRIBUTING.md at the project root.
#include "bench/node_peer.h"

#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a node child process over two pipes and speaks a line protocol with it: one command line
// out, one reply line back. Opening waits for the child's "ready" line. Values are loaded through
// a temporary file, and timing commands then refer to them by kind and index range. Closing ends
// the child and reaps it.
extern char **environ;

struct node_peer {
  pid_t pid;
  FILE *to;
  FILE *from;
};

namespace {

bool read_line(node_peer *peer, char *line, size_t size) {
  if (fgets(line, static_cast<int>(size), peer->from) == nullptr) return false;
  // strcspn stops at the newline or, if there is none, at the terminator, so the write stays in
  // bounds.
  line[strcspn(line, "\n")] = '\0';
  return true;
}

}  // namespace

node_peer *node_peer_open(const char *node, const char *bench_dir, const char **why) {
  const std::string script = std::string(bench_dir) + "/validator_peer.js";
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) {
    *why = "no pipe";
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  // If the child kept the write end of its own stdin, it would never see end of file there.
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addclose(&actions, from_child[0]);
  char *argv[] = {const_cast<char *>(node), const_cast<char *>(script.c_str()), nullptr};
  pid_t pid;
  const int spawned = posix_spawnp(&pid, node, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  // With this copy open, a read would block instead of reporting end of file once the child exits.
  close(from_child[1]);
  if (spawned != 0) {
    close(to_child[1]);
    close(from_child[0]);
    *why = "node not found: apt-get install nodejs npm, then cd bench && npm ci";
    return nullptr;
  }
  node_peer *peer = new node_peer{pid, fdopen(to_child[1], "w"), fdopen(from_child[0], "r")};
  char line[64];
  if (!read_line(peer, line, sizeof line) || strcmp(line, "ready") != 0) {
    node_peer_close(peer);
    *why = "validator.js not installed: cd bench && npm ci";
    return nullptr;
  }
  return peer;
}

void node_peer_close(node_peer *peer) {
  if (peer == nullptr) return;
  fputs("quit\n", peer->to);
  // Closing flushes the buffered "quit", so it has to come before the wait.
  fclose(peer->to);
  fclose(peer->from);
  waitpid(peer->pid, nullptr, 0);
  delete peer;
}

bool node_peer_load(node_peer *peer, const char *kind, const std::vector<std::string> &values) {
  char path[] = "/tmp/dtcheck-bench-node-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  FILE *file = fdopen(fd, "w");
  for (const std::string &v : values) fprintf(file, "%s\n", v.c_str());
  // The values must be on disk before the peer is told the path.
  fclose(file);
  fprintf(peer->to, "load %s %s\n", kind, path);
  // The pipe stream is buffered; without the flush both sides would wait for each other.
  fflush(peer->to);
  char line[64];
  // For 1000 values only "ok 1000" passes; the count starts at offset 3.
  const bool ok = read_line(peer, line, sizeof line) && strncmp(line, "ok ", 3) == 0 &&
                  strtoul(line + 3, nullptr, 10) == values.size();
  // Removed only after the reply, since the peer is given the file by path.
  unlink(path);
  return ok;
}

node_timing node_peer_time(node_peer *peer, const char *kind, size_t start, size_t count) {
  fprintf(peer->to, "time %s %zu %zu\n", kind, start, count);
  fflush(peer->to);
  char line[64];
  node_timing t{0, 0};
  if (read_line(peer, line, sizeof line)) {
    char *rest = nullptr;
    // For "1234.5 17", ns becomes 1234.5 and rest points at " 17", giving accepted 17. Without a
    // reply both stay 0.
    t.ns = strtod(line, &rest);
    t.accepted = strtol(rest, nullptr, 10);
  }
  return t;
}
