// Texts judged by their length in bytes and by their bytes: lengths, hex
// strings, wireless keys and phone digits. None copies the value; each
// decides in one pass after the length.
#include <string.h>

#include "engine/chars.h"
#include "checkers/checkers.h"

namespace {

// The length as a signed 32-bit count. A value of 2 GiB or more counts as
// the largest such count instead of wrapping into a negative or small one.
constexpr int32_t length32(size_t length) {
  return length > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(length);
}

// A bound widened with its sign and compared unsigned: a negative bound lies
// above every length.
constexpr uint64_t unsigned_bound(int32_t bound) {
  return static_cast<uint64_t>(static_cast<int64_t>(bound));
}

bool all_xdigits(const char *text) {
  while (dt_is_xdigit(*text)) ++text;
  return *text == '\0';
}

constexpr bool is_phone_char(char c) {
  return dt_is_digit(c) || c == '*' || c == '#' || c == '!' || c == '.';
}

}  // namespace

// A bound that is not a number is skipped: string('x', 8) applies only the
// maximum.
bool check_string(dt_context *ctx, int32_t argc) {
  if (argc == 0) return true;
  const int32_t length = length32(strlen(ctx->value));
  int32_t bound = 0;
  if (dt_arg_int(ctx, argc, 0, &bound) && length < bound) return false;
  if (dt_arg_int(ctx, argc, 1, &bound) && length > bound) return false;
  return true;
}

bool check_minlength(dt_context *ctx, int32_t argc) {
  int32_t bound = 0;
  return dt_arg_int(ctx, argc, 0, &bound) && strlen(ctx->value) >= unsigned_bound(bound);
}

bool check_maxlength(dt_context *ctx, int32_t argc) {
  int32_t bound = 0;
  return dt_arg_int(ctx, argc, 0, &bound) && strlen(ctx->value) <= unsigned_bound(bound);
}

bool check_rangelength(dt_context *ctx, int32_t argc) {
  int32_t lower = 0;
  int32_t upper = 0;
  if (!dt_arg_int(ctx, argc, 0, &lower) || !dt_arg_int(ctx, argc, 1, &upper)) return false;
  const int32_t length = length32(strlen(ctx->value));
  return lower <= length && length <= upper;
}

// The bounds count digits. The parity is that of the real length, which a
// 32-bit count of 2 GiB or more would not keep.
bool check_hexstring(dt_context *ctx, int32_t argc) {
  const size_t bytes = strlen(ctx->value);
  if (bytes % 2 != 0) return false;
  const int32_t length = length32(bytes);
  int32_t bound = 0;
  if (dt_arg_int(ctx, argc, 0, &bound) && length < bound) return false;
  if (dt_arg_int(ctx, argc, 1, &bound) && length > bound) return false;
  return all_xdigits(ctx->value);
}

// 64 hexadecimal digits (a raw key), or a pass phrase of 8 to 63 bytes of any
// kind.
bool check_wpakey(dt_context *ctx, int32_t) {
  const size_t length = strlen(ctx->value);
  if (length == 64) return all_xdigits(ctx->value);
  return length >= 8 && length <= 63;
}

// After an optional lower-case "s:", 10 or 26 hexadecimal digits, or 5 or 13
// bytes of any kind.
bool check_wepkey(dt_context *ctx, int32_t) {
  const char *key = ctx->value;
  if (key[0] == 's' && key[1] == ':') key += 2;
  const size_t length = strlen(key);
  if (length == 10 || length == 26) return all_xdigits(key);
  return length == 5 || length == 13;
}

bool check_phonedigit(dt_context *ctx, int32_t) {
  const char *at = ctx->value;
  while (is_phone_char(*at)) ++at;
  return *at == '\0';
}
