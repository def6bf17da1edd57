// Host names and configuration-store names: ASCII classes only, one pass.
#include <stdint.h>

#include "engine/chars.h"
#include "checkers/checkers.h"

namespace {

// Where each byte may stand: ASCII letters, digits and "_" in both kinds of
// name, "-" in host name labels only, no byte of 0x80 or above in either. A
// table, as the loops ask it of every byte.
constexpr uint8_t LABEL = 1, UCINAME = 2;
struct name_table {
  uint8_t classes[256];
  constexpr name_table() : classes() {
    for (int c = 0; c < 128; ++c) {
      const char byte = static_cast<char>(c);
      if (dt_is_alnum(byte) || byte == '_') classes[c] = LABEL | UCINAME;
      if (byte == '-') classes[c] = LABEL;
    }
  }
};
constexpr name_table NAMES;

inline bool is_label_byte(char c) { return NAMES.classes[static_cast<unsigned char>(c)] & LABEL; }
inline bool is_uciname_byte(char c) { return NAMES.classes[static_cast<unsigned char>(c)] & UCINAME; }

// A label followed by a "." has 1 to 63 bytes; the last may have up to 255.
constexpr long LABEL_MAX = 63;
constexpr long LAST_LABEL_MAX = 255;

}  // namespace

bool check_hostname(dt_context *ctx, int32_t) {
  const char *label = ctx->value;
  for (;;) {
    const char *at = label;
    while (is_label_byte(*at)) ++at;
    const long length = at - label;
    if (*at != '.') return *at == '\0' && length >= 1 && length <= LAST_LABEL_MAX;
    if (length < 1 || length > LABEL_MAX) return false;
    label = at + 1;
  }
}

// The empty text passes: no byte fails.
bool check_uciname(dt_context *ctx, int32_t) {
  const char *at = ctx->value;
  while (is_uciname_byte(*at)) ++at;
  return *at == '\0';
}

bool check_host(dt_context *ctx, int32_t argc) {
  return check_hostname(ctx, argc) || check_ipaddr(ctx, argc);
}

bool check_network(dt_context *ctx, int32_t argc) {
  return check_uciname(ctx, argc) || check_host(ctx, argc);
}
