// Boolean words, compared ignoring ASCII letter case only, so that no locale
// (a Turkish dotless i, say) changes the answer.
#include "checkers/checkers.h"
#include "checkers/fault.h"

namespace {

// True when `text` is exactly `word` (lower-case letters), ASCII case ignored:
// a byte with bit 5 set equals a lower-case letter only when it is that
// letter in either case.
constexpr bool equals_folded(const char *text, const char *word) {
  for (; *word != '\0'; ++text, ++word) {
    if ((*text | 0x20) != *word) return false;
  }
  return *text == '\0';
}

// The ten words (0, off, false, no, disabled, 1, on, true, yes, enabled),
// told apart by their first byte.
bool is_bool_word(const char *value) {
  if (value[0] == '0' || value[0] == '1') return value[1] == '\0';
  switch (value[0] | 0x20) {
    case 'o':
      return equals_folded(value + 1, "n") || equals_folded(value + 1, "ff");
    case 'f':
      return equals_folded(value + 1, "alse");
    case 'n':
      return equals_folded(value + 1, "o");
    case 'd':
      return equals_folded(value + 1, "isabled");
    case 't':
      return equals_folded(value + 1, "rue");
    case 'y':
      return equals_folded(value + 1, "es");
    case 'e':
      return equals_folded(value + 1, "nabled");
    default:
      return false;
  }
}

template <class R>
bool judge_bool(dt_context *ctx, int32_t, const R &r) {
  return is_bool_word(ctx->value) || r.no(DT_REASON_NOT_BOOL);
}

}  // namespace

DT_CHECK_AND_EXPLAIN(bool)
