/* Before editing anything here, read CONTRIBUTING.md at the project root.
 * Calls dt_parse COUNT times on one expression and value, for counting
 * instructions under callgrind (bench/instructions.sh).
 *   dtcheck_calls CODE VALUE COUNT */
#include <stdio.h>
#include <stdlib.h>

#include <dtcheck.h>

int main(int argc, char **argv) {
  if (argc != 4) {
    fputs("usage: dtcheck_calls CODE VALUE COUNT\n", stderr);
    return 2;
  }
  const long count = strtol(argv[3], NULL, 10);
  volatile dt_result sink = DTR_NONE;
  for (long i = 0; i < count; ++i) sink = dt_parse(argv[1], argv[2]);
  printf("%d\n", (int)sink);
  return 0;
}
