// Values matched against a POSIX extended regular expression from the
// expression, anchored at both ends.
#include <regex.h>
#include <stdlib.h>
#include <string.h>

#include "c_number.h"
#include "checkers.h"

// The pattern is "^", the literal's raw bytes (backslashes kept) and "$":
// the anchors bind to the first and last alternative only, so 'a|b' accepts
// "ax". Compiled afresh for each evaluation; nothing outlives the call. The
// compile and the match run in the POSIX locale on this thread, so bytes,
// classes and ranges mean the same whatever locale the process has set.
bool check_regex(dt_context *ctx, int32_t argc) {
  std::string_view literal;
  if (!dt_arg_text(ctx, argc, 0, &literal)) return false;
  char *pattern = static_cast<char *>(malloc(literal.size() + 3));
  if (pattern == nullptr) return false;
  pattern[0] = '^';
  memcpy(pattern + 1, literal.data(), literal.size());
  pattern[literal.size() + 1] = '$';
  pattern[literal.size() + 2] = '\0';

  const locale_t kept = uselocale(dt_c_locale());
  bool matched = false;
  regex_t compiled;
  if (regcomp(&compiled, pattern, REG_EXTENDED | REG_NOSUB) == 0) {
    matched = regexec(&compiled, ctx->value, 0, nullptr, 0) == 0;
    regfree(&compiled);
  }
  uselocale(kept);
  free(pattern);
  return matched;
}
