// Integers and floating-point numbers, read as libc's strtol and strtod read
// them in the POSIX locale.
#include "engine/c_number.h"
#include "checkers/checkers.h"
#include "checkers/number_scan.h"

namespace {

// The base argument of "integer" and "uinteger": absent or not a number
// means 0.
int32_t base_argument(const dt_context *ctx, int32_t argc) {
  int32_t base = 0;
  if (!dt_arg_int(ctx, argc, 0, &base)) return 0;
  return base;
}

// The value as strtol reads it in base 0, when that reading takes the whole
// text.
bool read_whole_long(const char *value, int64_t *out) {
  const dt_integer_text number = dt_scan_integer(value, 0);
  if (!dt_is_whole(value, number.end)) return false;
  *out = dt_as_long(number);
  return true;
}

}  // namespace

// The first byte must be a hexadecimal digit or "-": leading white space and
// "+" are refused although the conversion would read them. A base that libc
// refuses converts nothing, so every value is rejected.
bool check_integer(dt_context *ctx, int32_t argc) {
  const char *value = ctx->value;
  if (!dt_is_xdigit(*value) && *value != '-') return false;
  const int32_t base = base_argument(ctx, argc);
  if (!dt_is_conversion_base(base)) return false;
  return dt_is_whole(value, dt_scan_integer(value, base).end);
}

// As "integer", but no sign may come first.
bool check_uinteger(dt_context *ctx, int32_t argc) {
  const char *value = ctx->value;
  if (!dt_is_xdigit(*value)) return false;
  const int32_t base = base_argument(ctx, argc);
  if (!dt_is_conversion_base(base)) return false;
  return dt_is_whole(value, dt_scan_integer(value, base).end);
}

bool check_float(dt_context *ctx, int32_t) {
  const char *value = ctx->value;
  return dt_is_whole(value, dt_scan_float(value).end);
}

// Accepts a number whose truncation to 32 bits is not negative, so "-0.5"
// passes and "-1" does not. Only a negative number needs its value.
bool check_ufloat(dt_context *ctx, int32_t) {
  const char *value = ctx->value;
  const dt_float_text number = dt_scan_float(value);
  if (!dt_is_whole(value, number.end)) return false;
  if (!number.negative) return true;
  const char *end = value;
  return dt_to_int32(dt_strtod(value, &end)) >= 0;
}

bool check_min(dt_context *ctx, int32_t argc) {
  int32_t bound = 0;
  int64_t number = 0;
  return dt_arg_int(ctx, argc, 0, &bound) && read_whole_long(ctx->value, &number) &&
         number >= bound;
}

bool check_max(dt_context *ctx, int32_t argc) {
  int32_t bound = 0;
  int64_t number = 0;
  return dt_arg_int(ctx, argc, 0, &bound) && read_whole_long(ctx->value, &number) &&
         number <= bound;
}

// The bounds are not reordered: a lower bound above the upper accepts nothing.
bool check_range(dt_context *ctx, int32_t argc) {
  int32_t lower = 0;
  int32_t upper = 0;
  int64_t number = 0;
  return dt_arg_int(ctx, argc, 0, &lower) && dt_arg_int(ctx, argc, 1, &upper) &&
         read_whole_long(ctx->value, &number) && lower <= number && number <= upper;
}
