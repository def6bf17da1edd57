// The device profile of the tool leaves out what serves only build hosts:
// --infer, which reads many trees to write a schema that devices then load.
// Its option stays known, so that a script gets the reason, not "unknown".
#include <stdio.h>

#include "cli/infer_main.h"

int infer_main(const tool_options &) {
  fputs("dtcheck: --infer is not in the device build; run it on a build host\n", stderr);
  return 2;
}
