// The rows' explainers, in the order of engine/datatypes.h.
#include "checkers/checkers.h"
#include "engine/datatypes.h"
#include "engine/observer.h"

#define DT_EXPLAINER_ROW(name, handler, explainer, result, store, combinator, arguments, meaning) \
  explainer,
const dt_explainer dt_explainers[DT_CHECKER_COUNT] = {DT_DATATYPES(DT_EXPLAINER_ROW)};
#undef DT_EXPLAINER_ROW
