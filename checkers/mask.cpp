// Netmasks, and addresses with an optional netmask after a "/". Masks are
// tested on the address bytes in network order.
#include <string.h>

#include "checkers/address_scan.h"
#include "checkers/checkers.h"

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

// The address scan stops at the first "/" at the latest; the text after it,
// to the end of the value, is the mask, which the netmask handler tests on
// its own while the context's value points at it.
bool address_with_mask(dt_context *ctx, int32_t argc, const char *stop, dt_handler netmask) {
  if (stop == nullptr) return false;
  if (*stop == '\0') return true;
  if (*stop != '/') return false;
  const char *value = ctx->value;
  ctx->value = stop + 1;
  const bool masked = netmask(ctx, argc);
  ctx->value = value;
  return masked;
}

}  // namespace

bool check_netmask4(dt_context *ctx, int32_t) {
  uint8_t bytes[4];
  const char *stop = dt_scan_ip4(ctx->value, bytes);
  if (stop == nullptr || *stop != '\0') return false;
  const uint32_t mask = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                        static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  const uint32_t zeros = ~mask;  // 2^k - 1 exactly when the ones come first
  return (zeros & (zeros + 1)) == 0;
}

bool check_netmask6(dt_context *ctx, int32_t) {
  uint8_t bytes[16];
  const char *stop = dt_scan_ip6(ctx->value, bytes);
  return stop != nullptr && *stop == '\0' && ones_then_zeros(bytes, 16);
}

bool check_ipmask4(dt_context *ctx, int32_t argc) {
  if (strnlen(ctx->value, IPMASK4_LIMIT) >= IPMASK4_LIMIT) return false;
  uint8_t address[4];
  return address_with_mask(ctx, argc, dt_scan_ip4(ctx->value, address), check_netmask4);
}

bool check_ipmask6(dt_context *ctx, int32_t argc) {
  if (strnlen(ctx->value, IPMASK6_LIMIT) >= IPMASK6_LIMIT) return false;
  uint8_t address[16];
  return address_with_mask(ctx, argc, dt_scan_ip6(ctx->value, address), check_netmask6);
}

bool check_ipmask(dt_context *ctx, int32_t argc) {
  return check_ipmask4(ctx, argc) || check_ipmask6(ctx, argc);
}
