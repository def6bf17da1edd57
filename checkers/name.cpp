// Host names and configuration-store names: ASCII classes only, one pass.
#include <stdint.h>
#include <string.h>

#include "bytes/name_bytes.h"
#include "engine/chars.h"
#include "checkers/address_scan.h"
#include "checkers/checkers.h"
#include "checkers/fault.h"

namespace {

// Host name labels may hold "-", a uciname not (bytes/name_bytes.h).
inline bool is_label_byte(char c) { return is_name_byte(c, DASHED_NAME_BYTE); }
inline bool is_uciname_byte(char c) { return is_name_byte(c, NAME_BYTE); }

// A label followed by a "." has 1 to 63 bytes; the last may have up to 255.
constexpr long LABEL_MAX = 63;
constexpr long LAST_LABEL_MAX = 255;

template <class R>
bool judge_hostname(dt_context *ctx, int32_t, const R &r) {
  const char *label = ctx->value;
  for (int64_t number = 1;; ++number) {
    const char *at = label;
    while (is_label_byte(*at)) ++at;
    const long length = at - label;
    if (*at != '.') {
      if (*at != '\0') return r.no_byte(DT_REASON_BYTE_NOT_ALLOWED, at);
      if (length < 1) return r.no(DT_REASON_LABEL_EMPTY, number);
      return length <= LAST_LABEL_MAX || r.no(DT_REASON_LAST_LABEL_LONG, number, length);
    }
    if (length < 1) return r.no(DT_REASON_LABEL_EMPTY, number);
    if (length > LABEL_MAX) return r.no(DT_REASON_LABEL_LONG, number, length);
    label = at + 1;
  }
}

// The empty text passes: no byte fails.
template <class R>
bool judge_uciname(dt_context *ctx, int32_t, const R &r) {
  const char *at = ctx->value;
  while (is_uciname_byte(*at)) ++at;
  return *at == '\0' || r.no_byte(DT_REASON_BYTE_NOT_ALLOWED, at);
}

template <class R>
bool judge_address(dt_context *ctx, int32_t argc, const R &r) {
  if constexpr (R::telling) {
    return dt_ipaddr_told(ctx, argc, r);
  } else {
    return check_ipaddr(ctx, argc);
  }
}

// A value of digits and dots, or with a ":", was meant as an address.
bool looks_like_address(const char *value) {
  if (strchr(value, ':') != nullptr) return true;
  const char *at = value;
  while (dt_is_digit(*at) || *at == '.') ++at;
  return *at == '\0';
}

template <class R>
bool judge_host(dt_context *ctx, int32_t argc, const R &r) {
  return dt_either(ctx, argc, r, judge_hostname<R>, judge_address<R>,
                   R::telling && looks_like_address(ctx->value));
}

// What is no uciname is told as a host.
template <class R>
bool judge_network(dt_context *ctx, int32_t argc, const R &r) {
  return dt_either(ctx, argc, r, judge_uciname<R>, judge_host<R>, true);
}

}  // namespace

DT_CHECK_AND_EXPLAIN(hostname)
DT_CHECK_AND_EXPLAIN(uciname)
DT_CHECK_AND_EXPLAIN(host)
DT_CHECK_AND_EXPLAIN(network)
