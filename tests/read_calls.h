// The read system calls this process has made, from /proc/self/io, so that
// a test bounds the reads of a piece of work, which no timing can tell.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// The process's count of read calls so far, or -1 where the system does not
// tell it. Each asking costs one read of its own, which read_calls_during
// takes off. Under valgrind (DTCHECK_UNDER_VALGRIND, set by the memcheck
// rows) the count holds valgrind's own reads too, so none is told.
inline long read_calls_so_far() {
  const char *under_valgrind = getenv("DTCHECK_UNDER_VALGRIND");
  if (under_valgrind != nullptr && *under_valgrind != '\0') return -1;
  const int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[512];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  const char *at = strstr(text, "syscr: ");
  return at == nullptr ? -1 : strtol(at + 7, nullptr, 10);
}

// The read calls that `work` made, or -1 where they cannot be counted.
template <typename Work>
long read_calls_during(Work work) {
  const long idle_before = read_calls_so_far();
  const long idle_after = read_calls_so_far();
  const long before = read_calls_so_far();
  work();
  const long after = read_calls_so_far();
  if (idle_before < 0 || idle_after < 0 || before < 0 || after < 0) return -1;
  return (after - before) - (idle_after - idle_before);
}
