// What each reason code says, for the tool: one row per code of
// engine/reason.h, in its order (checked at compile time). Included by the
// tool and the schema library only, so libdtcheck carries none of this text.
//
// A phrase is written as it stands but for its fields in braces: {1} and {2}
// the figures; {byte} figure 2 as a quoted byte; {arg} the name of the
// argument that figure 1 places; {package}, {section}, {type} (the section
// without its "@") and {option} the call's text arguments; {value} the text
// the node saw; {literal} the node as written; {detail} the store's reason;
// {line} ", line N" when figure 1 is a line; {stops} " (stops at byte N)"
// when figure 1 is a position; {kind} figure 1 as a kind of file; {errno}
// figure 1 as the system's error text.
#pragma once

#include "engine/reason.h"

struct dt_reason_phrase {
  int32_t code;
  const char *name;    // for JSON: stable, lower case, words joined by "-"
  int32_t figures;     // how many figures the code gives
  const char *phrase;
};

inline constexpr dt_reason_phrase dt_reason_phrases[DT_REASON_CODE_COUNT] = {
    {DT_REASON_NONE, "none", 0, "accepted"},
    {DT_REASON_REJECTED, "rejected", 0, "rejected"},
    {DT_REASON_ARGUMENT_MISSING, "argument-missing", 1, "missing the {arg}"},
    {DT_REASON_ARGUMENT_NOT_NUMBER, "argument-not-number", 1, "the {arg} is not a number"},
    {DT_REASON_ARGUMENT_NOT_TEXT, "argument-not-text", 1, "the {arg} is not a quoted text"},
    {DT_REASON_ARGUMENT_IGNORED, "argument-ignored", 1, "extra argument {1} ignored"},
    {DT_REASON_NO_ARGUMENT, "no-argument", 0, "no argument"},
    {DT_REASON_NONE_MATCHED, "none-matched", 1, "none of {1} matched"},
    {DT_REASON_ARGUMENT_REJECTED, "argument-rejected", 1, "argument {1} rejected it"},
    {DT_REASON_ARGUMENT_MATCHED, "argument-matched", 0, "its argument matched"},
    {DT_REASON_PIECE_REJECTED, "piece-rejected", 2, "piece {1} of {2} rejected"},
    {DT_REASON_NOT_THE_NUMBER, "not-the-number", 1, "not that number{stops}"},
    {DT_REASON_NOT_THE_TEXT, "not-the-text", 1, "differs at byte {1}"},
    {DT_REASON_NOT_WHOLE, "not-whole-number", 1, "not a whole number{stops}"},
    {DT_REASON_NOT_NUMBER, "not-number", 1, "not a number{stops}"},
    {DT_REASON_BELOW_MINIMUM, "below-minimum", 1, "below the minimum {1}"},
    {DT_REASON_ABOVE_MAXIMUM, "above-maximum", 1, "above the maximum {1}"},
    {DT_REASON_EMPTY_RANGE, "empty-range", 2, "no number lies from {1} to {2}"},
    {DT_REASON_INTEGER_START, "integer-start", 2, "begins with {byte}, not a digit or '-'"},
    {DT_REASON_UINTEGER_START, "uinteger-start", 2, "begins with {byte}, not a digit"},
    {DT_REASON_BAD_BASE, "bad-base", 1, "base {1} is not 2 to 36"},
    {DT_REASON_NEGATIVE, "negative", 0, "negative"},
    {DT_REASON_NOT_BOOL, "not-bool", 0, "not one of 0, off, false, no, disabled, 1, on, true, yes, enabled"},
    {DT_REASON_PORTS_REVERSED, "ports-reversed", 2, "the first port {1} is above the second {2}"},
    {DT_REASON_NO_DASH, "no-dash", 1, "no '-' after the first port (byte {1})"},
    {DT_REASON_TOO_SHORT, "too-short", 2, "{1} bytes, at least {2}"},
    {DT_REASON_TOO_LONG, "too-long", 2, "{1} bytes, at most {2}"},
    {DT_REASON_ODD_LENGTH, "odd-length", 1, "an odd number of digits ({1})"},
    {DT_REASON_NOT_HEX_DIGIT, "not-hex-digit", 2, "{byte} at byte {1} is not a hexadecimal digit"},
    {DT_REASON_WPA_KEY_LENGTH, "wpa-key-length", 1, "8 to 63 bytes or 64 hexadecimal digits; this is {1} bytes"},
    {DT_REASON_WEP_KEY_LENGTH, "wep-key-length", 1,
     "5 or 13 bytes or 10 or 26 hexadecimal digits; this is {1} bytes"},
    {DT_REASON_BYTE_NOT_ALLOWED, "byte-not-allowed", 2, "{byte} at byte {1} is not allowed"},
    {DT_REASON_EMPTY, "empty", 0, "empty"},
    {DT_REASON_IP4_PARTS, "ip4-parts", 1, "{1} parts, need 4"},
    {DT_REASON_IP4_PART_EMPTY, "ip4-part-empty", 1, "part {1} is empty"},
    {DT_REASON_IP4_LEADING_ZERO, "ip4-leading-zero", 1, "part {1} begins with 0"},
    {DT_REASON_IP4_PART_ABOVE, "ip4-part-above", 2, "part {1} is {2}, above 255"},
    {DT_REASON_IP6_GROUP_DIGITS, "ip6-group-digits", 1, "group {1} has more than 4 digits"},
    {DT_REASON_IP6_GROUPS, "ip6-groups", 1, "{1} groups, need 8"},
    {DT_REASON_IP6_GROUPS_AROUND_GAP, "ip6-groups-around-gap", 1, "{1} groups beside '::', at most 7"},
    {DT_REASON_IP6_SECOND_GAP, "ip6-second-gap", 1, "a second '::' at byte {1}"},
    {DT_REASON_IP6_LONE_COLON, "ip6-lone-colon", 1, "a single ':' at byte {1}"},
    {DT_REASON_IP6_IP4_PLACE, "ip6-ip4-place", 1, "an IPv4 part after {1} groups, at most 6"},
    {DT_REASON_PREFIX_ABOVE, "prefix-above", 2, "prefix {1} above {2}"},
    {DT_REASON_PREFIX_NOT_NUMBER, "prefix-not-number", 1, "the prefix is not a number{stops}"},
    {DT_REASON_PREFIX_NEGATIVE, "prefix-negative", 0, "the prefix is negative"},
    {DT_REASON_MASK_NOT_CONTIGUOUS, "mask-not-contiguous", 0, "ones are not contiguous"},
    {DT_REASON_MAC_BYTES, "mac-bytes", 1, "{1} of 6 bytes"},
    {DT_REASON_LABEL_EMPTY, "label-empty", 1, "label {1} is empty"},
    {DT_REASON_LABEL_LONG, "label-long", 2, "label {1} is {2} bytes, at most 63"},
    {DT_REASON_LAST_LABEL_LONG, "last-label-long", 2, "label {1} is {2} bytes, at most 255"},
    {DT_REASON_NO_SUCH_FILE, "no-such-file", 1, "no such file or directory"},
    {DT_REASON_PERMISSION_DENIED, "permission-denied", 1, "permission denied"},
    {DT_REASON_PATH_NOT_DIRECTORY, "path-not-directory", 1, "a part of the path is not a directory"},
    {DT_REASON_PATH_LOOP, "path-loop", 1, "too many levels of symbolic links"},
    {DT_REASON_PATH_TOO_LONG, "path-too-long", 1, "the path is too long"},
    {DT_REASON_STAT_FAILED, "stat-failed", 1, "cannot be examined: {errno}"},
    {DT_REASON_WRONG_KIND, "wrong-kind", 1, "is {kind}"},
    {DT_REASON_NO_MATCH, "no-match", 0, "no match"},
    {DT_REASON_PATTERN_SYNTAX, "pattern-syntax", 0, "pattern refused: not a valid extended regular expression"},
    {DT_REASON_PATTERN_BACK_REFERENCE, "pattern-back-reference", 0, "pattern refused: back-reference"},
    {DT_REASON_PATTERN_TOO_BIG, "pattern-too-big", 1, "pattern refused: over {1} states"},
    {DT_REASON_NO_STORE, "no-store", 0, "no configuration store could be opened"},
    {DT_REASON_NO_PACKAGE, "no-package", 0, "no package {package}"},
    {DT_REASON_PACKAGE_UNREADABLE, "package-unreadable", 1, "package {package} could not be read: {detail}{line}"},
    {DT_REASON_PACKAGE_MALFORMED, "package-malformed", 1, "package {package} is malformed: {detail}{line}"},
    {DT_REASON_NO_SECTION, "no-section", 0, "no section {section} in package {package}"},
    {DT_REASON_NO_SECTION_OF_TYPE, "no-section-of-type", 0, "no section of type {type} named {value}"},
    {DT_REASON_NO_OPTION, "no-option", 0, "section {section} has no option {option}"},
    {DT_REASON_OPTION_DIFFERS, "option-differs", 0, "option {option} does not hold {value}"},
    {DT_REASON_NO_OPTION_HOLDS, "no-option-holds", 0, "no option {option} of a section of type {type} holds {value}"},
    {DT_REASON_MAC_GROUP_DIGITS, "mac-group-digits", 1, "group {1} has more than 2 digits"},
    {DT_REASON_ARGUMENT_CLAMPED, "argument-clamped", 2, "the {arg} is read as {2}"},
    {DT_REASON_ARGUMENT_SKIPPED, "argument-skipped", 1, "the {arg} is not a number and is skipped"},
};

namespace dt_reason_phrase_rows {
constexpr bool in_order() {
  for (int32_t code = 0; code < DT_REASON_CODE_COUNT; ++code) {
    if (dt_reason_phrases[code].code != code || dt_reason_phrases[code].name == nullptr) return false;
  }
  return true;
}
static_assert(in_order(), "dt_reason_phrases has one row per reason code, in the codes' order");
}  // namespace dt_reason_phrase_rows
