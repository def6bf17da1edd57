// Values matched against a POSIX extended regular expression from the
// expression, anchored at both ends.
#include <regex.h>
#include <stdlib.h>
#include <string.h>

#include "c_number.h"
#include "checkers.h"

namespace {

// regcomp's parser recurses once per "(", its tree holds one copy of a
// repeated expression per repetition it may need ("E{3}" three copies of E,
// "E+" two, and repetitions of repetitions multiply: "a+++", "((a+)+)+"),
// and a loop over an expression that can match the empty text ("(a*)*",
// "a**", "(a|)+") makes its closures grow exponentially once such loops are
// copied or nested ("((a*)*){40}" compiles for minutes). A pattern of a few
// hundred bytes could so overflow a thread's stack or run for hours with
// gigabytes, and such a pattern does not compile here, as it would not once
// stack or memory ran out. Patterns in use stay far below these limits.
// Back-references ("\1") are no part of POSIX extended syntax; glibc takes
// them, but matches them in time that grows steeply with the value's length
// (a minute for 1000 bytes against "(a*)*\1"), so they do not compile either.
// Each compile costs a microsecond or two per atom in the tree, and "list"
// compiles once per piece, so the copies that repetitions add stay few.
constexpr int32_t PATTERN_DEPTH_LIMIT = 32;
constexpr uint64_t PATTERN_COPY_LIMIT = uint64_t{1} << 16;   // atoms in the tree
constexpr uint64_t PATTERN_GROWTH_LIMIT = uint64_t{1} << 12;  // of them added by repetitions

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

struct repetition {
  uint64_t copies;  // of the repeated expression in regcomp's tree; 0: none
  bool loops;       // no upper bound
  bool may_be_empty;
};

// The interval "{m}", "{m,}" or "{m,n}" opened at *at, with *at moved onto
// its "}"; no repetition when none starts there.
repetition interval_at(std::string_view pattern, size_t *at) {
  size_t i = *at + 1;
  uint64_t low = 0;
  if (!read_count(pattern, &i, &low)) return {0, false, false};
  repetition found{low, false, low == 0};
  if (i < pattern.size() && pattern[i] == ',') {
    ++i;
    uint64_t high = 0;
    if (read_count(pattern, &i, &high)) {
      if (high > low) found.copies = high;
    } else {
      found = {low + 1, true, low == 0};  // m copies and a looping one
    }
  }
  if (i >= pattern.size() || pattern[i] != '}') return {0, false, false};
  *at = i;
  if (found.copies == 0) found.copies = 1;
  return found;
}

// The repetition at *at, with *at moved onto its last byte.
repetition repetition_at(std::string_view pattern, size_t *at) {
  switch (pattern[*at]) {
    case '+':
      return {2, true, false};
    case '*':
      return {1, true, true};
    case '?':
      return {1, false, true};
    case '{':
      return interval_at(pattern, at);
    default:
      return {0, false, false};
  }
}

// One open group of the pattern, or the whole pattern.
struct group_state {
  uint64_t copies;       // of atoms so far
  uint64_t last;         // copies in the latest term, which a repetition repeats
  bool last_empty;       // the latest term can match the empty text (or there is none)
  bool before_empty;     // so can every term before it in this branch
  bool branch_empty;     // so can some earlier branch ("|")
};

constexpr group_state OPENED = {0, 0, true, true, false};

void begin_term(group_state *group, uint64_t copies, bool may_be_empty) {
  group->before_empty = group->before_empty && group->last_empty;
  group->last = copies;
  group->last_empty = may_be_empty;
  group->copies += copies;
}

// Whether regcomp can take `pattern` within the limits above; other faults
// of syntax are left to regcomp.
bool within_regcomp_limits(std::string_view pattern) {
  group_state groups[PATTERN_DEPTH_LIMIT + 1];
  int32_t depth = 0;
  uint64_t grown = 0;
  groups[0] = OPENED;
  for (size_t at = 0; at < pattern.size(); ++at) {
    const char c = pattern[at];
    group_state &group = groups[depth];
    if (c == '(') {
      if (++depth > PATTERN_DEPTH_LIMIT) return false;
      groups[depth] = OPENED;
      continue;
    }
    if (c == '|') {
      group.branch_empty = group.branch_empty || (group.before_empty && group.last_empty);
      group.before_empty = group.last_empty = true;
      group.last = 0;
      continue;
    }
    if (c == ')' && depth > 0) {
      const bool empty = group.branch_empty || (group.before_empty && group.last_empty);
      const uint64_t copies = group.copies + 1;  // its atoms and the group's own node
      begin_term(&groups[--depth], copies, empty);
    } else if (const repetition repeated = repetition_at(pattern, &at); repeated.copies != 0) {
      if (repeated.loops && group.last_empty) return false;
      grown += group.last * (repeated.copies - 1);
      if (grown > PATTERN_GROWTH_LIMIT) return false;
      group.copies += group.last * (repeated.copies - 1);
      group.last *= repeated.copies;
      group.last_empty = group.last_empty || repeated.may_be_empty;
    } else if (c == '\\' && at + 1 < pattern.size() && is_digit(pattern[at + 1]) && pattern[at + 1] != '0') {
      return false;  // a back-reference
    } else {
      if (c == '\\' && at + 1 < pattern.size()) ++at;  // an escaped byte is one atom
      if (c == '[') at = bracket_end(pattern, at);
      begin_term(&group, 1, c == '^' || c == '$');
    }
    if (groups[depth].copies > PATTERN_COPY_LIMIT) return false;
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
