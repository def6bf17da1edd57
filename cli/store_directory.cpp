#include "cli/store_directory.h"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include "text/shown.h"

namespace {

// Why `dir` cannot serve as a store directory, or null when it can.
const char *directory_fault(const char *dir) {
  struct stat status;
  if (stat(dir, &status) != 0) {
    switch (errno) {
      case ENOENT: return "no such directory";
      case ENOTDIR: return "not a directory";
      case EACCES: return "permission denied";
      default: return "cannot be read";
    }
  }
  return S_ISDIR(status.st_mode) ? nullptr : "not a directory";
}

}  // namespace

bool store_directories_usable(const tool_options &options) {
  bool usable = true;
  // Without the list (no memory for it) the last one given is still known.
  const int count = options.confdirs != nullptr ? options.confdir_count : options.confdir != nullptr;
  for (int i = 0; i < count; ++i) {
    const char *dir = options.confdirs != nullptr ? options.confdirs[i] : options.confdir;
    const char *fault = directory_fault(dir);
    if (fault == nullptr) continue;
    fputs("dtcheck: ", stderr);
    put_shown(stderr, dir);
    fprintf(stderr, ": %s\n", fault);
    usable = false;
  }
  return usable;
}
