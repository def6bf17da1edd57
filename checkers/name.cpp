// Host names and configuration-store names: ASCII classes only, one pass.
#include "bytes/name_bytes.h"
#include "checkers/checkers.h"

namespace {

// Host name labels may hold "-", a uciname not (bytes/name_bytes.h).
inline bool is_label_byte(char c) { return is_name_byte(c, DASHED_NAME_BYTE); }
inline bool is_uciname_byte(char c) { return is_name_byte(c, NAME_BYTE); }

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
