// The name is checked before it becomes a path. A package costs one open,
// an fstat before and after and, for the usual file, one read: nothing but
// a regular file is read, and the open neither waits (a FIFO) nor takes a
// terminal. A context for trees from elsewhere follows a link only beneath
// its directory.
#include "platform/uci/load.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/beneath.h"
#include "files/whole_file.h"
#include "platform/uci/names.h"
#include "platform/uci/package.h"
#include "platform/uci/pool.h"
#include "platform/uci/reader.h"

namespace {

int fail(uci_failure *failure, int status, uci_failure_code code, const char *reason) {
  *failure = uci_failure{0, reason, code, 0};
  return status;
}

// What the system said, in the same words in every locale (strerror's
// follow the locale, and its buffer may be shared between threads).
const char *system_reason(int error) {
  switch (error) {
    case EACCES: return "permission denied";
    case ELOOP: return "too many levels of symbolic links";
    case ENAMETOOLONG: return "file name too long";
    case EIO: return "input/output error";
    case EOVERFLOW: return "value too large for defined data type";
    case ENOMEM: return "out of memory";
    case EMFILE:
    case ENFILE: return "too many open files";
    case ENXIO: return "not a regular file";  // a socket, or a device with no driver
    default: return "cannot be read";
  }
}

int missing_or_unreadable(uci_failure *failure, int error, bool missing) {
  if (missing) return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_NO_FILE, "no such file");
  return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_UNREADABLE, system_reason(error));
}

// Nothing but a regular file within the limit; the reason otherwise.
const char *refusal(const struct stat &status) {
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > WHOLE_FILE_LIMIT)
    return WHOLE_FILE_TOO_LARGE;
  return nullptr;
}

bool same_file_state(const struct stat &a, const struct stat &b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The whole file, exactly the size that fstat gave (files/whole_file.h): a
// file renamed over this one leaves the open file whole, but one rewritten
// in place is not read, nor one with another size or time afterwards: the
// second fstat sees a rewrite of the same size, which would give a mix of
// old and new bytes. The buffer comes from `pool`.
int read_whole(int fd, char **text, size_t *length, uci_failure *failure, store_pool *pool) {
  struct stat before;
  if (fstat(fd, &before) != 0) return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_UNREADABLE, system_reason(errno));
  if (const char *reason = refusal(before)) return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_UNREADABLE, reason);
  const size_t size = static_cast<size_t>(before.st_size);
  char *buffer = static_cast<char *>(pool_take(pool, size + 1));
  if (buffer == nullptr) return fail(failure, UCI_ERR_MEM, UCI_FAILURE_NO_MEMORY, WHOLE_FILE_NO_MEMORY);
  int error = 0;
  const char *reason = read_whole_file(fd, size, text, length, &error, buffer);
  if (reason == nullptr) {
    struct stat after;
    if (fstat(fd, &after) == 0 && same_file_state(before, after)) return UCI_OK;
    reason = WHOLE_FILE_CHANGED;
  }
  pool_give(pool, buffer);
  return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_UNREADABLE, error != 0 ? system_reason(error) : reason);
}

// The package file is a link (O_NOFOLLOW said so): followed beneath `dir`
// (files/beneath.h), so that a tree from elsewhere cannot have a file read
// from outside it. Nothing but a regular file is opened.
int open_link_beneath(const char *dir, const char *name, int *fd, uci_failure *failure) {
  struct stat status;
  int error = 0;
  switch (open_beneath(dir, name, BENEATH_READ_FLAGS, true, fd, &status, &error)) {
    case beneath_result::opened: return UCI_OK;
    case beneath_result::not_regular:
      return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_UNREADABLE, refusal(status));
    case beneath_result::outside:
      return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_OUTSIDE_LINK, UCI_OUTSIDE_LINK_REASON);
    case beneath_result::failed: break;
  }
  if (error == ENOENT) return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_NO_FILE, "a symbolic link to nothing");
  return missing_or_unreadable(failure, error, error == ENOTDIR);
}

// A file rewritten in place between the two fstats of one tick keeps its
// size and time, and its bytes may be a mix (a truncation's zeros, say) that
// does not parse. Such a failure does not repeat: the file is read and
// parsed once more, and a failure other than the first, or none, is a file
// changed while read. A file that is malformed on disk fails alike twice.
int malformed_again(int fd, const char *name, int first, uci_failure *failure, store_pool *pool) {
  const uci_failure told = *failure;
  char *text = nullptr;
  size_t length = 0;
  uci_package *again = nullptr;
  int result = lseek(fd, 0, SEEK_SET) == 0 ? read_whole(fd, &text, &length, failure, pool) : UCI_ERR_NOTFOUND;
  if (result == UCI_OK) result = store_read_text(name, text, length, &again, failure, pool);
  uci_package_free(again);
  if (failure->code == UCI_FAILURE_NO_MEMORY) return result;
  if (result == first && failure->code == told.code && failure->line == told.line && failure->reason == told.reason) {
    *failure = told;
    return first;
  }
  return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_UNREADABLE, WHOLE_FILE_CHANGED);
}

}  // namespace

int store_load(const char *dir, size_t dir_length, bool beneath, const char *name, uci_package **out,
               uci_failure *failure, store_pool *pool) {
  *out = nullptr;
  *failure = uci_failure{0, nullptr, UCI_FAILURE_NONE, 0};
  if (!store_is_type(name)) return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_BAD_REQUEST, "bad package name");
  if (dir_length == 0) return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_NO_FILE, "no such file");
  const size_t name_length = strlen(name);
  char path[PATH_MAX];
  if (dir_length + 1 + name_length >= sizeof path) return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_NO_FILE, "no such file");
  memcpy(path, dir, dir_length);
  path[dir_length] = '/';
  memcpy(path + dir_length + 1, name, name_length + 1);

  int fd = open(path, BENEATH_READ_FLAGS | (beneath ? O_NOFOLLOW : 0));
  if (fd < 0 && beneath && errno == ELOOP) {
    const int opened = open_link_beneath(dir, name, &fd, failure);
    if (opened != UCI_OK) return opened;
  }
  if (fd < 0) {
    const int error = errno;
    return missing_or_unreadable(failure, error, error == ENOENT || error == ENOTDIR);
  }
  char *text = nullptr;
  size_t length = 0;
  int result = read_whole(fd, &text, &length, failure, pool);
  if (result == UCI_OK) result = store_read_text(name, text, length, out, failure, pool);
  if (result != UCI_OK && failure->code == UCI_FAILURE_MALFORMED)
    result = malformed_again(fd, name, result, failure, pool);
  close(fd);
  return result;
}
