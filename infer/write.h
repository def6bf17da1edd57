// The schema of an inference, in sorted order: per package its named
// sections, then per section type its own rule and its options' rules,
// each after a comment of its evidence.
#pragma once

#include "infer/infer.h"
#include "infer/model.h"

// False when out of memory.
bool write_schema(const inference &in, const infer_request &request);
