// Values matched against a POSIX extended regular expression from the
// expression, anchored at both ends, by our own matcher (regex_compile.cpp,
// regex_match.cpp): glibc's answers in the C locale, on every platform.
#include <stdlib.h>
#include <string.h>

#include "checkers/checkers.h"
#include "checkers/fault.h"
#include "checkers/regex_match.h"

namespace {

// Short patterns compile and run in room on the stack; longer ones in one
// heap block that holds the pattern text too.
constexpr int32_t STACK_STATES = 64;
constexpr size_t STACK_TEXT = 128;

regex_status compile_and_search(char *text, std::string_view raw, void *room_bytes, int32_t capacity,
                                std::string_view value, bool *matched, bool *copies_assertion) {
  text[0] = '^';
  memcpy(text + 1, raw.data(), raw.size());
  text[raw.size() + 1] = '$';
  const regex_room room = regex_room_in(room_bytes, capacity);
  regex_program program{};
  const regex_status status = regex_compile(std::string_view(text, raw.size() + 2), room, &program);
  if (status == REGEX_OK) *matched = regex_search(program, room, value);
  if (copies_assertion != nullptr) *copies_assertion = program.copies_assertion;
  return status;
}

}  // namespace

regex_status regex_anchored_match(std::string_view raw, std::string_view value, bool *matched,
                                  bool *copies_assertion) {
  *matched = false;
  if (raw.size() + 2 <= STACK_TEXT) {
    alignas(8) unsigned char room[regex_room_bytes(STACK_STATES)];
    char text[STACK_TEXT];
    const regex_status status = compile_and_search(text, raw, room, STACK_STATES, value, matched, copies_assertion);
    if (status != REGEX_NO_ROOM) return status;
  }
  // A first guess from the pattern's length, then the most the limit allows.
  const int64_t guess = 2 * static_cast<int64_t>(raw.size()) + 256;
  int32_t capacity = guess < REGEX_MAX_STATES ? static_cast<int32_t>(guess) : REGEX_MAX_STATES;
  for (;;) {
    const size_t room_bytes = regex_room_bytes(capacity);
    unsigned char *block = static_cast<unsigned char *>(malloc(room_bytes + raw.size() + 2));
    if (block == nullptr) return REGEX_NO_MEMORY;
    char *text = reinterpret_cast<char *>(block + room_bytes);
    const regex_status status = compile_and_search(text, raw, block, capacity, value, matched, copies_assertion);
    free(block);
    if (status != REGEX_NO_ROOM) return status;
    capacity = REGEX_MAX_STATES;
  }
}

namespace {

// The pattern is "^", the literal's raw bytes (backslashes kept) and "$":
// the anchors bind to the first and last alternative only, so 'a|b' accepts
// "ax". Compiled afresh for each evaluation; nothing outlives the call.
template <class R>
bool judge_regex(dt_context *ctx, int32_t argc, const R &r) {
  std::string_view literal;
  if (!dt_arg_text(ctx, argc, 0, &literal)) return dt_no_text_argument(ctx, argc, 0, r);
  bool matched = false;
  const regex_status status = regex_anchored_match(literal, ctx->value, &matched);
  if (status == REGEX_OK) return matched || r.no(DT_REASON_NO_MATCH);
  // No answer, and no fault of the pattern or the value.
  if (status == REGEX_NO_MEMORY) {
    ctx->short_of_memory = true;
    return false;
  }
  if constexpr (R::telling) {
    if (status == REGEX_BACK_REFERENCE) return r.no(DT_REASON_PATTERN_BACK_REFERENCE);
    if (status == REGEX_TOO_BIG) return r.no(DT_REASON_PATTERN_TOO_BIG, REGEX_MAX_STATES);
    r.no(DT_REASON_PATTERN_SYNTAX);
  }
  return false;
}

}  // namespace

DT_CHECK_AND_EXPLAIN(regex)
