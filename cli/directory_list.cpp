/*
 * Gathers newline-separated directories from a stream fed in pieces of any size into one growing
 * buffer of zero-terminated strings. Feeding appends bytes to the line begun at line_start;
 * completing a line terminates it there, or discards it when blank, and moves line_start on.
 * Finish must follow the last feed, to take a last line without a newline. The first fault sticks,
 * so later feeds return false.
 */
#include "cli/directory_list.h"

#include <stdlib.h>
#include <string.h>

namespace {

bool failed(directory_list *list, list_fault fault) {
  list->fault = fault;
  return false;
}

bool reserve(directory_list *list, size_t more) {
  // The comparison is strict, so success leaves a byte free beyond `more`; with nothing allocated,
  // 0 > more fails and the first block is taken.
  if (list->room - list->used > more) return true;
  size_t room = list->room == 0 ? 4096 : list->room;
  while (room - list->used <= more) room *= 2;
  // Held apart from list->text, so that on failure the old block still belongs to the list and
  // directory_list_free can release it.
  char *grown = static_cast<char *>(realloc(list->text, room));
  if (grown == nullptr) return false;
  list->text = grown;
  list->room = room;
  return true;
}

// The line now complete: its "\r" dropped, kept unless blank.
bool end_line(directory_list *list) {
  size_t length = list->used - list->line_start;
  if (length > 0 && list->text[list->used - 1] == '\r') --length;
  // Feeding lets 4096 bytes through to leave room for a "\r"; 4096 bytes without one are caught
  // here.
  if (length > DIRECTORY_LINE_LIMIT) return failed(list, list_fault::too_long);
  list->used = list->line_start + length;
  if (length > 0) {
    list->text[list->used++] = '\0';
    ++list->count;
  }
  list->line_start = list->used;
  return true;
}

}  // namespace

bool directory_list_feed(directory_list *list, const char *bytes, size_t length) {
  if (list->fault != list_fault::none) return false;
  while (length > 0) {
    const char *newline = static_cast<const char *>(memchr(bytes, '\n', length));
    const size_t part = newline != nullptr ? static_cast<size_t>(newline - bytes) : length;
    // Room for the limit, its "\r" and the terminator: no more is ever kept.
    // The fault is the line's first, by byte: a NUL past the room is never
    // seen, however the stream's reads fall, as the line is too long first.
    const size_t room = DIRECTORY_LINE_LIMIT + 1 - (list->used - list->line_start);
    if (memchr(bytes, '\0', part < room ? part : room) != nullptr) return failed(list, list_fault::nul_byte);
    if (part > room) return failed(list, list_fault::too_long);
    if (!reserve(list, part + 1)) return failed(list, list_fault::no_memory);
    memcpy(list->text + list->used, bytes, part);
    list->used += part;
    if (newline == nullptr) break;
    if (!end_line(list)) return false;
    // Counted after end_line succeeds, so a fault keeps the number of its own line.
    ++list->line;
    bytes += part + 1;
    length -= part + 1;
  }
  return true;
}

bool directory_list_finish(directory_list *list) {
  if (list->fault != list_fault::none) return false;
  if (list->used == list->line_start) return true;
  return reserve(list, 1) ? end_line(list) : failed(list, list_fault::no_memory);
}

const char *directory_list_next(const directory_list &list, const char *previous) {
  const char *next = previous == nullptr ? list.text : previous + strlen(previous) + 1;
  // Bounded by line_start, not used, so a line still being read is not handed out.
  return next != nullptr && next < list.text + list.line_start ? next : nullptr;
}

void directory_list_free(directory_list *list) {
  free(list->text);
  *list = directory_list{};
}

const char *list_fault_text(list_fault fault) {
  switch (fault) {
    case list_fault::nul_byte: return "holds a NUL byte";
    case list_fault::too_long: return "is longer than 4095 bytes";
    case list_fault::no_memory: return "finds no memory left";
    case list_fault::none: break;
  }
  return "is read";
}
