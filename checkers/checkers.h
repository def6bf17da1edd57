// Before editing anything here, read CONTRIBUTING.md at the project root.
// Every checker the registry names, one family per source (the combinators
// are the engine's: engine/combinators.h).
#pragma once

#include "engine/context.h"
#include "engine/reason.h"

// A checker's row (combinator DT_CHECKS_VALUE) names its handler and its
// explainer, the same judge told to record the fault it meets
// (checkers/fault.h); both are declared here from the row, and defined in
// the source of its family (numeric, bool, port, text, regex, address,
// cidr, mask, name, filesystem, store_reference). Only an observed
// evaluation asks an explainer (dt_explainers, engine/observer.h).
#define DT_DECLARE_DT_CHECKS_VALUE(handler, explainer) \
  bool handler(dt_context *ctx, int32_t argc);         \
  dt_reason explainer(dt_context *ctx, int32_t argc);
#define DT_DECLARE_DT_ANY(handler, explainer)
#define DT_DECLARE_DT_EVERY(handler, explainer)
#define DT_DECLARE_DT_INVERTS(handler, explainer)
#define DT_DECLARE_DT_NEGATES(handler, explainer)
#define DT_DECLARE_DT_EACH_PIECE(handler, explainer)
#define DT_DECLARE_ROW(name, handler, explainer, result, store, combinator, arguments, meaning) \
  DT_DECLARE_##combinator(handler, explainer)
DT_DATATYPES(DT_DECLARE_ROW)
#undef DT_DECLARE_ROW
#undef DT_DECLARE_DT_EACH_PIECE
#undef DT_DECLARE_DT_NEGATES
#undef DT_DECLARE_DT_INVERTS
#undef DT_DECLARE_DT_EVERY
#undef DT_DECLARE_DT_ANY
#undef DT_DECLARE_DT_CHECKS_VALUE
