// Placeholder handlers: reject until the family is built.
#include "checkers.h"

bool check_directory(dt_context *, int32_t) { return false; }
bool check_device(dt_context *, int32_t) { return false; }
bool check_file(dt_context *, int32_t) { return false; }
