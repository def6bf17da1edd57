// Placeholder handlers: reject until the family is built.
#include "checkers.h"

bool check_ip4addr(dt_context *, int32_t) { return false; }
bool check_ip6addr(dt_context *, int32_t) { return false; }
bool check_ipaddr(dt_context *, int32_t) { return false; }
bool check_cidr4(dt_context *, int32_t) { return false; }
bool check_cidr6(dt_context *, int32_t) { return false; }
bool check_cidr(dt_context *, int32_t) { return false; }
bool check_netmask4(dt_context *, int32_t) { return false; }
bool check_netmask6(dt_context *, int32_t) { return false; }
bool check_ipmask4(dt_context *, int32_t) { return false; }
bool check_ipmask6(dt_context *, int32_t) { return false; }
bool check_ipmask(dt_context *, int32_t) { return false; }
bool check_macaddr(dt_context *, int32_t) { return false; }
