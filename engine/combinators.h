// The five combinators: the only handlers that evaluate their arguments
// (engine/combinators.cpp). Their rows are in engine/datatypes.h.
#pragma once

#include "engine/context.h"

bool check_or(dt_context *ctx, int32_t argc);
bool check_and(dt_context *ctx, int32_t argc);
bool check_not(dt_context *ctx, int32_t argc);
bool check_neg(dt_context *ctx, int32_t argc);
bool check_list(dt_context *ctx, int32_t argc);
