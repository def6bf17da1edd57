// Strings built by appending to one buffer. gcc 12 at -O3 warns falsely
// (-Wrestrict, inside char_traits) on chains of std::string operator+ with
// literals; appending in place says the same and draws no warning.
#pragma once

#include <string>
#include <string_view>

template <typename... Parts>
std::string joined(const Parts &...parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}
