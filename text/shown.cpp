/*
 * Copies runs of plain bytes with one fwrite each and writes an escape for the byte that ends a
 * run.
 */
#include "text/shown.h"

#include <stdint.h>

namespace {

constexpr char HEX[] = "0123456789abcdef";

}  // namespace

void put_shown(FILE *out, std::string_view text) {
  size_t plain = 0;  // start of the run of bytes written as they stand
  // Runs one step past the last byte so that the final run is flushed too: for "a\tb", at 1 writes
  // "a" and the escape, and at 3 writes "b" and stops.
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
