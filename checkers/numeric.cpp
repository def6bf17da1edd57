// Placeholder handlers: reject until the family is built.
#include "checkers.h"

bool check_min(dt_context *, int32_t) { return false; }
bool check_max(dt_context *, int32_t) { return false; }
bool check_range(dt_context *, int32_t) { return false; }
bool check_integer(dt_context *, int32_t) { return false; }
bool check_uinteger(dt_context *, int32_t) { return false; }
bool check_float(dt_context *, int32_t) { return false; }
bool check_ufloat(dt_context *, int32_t) { return false; }
bool check_bool(dt_context *, int32_t) { return false; }
bool check_port(dt_context *, int32_t) { return false; }
bool check_portrange(dt_context *, int32_t) { return false; }
