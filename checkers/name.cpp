// Placeholder handlers: reject until the family is built.
#include "checkers.h"

bool check_uciname(dt_context *, int32_t) { return false; }
bool check_hostname(dt_context *, int32_t) { return false; }
bool check_host(dt_context *, int32_t) { return false; }
bool check_network(dt_context *, int32_t) { return false; }
