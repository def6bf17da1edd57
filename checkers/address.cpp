// IP and Ethernet addresses: exactly the texts that inet_pton and ether_aton
// accept, read by the scanners of address_scan.h.
#include <string.h>

#include "checkers/address_scan.h"
#include "checkers/checkers.h"
#include "checkers/fault.h"

namespace {

template <class R>
bool judge_ip4addr(dt_context *ctx, int32_t, const R &r) {
  uint8_t address[4];
  const char *stop = dt_scan_ip4_with(ctx->value, address, r);
  return stop != nullptr && (*stop == '\0' || dt_no_ip4_end(stop, r));
}

template <class R>
bool judge_ip6addr(dt_context *ctx, int32_t, const R &r) {
  uint8_t address[16];
  const char *stop = dt_scan_ip6_with(ctx->value, address, r);
  return stop != nullptr && (*stop == '\0' || r.no_byte(DT_REASON_BYTE_NOT_ALLOWED, stop));
}

// A value with a ":" is told as an IPv6 address.
template <class R>
bool judge_ipaddr(dt_context *ctx, int32_t argc, const R &r) {
  return dt_either(ctx, argc, r, judge_ip4addr<R>, judge_ip6addr<R>,
                   R::telling && strchr(ctx->value, ':') != nullptr);
}

// Whatever follows the sixth group is not looked at, as in ether_aton.
template <class R>
bool judge_macaddr(dt_context *ctx, int32_t, const R &r) {
  uint8_t address[6];
  if constexpr (R::telling) {
    return dt_scan_ether_told(ctx->value, address, r);
  } else {
    return dt_scan_ether(ctx->value, address);
  }
}

}  // namespace

DT_CHECK_AND_EXPLAIN(ip4addr)
DT_CHECK_AND_EXPLAIN(ip6addr)
DT_CHECK_AND_EXPLAIN(ipaddr)
DT_CHECK_AND_EXPLAIN(macaddr)

bool dt_ipaddr_told(dt_context *ctx, int32_t argc, const dt_telling &faults) {
  return judge_ipaddr(ctx, argc, faults);
}
