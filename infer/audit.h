// The check of every tree against the inferred rules, from the trees as
// read and the rules as decided: the violations the schema library's
// check of the written schema reports, of the kinds the outlier report
// takes (a value a rule rejects, a required option missing), in its order.
#pragma once

#include <dtcheck-schema.h>

#include "infer/infer.h"
#include "infer/model.h"
#include "infer/write.h"

// Told one violation of an option's rule in tree `tree`; false stops.
using audit_fn = bool (*)(void *data, int32_t option, int32_t tree, const dts_violation &v);

// Every option of a package asked for has its rule decided and formatted
// in `book` (prepare_rules) first. False when out of memory or stopped.
bool audit_trees(const inference &in, const rule_book &book, audit_fn tell, void *data);
