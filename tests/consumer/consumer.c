/* A plain C program against the installed library. */
#include <dtcheck.h>
#include <stdio.h>

int main(void) {
  int failures = 0;
  if (dt_parse("or('on', 'off')", "on") != DTR_STRING) failures++;
  if (dt_parse("or('on', 'off')", "of") != DTR_NONE) failures++;
  if (dt_parse("5", "0x5") != DTR_NUMBER) failures++;
  if (dt_parse(NULL, "x") != DTR_NONE) failures++;
  printf("%d failures\n", failures);
  return failures != 0;
}
