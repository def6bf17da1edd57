// Netmasks, and addresses with an optional netmask after a "/". Masks are
// tested on the address bytes in network order.
#include <string.h>

#include "checkers/address_scan.h"
#include "checkers/checkers.h"
#include "checkers/fault.h"

namespace {

// Values of this many bytes or more are rejected before anything else, as
// deployed configurations expect: the size, terminator included, of a fixed
// working copy of the value. The value is read in place here, not copied.
// No address with a mask is that long (31 and 91 bytes at most), so here
// the bound only spares long texts the scan.
constexpr size_t IPMASK4_LIMIT = 33;
constexpr size_t IPMASK6_LIMIT = 93;

// True when the bits, from the most significant bit of the first byte on,
// are ones and then only zeros: after the 0xff bytes, one byte whose ones
// all come first, then zero bytes.
bool ones_then_zeros(const uint8_t *bytes, int count) {
  int at = 0;
  while (at < count && bytes[at] == 0xff) ++at;
  if (at == count) return true;
  const uint8_t zeros = static_cast<uint8_t>(~bytes[at]);
  if ((zeros & (zeros + 1)) != 0) return false;
  for (++at; at < count; ++at) {
    if (bytes[at] != 0) return false;
  }
  return true;
}

template <class R>
bool judge_netmask4(dt_context *ctx, int32_t, const R &r) {
  uint8_t bytes[4];
  const char *stop = dt_scan_ip4_with(ctx->value, bytes, r);
  if (stop == nullptr) return false;
  if (*stop != '\0') return dt_no_ip4_end(stop, r);
  const uint32_t mask = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                        static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  const uint32_t zeros = ~mask;  // 2^k - 1 exactly when the ones come first
  return (zeros & (zeros + 1)) == 0 || r.no(DT_REASON_MASK_NOT_CONTIGUOUS);
}

template <class R>
bool judge_netmask6(dt_context *ctx, int32_t, const R &r) {
  uint8_t bytes[16];
  const char *stop = dt_scan_ip6_with(ctx->value, bytes, r);
  if (stop == nullptr) return false;
  if (*stop != '\0') return r.no_byte(DT_REASON_BYTE_NOT_ALLOWED, stop);
  return ones_then_zeros(bytes, 16) || r.no(DT_REASON_MASK_NOT_CONTIGUOUS);
}

// The address scan stops at the first "/" at the latest; the text after it,
// to the end of the value, is the mask, which the netmask judge tests on
// its own while the context's value points at it.
template <class R, class Netmask>
bool address_with_mask(dt_context *ctx, int32_t argc, const char *stop, Netmask netmask, const R &r) {
  if (stop == nullptr) return false;
  if (*stop == '\0') return true;
  if (*stop != '/') return r.no_byte(DT_REASON_BYTE_NOT_ALLOWED, stop);
  const char *value = ctx->value;
  ctx->value = stop + 1;
  const bool masked = netmask(ctx, argc, r);
  ctx->value = value;
  return masked;
}

template <class R>
bool judge_ipmask4(dt_context *ctx, int32_t argc, const R &r) {
  if (dt_too_long(ctx->value, IPMASK4_LIMIT, r)) return false;
  uint8_t address[4];
  const char *stop = dt_scan_ip4_with(ctx->value, address, r);
  if (R::telling && stop != nullptr && *stop == '.') return dt_no_ip4_end(stop, r);
  return address_with_mask(ctx, argc, stop, judge_netmask4<R>, r);
}

template <class R>
bool judge_ipmask6(dt_context *ctx, int32_t argc, const R &r) {
  if (dt_too_long(ctx->value, IPMASK6_LIMIT, r)) return false;
  uint8_t address[16];
  return address_with_mask(ctx, argc, dt_scan_ip6_with(ctx->value, address, r), judge_netmask6<R>, r);
}

// A value with a ":" is told as an IPv6 one.
template <class R>
bool judge_ipmask(dt_context *ctx, int32_t argc, const R &r) {
  return dt_either(ctx, argc, r, judge_ipmask4<R>, judge_ipmask6<R>,
                   R::telling && strchr(ctx->value, ':') != nullptr);
}

}  // namespace

DT_CHECK_AND_EXPLAIN(netmask4)
DT_CHECK_AND_EXPLAIN(netmask6)
DT_CHECK_AND_EXPLAIN(ipmask4)
DT_CHECK_AND_EXPLAIN(ipmask6)
DT_CHECK_AND_EXPLAIN(ipmask)
