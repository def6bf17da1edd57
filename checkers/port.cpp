// Port numbers and port ranges: decimal numbers as strtoul reads them in base
// 10, from 0 to 65535.
#include "checkers/checkers.h"
#include "checkers/fault.h"
#include "checkers/number_scan.h"

namespace {

constexpr uint64_t PORT_MAX = 65535;

// The digits' value is at most 65535, and only 0 may follow a "-" (strtoul
// would negate anything else into a huge number).
constexpr bool is_port(const dt_integer_text &number) {
  return number.magnitude <= PORT_MAX && (!number.negative || number.magnitude == 0);
}

template <class R>
bool port_told(const dt_integer_text &number, const R &r) {
  if (is_port(number)) return true;
  if (number.magnitude > PORT_MAX) return r.no(DT_REASON_ABOVE_MAXIMUM, static_cast<int64_t>(PORT_MAX));
  return r.no(DT_REASON_NEGATIVE);
}

// Leading zeros are decimal: "010" is ten.
template <class R>
bool judge_port(dt_context *ctx, int32_t, const R &r) {
  const char *value = ctx->value;
  const dt_integer_text port = dt_scan_decimal(value);
  // The verdict alone as one test, which compiles tighter than the branches.
  if constexpr (!R::telling) return dt_is_whole(value, port.end) && is_port(port);
  return dt_is_whole(value, port.end) ? port_told(port, r) : r.no_at(DT_REASON_NOT_WHOLE, port.end);
}

// Two port numbers joined by "-" with no white space before it, the first not
// above the second. White space and a sign may start the second number.
template <class R>
bool judge_portrange(dt_context *ctx, int32_t, const R &r) {
  const char *value = ctx->value;
  const dt_integer_text first = dt_scan_decimal(value);
  if (first.end == value) return r.no_at(DT_REASON_NOT_WHOLE, value);
  if (*first.end != '-') return r.no_at(DT_REASON_NO_DASH, first.end);
  const char *rest = first.end + 1;
  const dt_integer_text second = dt_scan_decimal(rest);
  if (!dt_is_whole(rest, second.end)) return r.no_at(DT_REASON_NOT_WHOLE, second.end);
  if (!port_told(first, r) || !port_told(second, r)) return false;
  return first.magnitude <= second.magnitude ||
         r.no(DT_REASON_PORTS_REVERSED, static_cast<int64_t>(first.magnitude),
              static_cast<int64_t>(second.magnitude));
}

}  // namespace

DT_CHECK_AND_EXPLAIN(port)
DT_CHECK_AND_EXPLAIN(portrange)
