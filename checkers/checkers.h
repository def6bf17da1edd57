// Before editing anything here, read CONTRIBUTING.md at the project root.
// Every checker the registry names, one family per source (the combinators
// are the engine's: engine/combinators.h).
#pragma once

#include "engine/context.h"
#include "engine/reason.h"

// Numbers (checkers/numeric.cpp), boolean words (checkers/bool.cpp) and
// ports (checkers/port.cpp).
bool check_min(dt_context *ctx, int32_t argc);
bool check_max(dt_context *ctx, int32_t argc);
bool check_range(dt_context *ctx, int32_t argc);
bool check_integer(dt_context *ctx, int32_t argc);
bool check_uinteger(dt_context *ctx, int32_t argc);
bool check_float(dt_context *ctx, int32_t argc);
bool check_ufloat(dt_context *ctx, int32_t argc);
bool check_bool(dt_context *ctx, int32_t argc);
bool check_port(dt_context *ctx, int32_t argc);
bool check_portrange(dt_context *ctx, int32_t argc);

// Lengths, keys and phone digits (checkers/text.cpp), regular expressions
// (checkers/regex.cpp).
bool check_minlength(dt_context *ctx, int32_t argc);
bool check_maxlength(dt_context *ctx, int32_t argc);
bool check_rangelength(dt_context *ctx, int32_t argc);
bool check_string(dt_context *ctx, int32_t argc);
bool check_hexstring(dt_context *ctx, int32_t argc);
bool check_wpakey(dt_context *ctx, int32_t argc);
bool check_wepkey(dt_context *ctx, int32_t argc);
bool check_phonedigit(dt_context *ctx, int32_t argc);
bool check_regex(dt_context *ctx, int32_t argc);

// IP and Ethernet addresses (checkers/address.cpp), with a prefix length
// (checkers/cidr.cpp), netmasks and addresses with one (checkers/mask.cpp).
bool check_ip4addr(dt_context *ctx, int32_t argc);
bool check_ip6addr(dt_context *ctx, int32_t argc);
bool check_ipaddr(dt_context *ctx, int32_t argc);
bool check_cidr4(dt_context *ctx, int32_t argc);
bool check_cidr6(dt_context *ctx, int32_t argc);
bool check_cidr(dt_context *ctx, int32_t argc);
bool check_netmask4(dt_context *ctx, int32_t argc);
bool check_netmask6(dt_context *ctx, int32_t argc);
bool check_ipmask4(dt_context *ctx, int32_t argc);
bool check_ipmask6(dt_context *ctx, int32_t argc);
bool check_ipmask(dt_context *ctx, int32_t argc);
bool check_macaddr(dt_context *ctx, int32_t argc);

// Host names and configuration-store names (checkers/name.cpp).
bool check_uciname(dt_context *ctx, int32_t argc);
bool check_hostname(dt_context *ctx, int32_t argc);
bool check_host(dt_context *ctx, int32_t argc);
bool check_network(dt_context *ctx, int32_t argc);

// Paths in the file system (checkers/filesystem.cpp).
bool check_directory(dt_context *ctx, int32_t argc);
bool check_device(dt_context *ctx, int32_t argc);
bool check_file(dt_context *ctx, int32_t argc);

// References into the configuration store (checkers/store_reference.cpp).
bool check_uci(dt_context *ctx, int32_t argc);

// Why each checker above rejected the context's value (checkers/fault.h):
// the same judge as its check_ twin, told to record the fault it meets.
// Only an observed evaluation asks (dt_explainers, engine/observer.h).
dt_reason explain_min(dt_context *ctx, int32_t argc);
dt_reason explain_max(dt_context *ctx, int32_t argc);
dt_reason explain_range(dt_context *ctx, int32_t argc);
dt_reason explain_integer(dt_context *ctx, int32_t argc);
dt_reason explain_uinteger(dt_context *ctx, int32_t argc);
dt_reason explain_float(dt_context *ctx, int32_t argc);
dt_reason explain_ufloat(dt_context *ctx, int32_t argc);
dt_reason explain_bool(dt_context *ctx, int32_t argc);
dt_reason explain_port(dt_context *ctx, int32_t argc);
dt_reason explain_portrange(dt_context *ctx, int32_t argc);
dt_reason explain_minlength(dt_context *ctx, int32_t argc);
dt_reason explain_maxlength(dt_context *ctx, int32_t argc);
dt_reason explain_rangelength(dt_context *ctx, int32_t argc);
dt_reason explain_string(dt_context *ctx, int32_t argc);
dt_reason explain_hexstring(dt_context *ctx, int32_t argc);
dt_reason explain_wpakey(dt_context *ctx, int32_t argc);
dt_reason explain_wepkey(dt_context *ctx, int32_t argc);
dt_reason explain_phonedigit(dt_context *ctx, int32_t argc);
dt_reason explain_regex(dt_context *ctx, int32_t argc);
dt_reason explain_ip4addr(dt_context *ctx, int32_t argc);
dt_reason explain_ip6addr(dt_context *ctx, int32_t argc);
dt_reason explain_ipaddr(dt_context *ctx, int32_t argc);
dt_reason explain_cidr4(dt_context *ctx, int32_t argc);
dt_reason explain_cidr6(dt_context *ctx, int32_t argc);
dt_reason explain_cidr(dt_context *ctx, int32_t argc);
dt_reason explain_netmask4(dt_context *ctx, int32_t argc);
dt_reason explain_netmask6(dt_context *ctx, int32_t argc);
dt_reason explain_ipmask4(dt_context *ctx, int32_t argc);
dt_reason explain_ipmask6(dt_context *ctx, int32_t argc);
dt_reason explain_ipmask(dt_context *ctx, int32_t argc);
dt_reason explain_macaddr(dt_context *ctx, int32_t argc);
dt_reason explain_uciname(dt_context *ctx, int32_t argc);
dt_reason explain_hostname(dt_context *ctx, int32_t argc);
dt_reason explain_host(dt_context *ctx, int32_t argc);
dt_reason explain_network(dt_context *ctx, int32_t argc);
dt_reason explain_directory(dt_context *ctx, int32_t argc);
dt_reason explain_device(dt_context *ctx, int32_t argc);
dt_reason explain_file(dt_context *ctx, int32_t argc);
dt_reason explain_uci(dt_context *ctx, int32_t argc);
