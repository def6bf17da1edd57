/*
 * Points standard output at a pipe and reads the text back within the same process: capture_start
 * swaps the descriptor, capture_take drains the pipe, and capture_stop puts the old descriptor
 * back.
 */
#include "message_capture.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

message_capture capture_start() {
  message_capture capture{-1, -1};
  // Text buffered earlier must reach the old destination, or it would turn up in the first
  // message.
  fflush(stdout);
  int ends[2];
  if (pipe(ends) != 0) return capture;
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  // Never blocks: a message is taken as soon as it is written, and one
  // message is far below a pipe's room.
  fcntl(ends[0], F_SETFL, O_NONBLOCK);
  capture.saved_stdout = dup(STDOUT_FILENO);
  if (dup2(ends[1], STDOUT_FILENO) < 0) {
    close(ends[0]);
    if (capture.saved_stdout >= 0) close(capture.saved_stdout);
    capture.saved_stdout = -1;
  } else {
    capture.pipe_read = ends[0];
  }
  close(ends[1]);
  return capture;
}

void capture_take(message_capture *capture, char *text, size_t size) {
  text[0] = '\0';
  if (capture->pipe_read < 0) return;
  fflush(stdout);
  size_t used = 0;
  char chunk[256];
  for (;;) {
    // An emptied pipe gives -1 here instead of waiting, which ends the loop.
    const ssize_t got = read(capture->pipe_read, chunk, sizeof chunk);
    if (got <= 0) break;
    // Bytes beyond the room in text are read and dropped, so they cannot show up in the next
    // message.
    for (ssize_t i = 0; i < got && used + 1 < size; ++i) text[used++] = chunk[i];
  }
  if (used > 0 && text[used - 1] == '\n') --used;
  text[used] = '\0';
}

void capture_stop(message_capture *capture) {
  if (capture->pipe_read < 0) return;
  fflush(stdout);
  if (capture->saved_stdout >= 0) {
    dup2(capture->saved_stdout, STDOUT_FILENO);
    close(capture->saved_stdout);
  } else {
    close(STDOUT_FILENO);
  }
  close(capture->pipe_read);
  *capture = message_capture{-1, -1};
}
