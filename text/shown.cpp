#include "text/shown.h"

#include <stdint.h>

namespace {

constexpr char HEX[] = "0123456789abcdef";

}  // namespace

void put_shown(FILE *out, std::string_view text) {
  size_t plain = 0;  // start of the run of bytes written as they stand
  for (size_t at = 0; at <= text.size(); ++at) {
    const auto byte = at < text.size() ? static_cast<uint8_t>(text[at]) : uint8_t{0};
    const bool as_is = at < text.size() && byte >= 0x20 && byte <= 0x7e && byte != '\\';
    if (as_is) continue;
    fwrite(text.data() + plain, 1, at - plain, out);
    plain = at + 1;
    if (at == text.size()) break;
    switch (byte) {
      case '\\': fputs("\\\\", out); break;
      case '\t': fputs("\\t", out); break;
      case '\n': fputs("\\n", out); break;
      case '\r': fputs("\\r", out); break;
      default: {
        const char escape[] = {'\\', 'x', HEX[byte >> 4], HEX[byte & 0xf]};
        fwrite(escape, 1, sizeof escape, out);
      }
    }
  }
}

size_t shown_into(char *out, size_t size, std::string_view text) {
  size_t used = 0;
  const auto put = [&](const char *bytes, size_t count) {
    for (size_t i = 0; i < count; ++i, ++used)
      if (used + 1 < size) out[used] = bytes[i];
  };
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x20 && byte <= 0x7e && byte != '\\') {
      put(&c, 1);
      continue;
    }
    switch (byte) {
      case '\\': put("\\\\", 2); break;
      case '\t': put("\\t", 2); break;
      case '\n': put("\\n", 2); break;
      case '\r': put("\\r", 2); break;
      default: {
        const char escape[] = {'\\', 'x', HEX[byte >> 4], HEX[byte & 0xf]};
        put(escape, sizeof escape);
      }
    }
  }
  if (size > 0) out[used < size ? used : size - 1] = '\0';
  return used;
}
