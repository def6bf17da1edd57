// Integers and floating-point numbers, read as libc's strtol and strtod read
// them in the POSIX locale.
#include "engine/c_number.h"
#include "checkers/checkers.h"
#include "checkers/fault.h"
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
template <class R>
bool read_whole_long(const char *value, int64_t *out, const R &r) {
  if (dt_read_plain_decimal(value, out)) return true;
  const dt_integer_text number = dt_scan_integer(value, 0);
  if (!dt_is_whole(value, number.end)) return r.no_at(DT_REASON_NOT_WHOLE, number.end);
  *out = dt_as_long(number);
  return true;
}

// Plain decimal digits, the first not "0", read whole in base 0 and 10.
[[gnu::always_inline]] inline bool reads_plain_decimal(const char *value, int32_t base) {
  int64_t number;
  return dt_is_digit(*value) && (base == 0 || base == 10) && dt_read_plain_decimal(value, &number);
}

// The first byte must be a hexadecimal digit or "-": leading white space and
// "+" are refused although the conversion would read them. A base that libc
// refuses converts nothing, so every value is rejected.
template <class R>
bool judge_integer(dt_context *ctx, int32_t argc, const R &r) {
  const char *value = ctx->value;
  if (!dt_is_xdigit(*value) && *value != '-') return r.no_byte(DT_REASON_INTEGER_START, value);
  const int32_t base = base_argument(ctx, argc);
  if (!dt_is_conversion_base(base)) return r.no(DT_REASON_BAD_BASE, base);
  if (reads_plain_decimal(value, base)) return true;
  const char *end = dt_scan_integer(value, base).end;
  return dt_is_whole(value, end) || r.no_at(DT_REASON_NOT_WHOLE, end);
}

// As "integer", but no sign may come first.
template <class R>
bool judge_uinteger(dt_context *ctx, int32_t argc, const R &r) {
  const char *value = ctx->value;
  if (!dt_is_xdigit(*value)) return r.no_byte(DT_REASON_UINTEGER_START, value);
  const int32_t base = base_argument(ctx, argc);
  if (!dt_is_conversion_base(base)) return r.no(DT_REASON_BAD_BASE, base);
  if (reads_plain_decimal(value, base)) return true;
  const char *end = dt_scan_integer(value, base).end;
  return dt_is_whole(value, end) || r.no_at(DT_REASON_NOT_WHOLE, end);
}

template <class R>
bool judge_float(dt_context *ctx, int32_t, const R &r) {
  const char *value = ctx->value;
  const char *end = dt_scan_float(value).end;
  return dt_is_whole(value, end) || r.no_at(DT_REASON_NOT_NUMBER, end);
}

// Accepts a number whose truncation to 32 bits is not negative, so "-0.5"
// passes and "-1" does not. Only a negative number needs its value.
template <class R>
bool judge_ufloat(dt_context *ctx, int32_t, const R &r) {
  const char *value = ctx->value;
  const dt_float_text number = dt_scan_float(value);
  if (!dt_is_whole(value, number.end)) return r.no_at(DT_REASON_NOT_NUMBER, number.end);
  if (!number.negative) return true;
  const char *end = value;
  return dt_to_int32(dt_strtod(value, &end)) >= 0 || r.no(DT_REASON_NEGATIVE);
}

template <class R>
bool judge_min(dt_context *ctx, int32_t argc, const R &r) {
  int32_t bound = 0;
  int64_t number = 0;
  if (!dt_arg_int(ctx, argc, 0, &bound)) return dt_no_number_argument(ctx, argc, 0, r);
  if (!read_whole_long(ctx->value, &number, r)) return false;
  return number >= bound || r.no(DT_REASON_BELOW_MINIMUM, bound);
}

template <class R>
bool judge_max(dt_context *ctx, int32_t argc, const R &r) {
  int32_t bound = 0;
  int64_t number = 0;
  if (!dt_arg_int(ctx, argc, 0, &bound)) return dt_no_number_argument(ctx, argc, 0, r);
  if (!read_whole_long(ctx->value, &number, r)) return false;
  return number <= bound || r.no(DT_REASON_ABOVE_MAXIMUM, bound);
}

// The bounds are not reordered: a lower bound above the upper accepts nothing.
template <class R>
bool judge_range(dt_context *ctx, int32_t argc, const R &r) {
  int32_t lower = 0;
  int32_t upper = 0;
  int64_t number = 0;
  if (!dt_arg_int(ctx, argc, 0, &lower)) return dt_no_number_argument(ctx, argc, 0, r);
  if (!dt_arg_int(ctx, argc, 1, &upper)) return dt_no_number_argument(ctx, argc, 1, r);
  if (!read_whole_long(ctx->value, &number, r)) return false;
  if (R::telling && lower > upper) return r.no(DT_REASON_EMPTY_RANGE, lower, upper);
  if (number < lower) return r.no(DT_REASON_BELOW_MINIMUM, lower);
  return number <= upper || r.no(DT_REASON_ABOVE_MAXIMUM, upper);
}

}  // namespace

DT_CHECK_AND_EXPLAIN(integer)
DT_CHECK_AND_EXPLAIN(uinteger)
DT_CHECK_AND_EXPLAIN(float)
DT_CHECK_AND_EXPLAIN(ufloat)
DT_CHECK_AND_EXPLAIN(min)
DT_CHECK_AND_EXPLAIN(max)
DT_CHECK_AND_EXPLAIN(range)
