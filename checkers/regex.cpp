// Values matched against a POSIX extended regular expression from the
// expression, anchored at both ends.
#include <regex.h>
#include <stdlib.h>
#include <string.h>

#include "c_number.h"
#include "checkers.h"

namespace {

// regcomp's parser recurses once per "(", and its tree holds one copy of a
// repeated expression per repetition it may need: "E{3}" three copies of E,
// "E+" two, and repetitions of repetitions multiply ("a+++", "((a+)+)+").
// A pattern of a few hundred bytes could so overflow a thread's stack or ask
// for gigabytes, and such a pattern does not compile here, as it would not
// once stack or memory ran out. Patterns in use stay far below both limits.
// Back-references ("\1") are no part of POSIX extended syntax; glibc takes
// them, but matches them in time that grows steeply with the value's length
// (a minute for 1000 bytes against "(a*)*\1"), so they do not compile either.
constexpr int32_t PATTERN_DEPTH_LIMIT = 32;
constexpr uint64_t PATTERN_COPY_LIMIT = uint64_t{1} << 16;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The last byte of the bracket expression opened at `open`, or the last byte
// of the pattern when it is never closed (regcomp then refuses it).
size_t bracket_end(std::string_view pattern, size_t open) {
  size_t at = open + 1;
  if (at < pattern.size() && pattern[at] == '^') ++at;
  if (at < pattern.size() && pattern[at] == ']') ++at;  // a leading "]" is a member
  for (; at < pattern.size(); ++at) {
    if (pattern[at] == ']') return at;
    if (pattern[at] == '[' && at + 1 < pattern.size() &&
        (pattern[at + 1] == ':' || pattern[at + 1] == '.' || pattern[at + 1] == '=')) {
      // "[:class:]", "[.name.]" and "[=name=]" may hold a "]" of their own
      const char close = pattern[at + 1];
      at += 2;
      while (at + 1 < pattern.size() && !(pattern[at] == close && pattern[at + 1] == ']')) ++at;
      ++at;
    }
  }
  return pattern.size() - 1;
}

// Reads the decimal digits at *at and moves past them, saturating above the
// copy limit. False when there is no digit.
bool read_count(std::string_view pattern, size_t *at, uint64_t *count) {
  const size_t start = *at;
  *count = 0;
  for (; *at < pattern.size() && is_digit(pattern[*at]); ++*at) {
    *count = *count * 10 + static_cast<uint64_t>(pattern[*at] - '0');
    if (*count > PATTERN_COPY_LIMIT) *count = PATTERN_COPY_LIMIT + 1;
  }
  return *at > start;
}

// The copies that the interval "{m}", "{m,}" or "{m,n}" opened at *at asks
// for, with *at moved onto its "}"; 0 when no interval starts there.
uint64_t interval_copies(std::string_view pattern, size_t *at) {
  size_t i = *at + 1;
  uint64_t low = 0;
  if (!read_count(pattern, &i, &low)) return 0;
  uint64_t copies = low;
  if (i < pattern.size() && pattern[i] == ',') {
    ++i;
    uint64_t high = 0;
    copies = !read_count(pattern, &i, &high) ? low + 1  // m copies and a starred one
             : high > low                    ? high
                                             : low;
  }
  if (i >= pattern.size() || pattern[i] != '}') return 0;
  *at = i;
  return copies > 1 ? copies : 1;
}

// The copies that the repetition at *at asks for ("+" two, "*" and "?" one,
// an interval its count), with *at moved onto its last byte; 0 when no
// repetition starts there.
uint64_t repetition_copies(std::string_view pattern, size_t *at) {
  switch (pattern[*at]) {
    case '+':
      return 2;
    case '*':
    case '?':
      return 1;
    case '{':
      return interval_copies(pattern, at);
    default:
      return 0;
  }
}

// Whether regcomp can take `pattern` within the limits above; other faults
// are left to regcomp. Counts, for each open group, the copies of atoms so
// far and those of its latest term, which a repetition multiplies.
bool within_regcomp_limits(std::string_view pattern) {
  uint64_t total[PATTERN_DEPTH_LIMIT + 1] = {};
  uint64_t last[PATTERN_DEPTH_LIMIT + 1] = {};
  int32_t depth = 0;
  for (size_t at = 0; at < pattern.size(); ++at) {
    const char c = pattern[at];
    if (c == '(') {
      if (++depth > PATTERN_DEPTH_LIMIT) return false;
      total[depth] = last[depth] = 0;
      continue;
    }
    if (c == '|') {
      last[depth] = 0;
      continue;
    }
    const uint64_t factor = repetition_copies(pattern, &at);
    if (factor != 0) {
      total[depth] += last[depth] * (factor - 1);
      last[depth] *= factor;
    } else {
      if (c == ')' && depth > 0) {
        last[depth - 1] = total[depth] + 1;  // the group's atoms and its own node
        --depth;
      } else {
        if (c == '\\' && at + 1 < pattern.size()) {
          if (pattern[at + 1] >= '1' && pattern[at + 1] <= '9') return false;  // a back-reference
          ++at;  // an escaped byte is one atom
        }
        if (c == '[') at = bracket_end(pattern, at);
        last[depth] = 1;
      }
      total[depth] += last[depth];
    }
    if (total[depth] > PATTERN_COPY_LIMIT) return false;
  }
  return true;
}

}  // namespace

// The pattern is "^", the literal's raw bytes (backslashes kept) and "$":
// the anchors bind to the first and last alternative only, so 'a|b' accepts
// "ax". Compiled afresh for each evaluation; nothing outlives the call. The
// compile and the match run in the POSIX locale on this thread, so bytes,
// classes and ranges mean the same whatever locale the process has set.
bool check_regex(dt_context *ctx, int32_t argc) {
  std::string_view literal;
  if (!dt_arg_text(ctx, argc, 0, &literal)) return false;
  if (!within_regcomp_limits(literal)) return false;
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
