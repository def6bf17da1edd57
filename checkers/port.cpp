// Port numbers and port ranges: decimal numbers as strtoul reads them in base
// 10, from 0 to 65535.
#include "checkers/checkers.h"
#include "checkers/number_scan.h"

namespace {

constexpr uint64_t PORT_MAX = 65535;

// The digits' value is at most 65535, and only 0 may follow a "-" (strtoul
// would negate anything else into a huge number).
constexpr bool is_port(const dt_integer_text &number) {
  return number.magnitude <= PORT_MAX && (!number.negative || number.magnitude == 0);
}

}  // namespace

// Leading zeros are decimal: "010" is ten.
bool check_port(dt_context *ctx, int32_t) {
  const char *value = ctx->value;
  const dt_integer_text port = dt_scan_integer(value, 10);
  return dt_is_whole(value, port.end) && is_port(port);
}

// Two port numbers joined by "-" with no white space before it, the first not
// above the second. White space and a sign may start the second number.
bool check_portrange(dt_context *ctx, int32_t) {
  const char *value = ctx->value;
  const dt_integer_text first = dt_scan_integer(value, 10);
  if (first.end == value || *first.end != '-') return false;
  const char *rest = first.end + 1;
  const dt_integer_text second = dt_scan_integer(rest, 10);
  return dt_is_whole(rest, second.end) && is_port(first) && is_port(second) &&
         first.magnitude <= second.magnitude;
}
