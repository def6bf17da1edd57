// An input that holds two texts is cut at its first NUL byte or, without
// one, at its first newline.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string_view>

struct fuzz_texts {
  std::string_view whole;
  std::string_view first;   // before the cut, or the whole input
  std::string_view second;  // after the cut; empty without one
  bool cut;
};

inline fuzz_texts split_fuzz_input(const uint8_t *data, size_t size) {
  const std::string_view whole(reinterpret_cast<const char *>(data), size);
  size_t at = whole.find('\0');
  if (at == std::string_view::npos) at = whole.find('\n');
  if (at == std::string_view::npos) return {whole, whole, {}, false};
  return {whole, whole.substr(0, at), whole.substr(at + 1), true};
}

// An exact-size heap copy with its terminator, so that a read past it shows.
inline std::unique_ptr<char[]> copy_text(std::string_view text) {
  std::unique_ptr<char[]> out(new char[text.size() + 1]);
  if (!text.empty()) memcpy(out.get(), text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}
