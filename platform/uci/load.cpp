// The name is checked before it becomes a path, and only a regular file is
// ever opened: a FIFO or a device could block the check or act on being
// opened.
#include "platform/uci/load.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/uci/names.h"
#include "platform/uci/package.h"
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
  if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > store_file_limit)
    return "larger than 16 MiB";
  return nullptr;
}

bool same_file_state(const struct stat &a, const struct stat &b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The whole file into a new buffer of one byte more (taken over by the
// caller), exactly the size that fstat gave: a file renamed over this one leaves the open file whole,
// but one rewritten in place while it is read would give a mix of old and
// new, so a file that ends early, goes on past that size, or has another
// size or time afterwards is not read.
int read_whole(int fd, char **text, size_t *length, uci_failure *failure) {
  struct stat before;
  if (fstat(fd, &before) != 0) return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_UNREADABLE, system_reason(errno));
  if (const char *reason = refusal(before)) return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_UNREADABLE, reason);
  const size_t size = static_cast<size_t>(before.st_size);
  char *buffer = static_cast<char *>(malloc(size + 1));
  if (buffer == nullptr) return fail(failure, UCI_ERR_MEM, UCI_FAILURE_NO_MEMORY, "out of memory");
  size_t got = 0;
  const char *reason = nullptr;
  while (reason == nullptr) {
    const ssize_t n = read(fd, buffer + got, size + 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = system_reason(errno);
    } else if (n == 0) {
      if (got != size) reason = "changed while read";
      break;
    } else if ((got += static_cast<size_t>(n)) > size) {
      reason = "changed while read";
    }
  }
  struct stat after;
  if (reason == nullptr && (fstat(fd, &after) != 0 || !same_file_state(before, after)))
    reason = "changed while read";
  if (reason != nullptr) {
    free(buffer);
    return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_UNREADABLE, reason);
  }
  *text = buffer;
  *length = size;
  return UCI_OK;
}

}  // namespace

int store_load(const char *dir, size_t dir_length, const char *name, uci_package **out,
               uci_failure *failure) {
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

  // stat first so that nothing but a regular file is opened; fstat after
  // in case the path changed in between.
  struct stat status;
  if (stat(path, &status) != 0) {
    const int error = errno;
    return missing_or_unreadable(failure, error, error == ENOENT || error == ENOTDIR);
  }
  if (const char *reason = refusal(status)) return fail(failure, UCI_ERR_NOTFOUND, UCI_FAILURE_UNREADABLE, reason);
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    return missing_or_unreadable(failure, error, error == ENOENT);
  }
  char *text = nullptr;
  size_t length = 0;
  int result = read_whole(fd, &text, &length, failure);
  close(fd);
  if (result != UCI_OK) return result;
  return store_read_text(name, text, length, out, failure);
}
