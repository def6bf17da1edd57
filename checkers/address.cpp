// IP and Ethernet addresses: exactly the texts that inet_pton and ether_aton
// accept, read by the scanners of address_scan.h.
#include "checkers/address_scan.h"
#include "checkers/checkers.h"

bool check_ip4addr(dt_context *ctx, int32_t) {
  uint8_t address[4];
  const char *stop = dt_scan_ip4(ctx->value, address);
  return stop != nullptr && *stop == '\0';
}

bool check_ip6addr(dt_context *ctx, int32_t) {
  uint8_t address[16];
  const char *stop = dt_scan_ip6(ctx->value, address);
  return stop != nullptr && *stop == '\0';
}

bool check_ipaddr(dt_context *ctx, int32_t argc) {
  return check_ip4addr(ctx, argc) || check_ip6addr(ctx, argc);
}

// Whatever follows the sixth group is not looked at, as in ether_aton.
bool check_macaddr(dt_context *ctx, int32_t) {
  uint8_t address[6];
  return dt_scan_ether(ctx->value, address);
}
