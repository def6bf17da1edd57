// What a --confdir-from list holds, written the plain way over a whole
// text, to hold the streaming reader (cli/directory_list.h) to: the same
// directories, or the same fault on the same line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/directory_list.h"

struct list_model {
  std::vector<std::string> directories;
  list_fault fault = list_fault::none;
  long line = 0;  // of the fault
};

inline list_model model_of_list(std::string_view text) {
  list_model out;
  long line = 0;
  while (!text.empty()) {
    ++line;
    const size_t end = text.find('\n');
    std::string_view piece = text.substr(0, end);
    text = end == text.npos ? std::string_view() : text.substr(end + 1);
    // The first fault by byte: a NUL within the limit and a "\r", or a line
    // longer than that, where a later NUL is not looked for.
    if (piece.substr(0, DIRECTORY_LINE_LIMIT + 1).find('\0') != piece.npos)
      return {out.directories, list_fault::nul_byte, line};
    if (piece.size() > DIRECTORY_LINE_LIMIT + 1) return {out.directories, list_fault::too_long, line};
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (piece.size() > DIRECTORY_LINE_LIMIT) return {out.directories, list_fault::too_long, line};
    if (!piece.empty()) out.directories.emplace_back(piece);
  }
  return out;
}

// The reader fed `text` in pieces of the sizes `cut` gives in turn.
template <typename Cut>
list_model read_list(std::string_view text, Cut cut) {
  directory_list list;
  bool ok = true;
  while (ok && !text.empty()) {
    const size_t n = std::min(text.size(), cut());
    ok = directory_list_feed(&list, text.data(), n);
    text.remove_prefix(n);
  }
  if (ok) ok = directory_list_finish(&list);
  list_model out;
  for (const char *dir = directory_list_next(list, nullptr); dir != nullptr; dir = directory_list_next(list, dir))
    out.directories.emplace_back(dir);
  if (!ok) {
    out.fault = list.fault;
    out.line = list.line;
  }
  directory_list_free(&list);
  return out;
}

inline bool operator==(const list_model &a, const list_model &b) {
  return a.directories == b.directories && a.fault == b.fault && a.line == b.line;
}
