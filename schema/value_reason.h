// Why a rule's expression rejected a value: the evaluation run again, this
// once, under an observer that asks the checkers.
#pragma once

#include <dtcheck-schema.h>

#include "engine/entry.h"

// The reason of the last checker that rejected the value, else of the first
// node evaluated (a combinator's from what it evaluated), in the store
// context `store`; "rejected" when no node gave one.
dts_reason schema_value_reason(dt_program *program, const char *value, uci_context *store);
