// Checkers are written once for two uses: dt_invoke's, which wants only the
// verdict, and an observed evaluation's, which asks after a rejection why.
// A checker's judge takes a sink and calls it where it rejects: the quiet
// sink records nothing and folds away, so check_<name> compiles to the
// verdict alone; the telling sink writes the reason that explain_<name>
// returns. Both run the same judge, so they cannot disagree on the verdict.
#pragma once

#include <stddef.h>
#include <string.h>

#include "engine/context.h"
#include "engine/reason.h"

// Every call answers false, the rejection, and records nothing.
struct dt_quiet {
  static constexpr bool telling = false;
  constexpr bool no(int32_t, int64_t = 0, int64_t = 0) const { return false; }
  // A fault at byte `at` of the value: its position, and `figure`.
  constexpr bool no_at(int32_t, const char *, int64_t = 0) const { return false; }
  // A fault at byte `at`: its position and the byte.
  constexpr bool no_byte(int32_t, const char *) const { return false; }
};

// Records the last fault it is told, with positions counted from `base`.
struct dt_telling {
  static constexpr bool telling = true;
  dt_reason *reason;
  const char *base;  // the value's first byte, position 1

  bool no(int32_t code, int64_t first = 0, int64_t second = 0) const {
    *reason = dt_reason{code, {first, second}, nullptr};
    return false;
  }
  bool no_at(int32_t code, const char *at, int64_t figure = 0) const {
    return no(code, at - base + 1, figure);
  }
  bool no_byte(int32_t code, const char *at) const {
    return no(code, at - base + 1, static_cast<unsigned char>(*at));
  }
};

// A numeric or text argument that is absent or of the other kind.
template <class R>
bool dt_no_number_argument(const dt_context *ctx, int32_t argc, int32_t index, const R &r) {
  if constexpr (R::telling) {
    const int32_t code = dt_arg(ctx, argc, index) == nullptr ? DT_REASON_ARGUMENT_MISSING
                                                             : DT_REASON_ARGUMENT_NOT_NUMBER;
    r.no(code, index + 1);
  }
  return false;
}

template <class R>
bool dt_no_text_argument(const dt_context *ctx, int32_t argc, int32_t index, const R &r) {
  if constexpr (R::telling) {
    const int32_t code = dt_arg(ctx, argc, index) == nullptr ? DT_REASON_ARGUMENT_MISSING
                                                             : DT_REASON_ARGUMENT_NOT_TEXT;
    r.no(code, index + 1);
  }
  return false;
}

// True when `value` has `limit` bytes or more, which the sink is told as
// the most it may have.
template <class R>
bool dt_too_long(const char *value, size_t limit, const R &r) {
  if (strnlen(value, limit) < limit) return false;
  if constexpr (R::telling) {
    r.no(DT_REASON_TOO_LONG, static_cast<int64_t>(strlen(value)), static_cast<int64_t>(limit - 1));
  }
  return true;
}

// Either of two judges accepts. A quiet sink tries them in order as `a || b`;
// a telling one keeps the reason of the judge that `b_tells` names and lets
// the other write aside, so that the value's likelier family explains it.
template <class R, class A, class B>
bool dt_either(dt_context *ctx, int32_t argc, const R &r, A a, B b, bool b_tells) {
  if constexpr (!R::telling) {
    return a(ctx, argc, r) || b(ctx, argc, r);
  } else {
    dt_reason aside_reason{};
    const dt_telling aside{&aside_reason, r.base};
    if (b_tells) return a(ctx, argc, aside) || b(ctx, argc, r);
    return a(ctx, argc, r) || b(ctx, argc, aside);
  }
}

// The reason a judge gives for the context's value: none when it accepts;
// "empty" for an empty value (only "neg" hands one down), whatever the judge
// would say; "rejected" when the judge named no fault.
template <class Judge>
dt_reason dt_tell(dt_context *ctx, int32_t argc, Judge judge) {
  dt_reason reason{};
  const dt_telling sink{&reason, ctx->value};
  if (judge(ctx, argc, sink)) return dt_reason{};
  if (ctx->value[0] == '\0') return dt_reason{DT_REASON_EMPTY, {0, 0}, nullptr};
  if (reason.code == DT_REASON_NONE) reason.code = DT_REASON_REJECTED;
  return reason;
}

// check_<name> and explain_<name> from the judge judge_<name>.
#define DT_CHECK_AND_EXPLAIN(name)                                        \
  bool check_##name(dt_context *ctx, int32_t argc) {                      \
    return judge_##name(ctx, argc, dt_quiet{});                           \
  }                                                                       \
  dt_reason explain_##name(dt_context *ctx, int32_t argc) {               \
    return dt_tell(ctx, argc, judge_##name<dt_telling>);                  \
  }
