// Before editing anything here, read CONTRIBUTING.md at the project root.
// Reading a whole file into one buffer, for the store's package files and
// the schema library's rules: one limit, one message, one loop. Header-only
// and below every library, as the store knows nothing of the others.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

// The most bytes a file read whole may hold.
constexpr size_t WHOLE_FILE_LIMIT = size_t{16} << 20;
inline constexpr char WHOLE_FILE_TOO_LARGE[] = "larger than 16 MiB";
inline constexpr char WHOLE_FILE_CHANGED[] = "changed while read";
inline constexpr char WHOLE_FILE_NO_MEMORY[] = "out of memory";
inline constexpr char WHOLE_FILE_READ_FAILED[] = "cannot be read";
inline constexpr char WHOLE_FILE_NOT_REGULAR[] = "not a regular file";
// A size for read_whole_file: read to the end, whatever the file is.
constexpr size_t WHOLE_FILE_TO_END = SIZE_MAX;

// Reads the open file `fd` into a new buffer (malloc'd, taken over by the
// caller) of one byte more than the text, for a terminator. Given `size`,
// what fstat said of it, the buffer has that size, and a file that ends
// before or goes on past it is WHOLE_FILE_CHANGED: a file rewritten in place
// while it is read would give a mix of old and new. A known size is for a
// regular file, whose short read is its end. With WHOLE_FILE_TO_END
// the buffer grows to the file's end (a pipe, say), up to the limit.
// Returns null, or why there is no text: one of the reasons above, with
// *error the errno of a failed read (0 otherwise).
//
// With `given` (for a known size only), the text goes there: it holds size
// + 1 bytes, stays the caller's, and is never freed here.
inline const char *read_whole_file(int fd, size_t size, char **text, size_t *length, int *error,
                                   char *given = nullptr) {
  *error = 0;
  const bool to_end = size == WHOLE_FILE_TO_END;
  if (!to_end && size > WHOLE_FILE_LIMIT) return WHOLE_FILE_TOO_LARGE;
  size_t room = to_end ? 0 : size;
  char *buffer = to_end ? nullptr : given != nullptr ? given : static_cast<char *>(malloc(size + 1));
  if (!to_end && buffer == nullptr) return WHOLE_FILE_NO_MEMORY;
  size_t got = 0;
  const char *reason = nullptr;
  while (reason == nullptr) {
    if (to_end && got == room) {
      if (room > WHOLE_FILE_LIMIT) {
        reason = WHOLE_FILE_TOO_LARGE;
        break;
      }
      room = room == 0 ? 65536 : room * 2;
      char *grown = static_cast<char *>(realloc(buffer, room + 1));
      if (grown == nullptr) {
        reason = WHOLE_FILE_NO_MEMORY;
        break;
      }
      buffer = grown;
    }
    // A known size reads one byte more, to see a file that goes on.
    const size_t asked = room + (to_end ? 0 : 1) - got;
    const ssize_t n = read(fd, buffer + got, asked);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = errno;
      reason = WHOLE_FILE_READ_FAILED;
    } else if (n == 0) {
      if (!to_end && got != size) reason = WHOLE_FILE_CHANGED;
      break;
    } else if ((got += static_cast<size_t>(n)) > room) {
      reason = WHOLE_FILE_CHANGED;
    } else if (!to_end && got == size && static_cast<size_t>(n) < asked) {
      // A regular file's read comes back short only at its end: the usual
      // file is had in one read, not two.
      break;
    }
  }
  if (reason == nullptr && got > WHOLE_FILE_LIMIT) reason = WHOLE_FILE_TOO_LARGE;
  if (reason != nullptr) {
    if (buffer != given) free(buffer);
    return reason;
  }
  *text = buffer;
  *length = got;
  return nullptr;
}

// Opens `path` for reading without waiting for a writer (a FIFO) or taking
// a terminal, and keeps it only when it is a regular file. The descriptor,
// or -1 with *reason WHOLE_FILE_NOT_REGULAR, or null with *error the errno
// of the failed open or fstat.
inline int open_regular_file(const char *path, const char **reason, int *error) {
  *reason = nullptr;
  *error = 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  struct stat status;
  if (fstat(fd, &status) != 0)
    *error = errno;
  else if (!S_ISREG(status.st_mode))
    *reason = WHOLE_FILE_NOT_REGULAR;
  else
    return fd;
  close(fd);
  return -1;
}
