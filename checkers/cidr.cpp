// Addresses with an optional prefix length after a "/".
#include <string.h>

#include "checkers/address_scan.h"
#include "checkers/checkers.h"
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
bool prefix_within(const char *prefix, uint64_t bound) {
  const dt_integer_text length = dt_scan_integer(prefix, 10);
  if (*length.end != '\0' || length.magnitude > bound) return false;
  return !length.negative || length.magnitude == 0;
}

// The address scan stops at the first "/" at the latest, so a stop at a
// "/" is the first one and everything before it is the address.
bool address_with_prefix(const char *stop, uint64_t bound) {
  if (stop == nullptr) return false;
  if (*stop == '\0') return true;
  return *stop == '/' && prefix_within(stop + 1, bound);
}

}  // namespace

bool check_cidr4(dt_context *ctx, int32_t) {
  if (strnlen(ctx->value, CIDR4_LIMIT) >= CIDR4_LIMIT) return false;
  uint8_t address[4];
  return address_with_prefix(dt_scan_ip4(ctx->value, address), 32);
}

bool check_cidr6(dt_context *ctx, int32_t) {
  if (strnlen(ctx->value, CIDR6_LIMIT) >= CIDR6_LIMIT) return false;
  uint8_t address[16];
  return address_with_prefix(dt_scan_ip6(ctx->value, address), 128);
}

bool check_cidr(dt_context *ctx, int32_t argc) {
  return check_cidr4(ctx, argc) || check_cidr6(ctx, argc);
}
