// Addresses with an optional prefix length after a "/".
#include <string.h>

#include "checkers/address_scan.h"
#include "checkers/checkers.h"
#include "checkers/fault.h"
#include "checkers/number_scan.h"

namespace {

// Values of this many bytes or more are rejected before anything else, as
// deployed configurations expect: the size, terminator included, of a fixed
// working copy of the value. The value is read in place here, not copied.
constexpr size_t CIDR4_LIMIT = 20;
constexpr size_t CIDR6_LIMIT = 51;

// The prefix text as strtoul reads it in base 10 (white space, one sign,
// digits) must be read to its end, so only an empty prefix passes without a
// digit, and must give at most `bound`, however long its digits run. A "-"
// before a non-zero number fails instead of wrapping modulo 2^64.
template <class R>
bool prefix_within(const char *prefix, uint64_t bound, const R &r) {
  const dt_integer_text length = dt_scan_decimal(prefix);
  if (*length.end != '\0') return r.no_at(DT_REASON_PREFIX_NOT_NUMBER, length.end);
  if (length.magnitude > bound) {
    return r.no(DT_REASON_PREFIX_ABOVE, length.overflow ? INT64_MAX : static_cast<int64_t>(length.magnitude),
                static_cast<int64_t>(bound));
  }
  return !length.negative || length.magnitude == 0 || r.no(DT_REASON_PREFIX_NEGATIVE);
}

// The address scan stops at the first "/" at the latest, so a stop at a
// "/" is the first one and everything before it is the address.
template <class R>
bool address_with_prefix(const char *stop, uint64_t bound, const R &r) {
  if (stop == nullptr) return false;
  if (*stop == '\0') return true;
  if (*stop != '/') return r.no_byte(DT_REASON_BYTE_NOT_ALLOWED, stop);
  return prefix_within(stop + 1, bound, r);
}

template <class R>
bool judge_cidr4(dt_context *ctx, int32_t, const R &r) {
  if (dt_too_long(ctx->value, CIDR4_LIMIT, r)) return false;
  uint8_t address[4];
  const char *stop = dt_scan_ip4_with(ctx->value, address, r);
  if (R::telling && stop != nullptr && *stop == '.') return dt_no_ip4_end(stop, r);
  return address_with_prefix(stop, 32, r);
}

template <class R>
bool judge_cidr6(dt_context *ctx, int32_t, const R &r) {
  if (dt_too_long(ctx->value, CIDR6_LIMIT, r)) return false;
  uint8_t address[16];
  return address_with_prefix(dt_scan_ip6_with(ctx->value, address, r), 128, r);
}

// A value with a ":" is told as an IPv6 one.
template <class R>
bool judge_cidr(dt_context *ctx, int32_t argc, const R &r) {
  return dt_either(ctx, argc, r, judge_cidr4<R>, judge_cidr6<R>,
                   R::telling && strchr(ctx->value, ':') != nullptr);
}

}  // namespace

DT_CHECK_AND_EXPLAIN(cidr4)
DT_CHECK_AND_EXPLAIN(cidr6)
DT_CHECK_AND_EXPLAIN(cidr)
