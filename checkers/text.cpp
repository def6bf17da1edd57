// Texts judged by their length in bytes and by their bytes: lengths, hex
// strings, wireless keys and phone digits. None copies the value; each
// decides in one pass after the length.
#include <string.h>

#include "engine/chars.h"
#include "checkers/checkers.h"
#include "checkers/fault.h"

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

// The first byte that is no hexadecimal digit: the terminator when all are.
const char *past_xdigits(const char *text) {
  while (dt_is_xdigit(*text)) ++text;
  return text;
}

template <class R>
bool all_xdigits(const char *text, const R &r) {
  const char *stop = past_xdigits(text);
  return *stop == '\0' || r.no_byte(DT_REASON_NOT_HEX_DIGIT, stop);
}

constexpr bool is_phone_char(char c) {
  return dt_is_digit(c) || c == '*' || c == '#' || c == '!' || c == '.';
}

// A bound that is not a number is skipped: string('x', 8) applies only the
// maximum.
template <class R>
bool judge_string(dt_context *ctx, int32_t argc, const R &r) {
  if (argc == 0) return true;
  const int32_t length = length32(strlen(ctx->value));
  int32_t bound = 0;
  if (dt_arg_int(ctx, argc, 0, &bound) && length < bound) return r.no(DT_REASON_TOO_SHORT, length, bound);
  if (dt_arg_int(ctx, argc, 1, &bound) && length > bound) return r.no(DT_REASON_TOO_LONG, length, bound);
  return true;
}

template <class R>
bool judge_minlength(dt_context *ctx, int32_t argc, const R &r) {
  int32_t bound = 0;
  if (!dt_arg_int(ctx, argc, 0, &bound)) return dt_no_number_argument(ctx, argc, 0, r);
  const size_t length = strlen(ctx->value);
  return length >= unsigned_bound(bound) || r.no(DT_REASON_TOO_SHORT, length32(length), bound);
}

template <class R>
bool judge_maxlength(dt_context *ctx, int32_t argc, const R &r) {
  int32_t bound = 0;
  if (!dt_arg_int(ctx, argc, 0, &bound)) return dt_no_number_argument(ctx, argc, 0, r);
  const size_t length = strlen(ctx->value);
  return length <= unsigned_bound(bound) || r.no(DT_REASON_TOO_LONG, length32(length), bound);
}

template <class R>
bool judge_rangelength(dt_context *ctx, int32_t argc, const R &r) {
  int32_t lower = 0;
  int32_t upper = 0;
  if (!dt_arg_int(ctx, argc, 0, &lower)) return dt_no_number_argument(ctx, argc, 0, r);
  if (!dt_arg_int(ctx, argc, 1, &upper)) return dt_no_number_argument(ctx, argc, 1, r);
  if (R::telling && lower > upper) return r.no(DT_REASON_EMPTY_RANGE, lower, upper);
  const int32_t length = length32(strlen(ctx->value));
  if (length < lower) return r.no(DT_REASON_TOO_SHORT, length, lower);
  return length <= upper || r.no(DT_REASON_TOO_LONG, length, upper);
}

// The bounds count digits. The parity is that of the real length, which a
// 32-bit count of 2 GiB or more would not keep.
template <class R>
bool judge_hexstring(dt_context *ctx, int32_t argc, const R &r) {
  const size_t bytes = strlen(ctx->value);
  if (bytes % 2 != 0) return r.no(DT_REASON_ODD_LENGTH, length32(bytes));
  const int32_t length = length32(bytes);
  int32_t bound = 0;
  if (dt_arg_int(ctx, argc, 0, &bound) && length < bound) return r.no(DT_REASON_TOO_SHORT, length, bound);
  if (dt_arg_int(ctx, argc, 1, &bound) && length > bound) return r.no(DT_REASON_TOO_LONG, length, bound);
  return all_xdigits(ctx->value, r);
}

// 64 hexadecimal digits (a raw key), or a pass phrase of 8 to 63 bytes of any
// kind.
template <class R>
bool judge_wpakey(dt_context *ctx, int32_t, const R &r) {
  const size_t length = strlen(ctx->value);
  if (length == 64) return all_xdigits(ctx->value, r);
  return (length >= 8 && length <= 63) || r.no(DT_REASON_WPA_KEY_LENGTH, length32(length));
}

// After an optional lower-case "s:", 10 or 26 hexadecimal digits, or 5 or 13
// bytes of any kind.
template <class R>
bool judge_wepkey(dt_context *ctx, int32_t, const R &r) {
  const char *key = ctx->value;
  if (key[0] == 's' && key[1] == ':') key += 2;
  const size_t length = strlen(key);
  if (length == 10 || length == 26) return all_xdigits(key, r);
  return length == 5 || length == 13 || r.no(DT_REASON_WEP_KEY_LENGTH, length32(length));
}

template <class R>
bool judge_phonedigit(dt_context *ctx, int32_t, const R &r) {
  const char *at = ctx->value;
  while (is_phone_char(*at)) ++at;
  return *at == '\0' || r.no_byte(DT_REASON_BYTE_NOT_ALLOWED, at);
}

}  // namespace

DT_CHECK_AND_EXPLAIN(string)
DT_CHECK_AND_EXPLAIN(minlength)
DT_CHECK_AND_EXPLAIN(maxlength)
DT_CHECK_AND_EXPLAIN(rangelength)
DT_CHECK_AND_EXPLAIN(hexstring)
DT_CHECK_AND_EXPLAIN(wpakey)
DT_CHECK_AND_EXPLAIN(wepkey)
DT_CHECK_AND_EXPLAIN(phonedigit)
