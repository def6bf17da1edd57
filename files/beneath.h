// Before editing anything here, read CONTRIBUTING.md at the project root.
// Opening a file named within a directory without ever leaving it, for
// trees that come from elsewhere: a symbolic link is followed only while
// its path stays beneath the directory. Header-only and below every
// library, as files/whole_file.h is.
//
// The walk holds a descriptor of every directory it has entered and takes
// each step relative to one of them: ".." pops to the descriptor it came
// from (never the file system's own ".."), and each entry is looked at
// without following it (AT_SYMLINK_NOFOLLOW, O_NOFOLLOW), so a directory
// or link renamed meanwhile cannot lead the walk out: a step that finds
// something other than it looked at fails. Nothing outside the directory is
// ever looked at, so whether a path out exists is not told either. An
// absolute target is taken beneath only when it names the directory's own
// resolved path (realpath) as written: no step of it is walked outside.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum class beneath_result {
  opened,       // *fd is the regular file, open for reading
  not_regular,  // *status is what the entry is (a directory, a FIFO, ...): not opened
  outside,      // a link leads out of the directory: not followed
  failed,       // *error says why (ENOENT for a link to nothing, ELOOP, ...)
};

// The flags a file to read is opened with: no wait on a FIFO, no terminal
// taken over.
constexpr int BENEATH_READ_FLAGS = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

namespace beneath_detail {

constexpr int MOST_LINKS = 40;    // as the kernel's own bound on links in a path
constexpr int MOST_DEPTH = 64;    // directories entered at once
constexpr size_t PATH_ROOM = PATH_MAX;
// A directory is entered for its names only: searching it is enough.
#ifdef O_PATH
constexpr int DIRECTORY_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int DIRECTORY_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

struct walk {
  int fds[MOST_DEPTH + 1];
  int depth = 0;  // fds[0] is the directory itself
  char pending[PATH_ROOM];  // what is left to walk, '/'-separated
  size_t used = 0;

  ~walk() {
    for (int i = 0; i <= depth; ++i)
      if (fds[i] >= 0) close(fds[i]);
  }
  void back_to_root() {
    for (; depth > 0; --depth) close(fds[depth]);
  }
  // pending = target + what followed the link (from its '/' on).
  bool splice(const char *target, size_t target_length, size_t rest_at) {
    const size_t rest = used - rest_at;
    if (target_length + rest >= sizeof pending) return false;
    memmove(pending + target_length, pending + rest_at, rest);
    memcpy(pending, target, target_length);
    used = target_length + rest;
    return true;
  }
};

// An absolute target beneath the directory: the rest after the
// directory's resolved path, or null.
inline const char *within_root(const char *dir, const char *target) {
  char root[PATH_MAX];
  if (realpath(dir, root) == nullptr) return nullptr;
  size_t length = strlen(root);
  while (length > 0 && root[length - 1] == '/') --length;  // "/" itself
  if (strncmp(target, root, length) != 0) return nullptr;
  if (target[length] != '/' && target[length] != '\0') return nullptr;
  return target + length;
}

}  // namespace beneath_detail

// Opens `name` (a path relative to `dir`) for reading with `flags`
// (O_NOFOLLOW is added), following links only while they stay beneath
// `dir`. A regular file is opened; anything else is only looked at
// (*status), so that no FIFO or device is ever opened. With `open_file`
// false, a regular file is only looked at too (not_regular then holds any
// kind, *status telling it).
inline beneath_result open_beneath(const char *dir, const char *name, int flags, bool open_file, int *fd,
                                   struct stat *status, int *error) {
  using namespace beneath_detail;
  *fd = -1;
  *error = 0;
  walk w;
  w.fds[0] = open(dir, DIRECTORY_FLAGS);
  if (w.fds[0] < 0) {
    *error = errno;
    return beneath_result::failed;
  }
  const size_t name_length = strlen(name);
  if (name_length >= sizeof w.pending) {
    *error = ENAMETOOLONG;
    return beneath_result::failed;
  }
  memcpy(w.pending, name, name_length);
  w.used = name_length;
  int links = 0;
  size_t at = 0;
  while (true) {
    while (at < w.used && w.pending[at] == '/') ++at;
    if (at == w.used) {  // the path ended on a directory ("." or "sub/")
      if (fstat(w.fds[w.depth], status) != 0) {
        *error = errno;
        return beneath_result::failed;
      }
      return beneath_result::not_regular;
    }
    size_t end = at;
    while (end < w.used && w.pending[end] != '/') ++end;
    char part[NAME_MAX + 1];
    if (end - at > NAME_MAX) {
      *error = ENAMETOOLONG;
      return beneath_result::failed;
    }
    memcpy(part, w.pending + at, end - at);
    part[end - at] = '\0';
    const bool last = end == w.used;
    if (strcmp(part, ".") == 0) {
      at = end;
      continue;
    }
    if (strcmp(part, "..") == 0) {
      if (w.depth == 0) return beneath_result::outside;
      close(w.fds[w.depth--]);
      at = end;
      continue;
    }
    const int here = w.fds[w.depth];
    struct stat seen;
    if (fstatat(here, part, &seen, AT_SYMLINK_NOFOLLOW) != 0) {
      *error = errno;
      return beneath_result::failed;
    }
    if (S_ISLNK(seen.st_mode)) {
      if (++links > MOST_LINKS) {
        *error = ELOOP;
        return beneath_result::failed;
      }
      char target[PATH_ROOM];
      const ssize_t got = readlinkat(here, part, target, sizeof target - 1);
      if (got < 0) {
        *error = errno;
        return beneath_result::failed;
      }
      if (got == 0) {
        *error = ENOENT;
        return beneath_result::failed;
      }
      target[got] = '\0';
      const char *from = target;
      if (target[0] == '/') {
        from = within_root(dir, target);
        if (from == nullptr) return beneath_result::outside;
        w.back_to_root();
      }
      if (!w.splice(from, strlen(from), end)) {
        *error = ENAMETOOLONG;
        return beneath_result::failed;
      }
      at = 0;
      continue;
    }
    if (S_ISDIR(seen.st_mode) && !last) {
      if (w.depth == MOST_DEPTH) {
        *error = ENAMETOOLONG;
        return beneath_result::failed;
      }
      const int entered = openat(here, part, DIRECTORY_FLAGS | O_NOFOLLOW);
      if (entered < 0) {
        *error = errno;  // swapped for something else meanwhile
        return beneath_result::failed;
      }
      w.fds[++w.depth] = entered;
      at = end;
      continue;
    }
    if (!last) {
      *error = ENOTDIR;
      return beneath_result::failed;
    }
    *status = seen;
    if (!S_ISREG(seen.st_mode) || !open_file) return beneath_result::not_regular;
    *fd = openat(here, part, flags | O_NOFOLLOW);
    if (*fd < 0) {
      *error = errno;
      return beneath_result::failed;
    }
    return beneath_result::opened;
  }
}
