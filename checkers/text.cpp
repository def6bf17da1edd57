// Placeholder handlers: reject until the family is built.
#include "checkers.h"

bool check_minlength(dt_context *, int32_t) { return false; }
bool check_maxlength(dt_context *, int32_t) { return false; }
bool check_rangelength(dt_context *, int32_t) { return false; }
bool check_string(dt_context *, int32_t) { return false; }
bool check_hexstring(dt_context *, int32_t) { return false; }
bool check_wpakey(dt_context *, int32_t) { return false; }
bool check_wepkey(dt_context *, int32_t) { return false; }
bool check_phonedigit(dt_context *, int32_t) { return false; }
bool check_regex(dt_context *, int32_t) { return false; }
