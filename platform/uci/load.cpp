// The name is checked before it becomes a path, and only a regular file is
// ever opened: a FIFO or a device could block the check or act on being
// opened.
#include "load.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "names.h"
#include "reader.h"

namespace {

bool is_small_regular_file(const struct stat &status) {
  return S_ISREG(status.st_mode) && status.st_size >= 0 &&
         static_cast<unsigned long long>(status.st_size) <= store_file_limit;
}

// The whole file into a new buffer (freed by the caller). A file that grows
// while it is read is taken for one being rewritten, and is not read.
int read_whole(int fd, char **text, size_t *length) {
  struct stat status;
  if (fstat(fd, &status) != 0 || !is_small_regular_file(status)) return UCI_ERR_NOTFOUND;
  const size_t size = static_cast<size_t>(status.st_size);
  char *buffer = static_cast<char *>(malloc(size + 1));
  if (buffer == nullptr) return UCI_ERR_MEM;
  size_t got = 0;
  while (got <= size) {
    const ssize_t n = read(fd, buffer + got, size + 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || got + static_cast<size_t>(n) > size) {
      free(buffer);
      return UCI_ERR_NOTFOUND;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  *text = buffer;
  *length = got;
  return UCI_OK;
}

}  // namespace

int store_load(const char *dir, size_t dir_length, const char *name, uci_package **out) {
  *out = nullptr;
  if (!store_is_type(name) || dir_length == 0) return UCI_ERR_NOTFOUND;
  const size_t name_length = strlen(name);
  char path[PATH_MAX];
  if (dir_length + 1 + name_length >= sizeof path) return UCI_ERR_NOTFOUND;
  memcpy(path, dir, dir_length);
  path[dir_length] = '/';
  memcpy(path + dir_length + 1, name, name_length + 1);

  // stat first so that nothing but a regular file is opened; fstat after
  // in case the path changed in between.
  struct stat status;
  if (stat(path, &status) != 0 || !is_small_regular_file(status)) return UCI_ERR_NOTFOUND;
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return UCI_ERR_NOTFOUND;
  char *text = nullptr;
  size_t length = 0;
  int result = read_whole(fd, &text, &length);
  close(fd);
  if (result != UCI_OK) return result;
  result = uci_parse_buffer(name, text, length, out);
  free(text);
  return result;
}
