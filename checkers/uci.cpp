// Placeholder handlers: reject until the family is built.
#include "checkers.h"

bool check_uci(dt_context *, int32_t) { return false; }
