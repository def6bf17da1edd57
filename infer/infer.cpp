// Reading the trees, then the two passes and the schema.
#include "infer/infer.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "text/shown.h"
#include "infer/decide.h"
#include "infer/write.h"
#include "infer/observe.h"
#include "infer/references.h"
#include "bytes/name_bytes.h"
#include "platform/uci/uci.h"

namespace {

void report_file(FILE *errors, const char *dir, const char *name, int line, const char *reason) {
  put_shown(errors, dir);
  fputc('/', errors);
  put_shown(errors, name);
  if (line > 0) fprintf(errors, ":%d", line);
  fprintf(errors, ": %s\n", reason);
}

bool is_package_name(const char *name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (!is_name_byte(*name, DASHED_NAME_BYTE)) return false;
  return true;
}

int compare_names(const void *a, const void *b) {
  return strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

// The package names to read from `dir`: every file named as a package can
// be, sorted. Null when out of memory; a count of -1 when the directory
// cannot be listed (reported).
char **package_names(const infer_request &request, const char *dir, int32_t *count, bool *skipped) {
  DIR *listing = opendir(dir);
  if (listing == nullptr) {
    fputs("dtcheck: ", request.errors);
    put_shown(request.errors, dir);
    fprintf(request.errors, ": %s\n", strerror(errno));
    *skipped = true;
    *count = -1;
    return static_cast<char **>(calloc(1, sizeof(char *)));
  }
  char **names = nullptr;
  int32_t used = 0, room = 0;
  bool fine = true;
  while (const dirent *entry = readdir(listing)) {
    // Only names a package can have: the store never reads "x.bak".
    if (!is_package_name(entry->d_name)) continue;
    fine = reserve_one(&names, used, &room) && (names[used] = strdup(entry->d_name)) != nullptr;
    if (!fine) break;
    ++used;
  }
  closedir(listing);
  if (!fine) {
    for (int32_t i = 0; i < used; ++i) free(names[i]);
    free(names);
    return nullptr;
  }
  if (used > 0) qsort(names, static_cast<size_t>(used), sizeof(char *), compare_names);
  *count = used;
  if (names == nullptr) names = static_cast<char **>(calloc(1, sizeof(char *)));
  return names;
}

// Whether the store may open DIR/NAME: not a link (it could lead out of
// the directory), not a directory; false silently when it is not there.
bool may_read(const infer_request &request, const char *dir, const char *name, bool *skipped) {
  const size_t length = strlen(dir) + 1 + strlen(name) + 1;
  char *path = static_cast<char *>(malloc(length));
  if (path == nullptr) return false;
  snprintf(path, length, "%s/%s", dir, name);
  struct stat status;
  const int got = lstat(path, &status);
  free(path);
  if (got != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    report_file(request.errors, dir, name, 0, "cannot be read");
    *skipped = true;
    return false;
  }
  if (S_ISDIR(status.st_mode)) return false;
  if (S_ISLNK(status.st_mode)) {
    report_file(request.errors, dir, name, 0, "a symbolic link, not followed");
    *skipped = true;
    return false;
  }
  return true;
}

bool read_tree(inference *in, const infer_request &request, const char *dir, bool *skipped) {
  if (!reserve_one(&in->trees, in->tree_count, &in->tree_room)) return false;
  const int32_t index = in->tree_count++;
  tree &fresh = in->trees[index];
  fresh = tree{};
  fresh.store = uci_alloc_context();
  if (fresh.store == nullptr) return false;
  int32_t count = 0;
  char **names = package_names(request, dir, &count, skipped);
  if (names == nullptr) return false;
  if (count < 0) {
    // A directory that cannot be listed is no tree.
    free(names);
    uci_free_context(fresh.store);
    --in->tree_count;
    return true;
  }
  bool fine = uci_set_confdir(in->trees[index].store, dir) == UCI_OK;
  for (int32_t i = 0; i < count && fine; ++i) {
    if (!may_read(request, dir, names[i], skipped)) continue;
    uci_package *package = nullptr;
    uci_failure failure{};
    const int status = uci_read_package(in->trees[index].store, names[i], &package, &failure);
    if (status == UCI_ERR_MEM) {
      fine = false;
    } else if (status != UCI_OK) {
      // Gone since it was listed: as if it had never been there.
      if (failure.reason != nullptr && strcmp(failure.reason, "no such file") == 0) continue;
      report_file(request.errors, dir, names[i], failure.line, failure.reason != nullptr ? failure.reason : "cannot be read");
      *skipped = true;
    } else {
      tree &t = in->trees[index];
      fine = reserve_one(&t.packages, t.package_count, &t.package_room);
      if (fine) t.packages[t.package_count++] = package;
      fine = fine && observe_package(in, index, package);
    }
  }
  for (int32_t i = 0; i < count; ++i) free(names[i]);
  free(names);
  return fine;
}

}  // namespace

infer_status infer_schema(const infer_request &request) {
  inference in;
  bool skipped = false;
  bool fine = inference_start(&in);
  for (int32_t d = 0; d < request.directory_count && fine; ++d)
    fine = read_tree(&in, request, request.directories[d], &skipped);
  fine = fine && find_references(&in) && write_schema(in, request);
  inference_release(&in);
  if (!fine) {
    fputs("dtcheck: out of memory\n", request.errors);
    return INFER_FAILED;
  }
  return skipped ? INFER_SKIPPED : INFER_DONE;
}
