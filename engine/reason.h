// Why a node rejected a value: a code and up to two figures, told only to an
// evaluation observer (observer.h). The engine formats no text; the tool
// words each code (cli/reason_text.h). Positions count bytes of the value
// from 1. Append new codes at the end: the numbers are stable.
#pragma once

#include <stdint.h>

enum dt_reason_code : int32_t {
  DT_REASON_NONE = 0,      // no fault found: the value is accepted
  DT_REASON_REJECTED = 1,  // rejected, and no finer reason was found

  // The call's own arguments; figure 0 is the argument's place, from 1.
  DT_REASON_ARGUMENT_MISSING = 2,
  DT_REASON_ARGUMENT_NOT_NUMBER = 3,
  DT_REASON_ARGUMENT_NOT_TEXT = 4,
  DT_REASON_ARGUMENT_IGNORED = 5,  // a note on a call with more arguments than it reads

  // Combinators, from what they evaluated.
  DT_REASON_NO_ARGUMENT = 6,          // nothing to evaluate
  DT_REASON_NONE_MATCHED = 7,         // "or": figure 0 arguments tried
  DT_REASON_ARGUMENT_REJECTED = 8,    // "and", "neg": figure 0 the argument's place
  DT_REASON_ARGUMENT_MATCHED = 9,     // "not"
  DT_REASON_PIECE_REJECTED = 10,      // "list": piece figure 0 of figure 1

  // Literals.
  DT_REASON_NOT_THE_NUMBER = 11,  // figure 0: where the reading stops (0: it reads a number)
  DT_REASON_NOT_THE_TEXT = 12,    // figure 0: the first byte that differs

  // Numbers.
  DT_REASON_NOT_WHOLE = 13,          // figure 0: where the reading stops
  DT_REASON_NOT_NUMBER = 14,         // figure 0: where the reading stops
  DT_REASON_BELOW_MINIMUM = 15,      // figure 0: the minimum
  DT_REASON_ABOVE_MAXIMUM = 16,      // figure 0: the maximum
  DT_REASON_EMPTY_RANGE = 17,        // figures: the bounds, the lower above the upper
  DT_REASON_INTEGER_START = 18,      // figure 0: the first byte, no digit or "-"
  DT_REASON_UINTEGER_START = 19,     // figure 0: the first byte, no digit
  DT_REASON_BAD_BASE = 20,           // figure 0: the base
  DT_REASON_NEGATIVE = 21,
  DT_REASON_NOT_BOOL = 22,
  DT_REASON_PORTS_REVERSED = 23,     // figures: the first port, the second
  DT_REASON_NO_DASH = 24,            // figure 0: where a "-" should stand

  // Lengths and bytes.
  DT_REASON_TOO_SHORT = 25,          // figures: the length, the minimum
  DT_REASON_TOO_LONG = 26,           // figures: the length, the maximum
  DT_REASON_ODD_LENGTH = 27,         // figure 0: the length
  DT_REASON_NOT_HEX_DIGIT = 28,      // figures: position, byte
  DT_REASON_WPA_KEY_LENGTH = 29,     // figure 0: the length
  DT_REASON_WEP_KEY_LENGTH = 30,     // figure 0: the length after any "s:"
  DT_REASON_BYTE_NOT_ALLOWED = 31,   // figures: position, byte
  DT_REASON_EMPTY = 32,

  // IPv4 addresses.
  DT_REASON_IP4_PARTS = 33,          // figure 0: how many parts
  DT_REASON_IP4_PART_EMPTY = 34,     // figure 0: the part, from 1
  DT_REASON_IP4_LEADING_ZERO = 35,   // figure 0: the part
  DT_REASON_IP4_PART_ABOVE = 36,     // figures: the part, its value

  // IPv6 addresses.
  DT_REASON_IP6_GROUP_DIGITS = 37,   // figure 0: the group, from 1
  DT_REASON_IP6_GROUPS = 38,         // figure 0: how many groups, without "::"
  DT_REASON_IP6_GROUPS_AROUND_GAP = 39,  // figure 0: how many groups beside "::"
  DT_REASON_IP6_SECOND_GAP = 40,     // figure 0: position of the second "::"
  DT_REASON_IP6_LONE_COLON = 41,     // figure 0: its position
  DT_REASON_IP6_IP4_PLACE = 42,      // figure 0: groups before the IPv4 part

  // Prefix lengths and netmasks.
  DT_REASON_PREFIX_ABOVE = 43,       // figures: the prefix, the most allowed
  DT_REASON_PREFIX_NOT_NUMBER = 44,  // figure 0: where the reading stops
  DT_REASON_PREFIX_NEGATIVE = 45,
  DT_REASON_MASK_NOT_CONTIGUOUS = 46,

  // Ethernet addresses.
  DT_REASON_MAC_BYTES = 47,          // figure 0: how many bytes were read

  // Host names.
  DT_REASON_LABEL_EMPTY = 48,        // figure 0: the label, from 1
  DT_REASON_LABEL_LONG = 49,         // figures: the label, its length (at most 63)
  DT_REASON_LAST_LABEL_LONG = 50,    // figures: the label, its length (at most 255)

  // Paths.
  DT_REASON_NO_SUCH_FILE = 51,
  DT_REASON_PERMISSION_DENIED = 52,
  DT_REASON_PATH_NOT_DIRECTORY = 53,  // a part of the path is no directory
  DT_REASON_PATH_LOOP = 54,
  DT_REASON_PATH_TOO_LONG = 55,
  DT_REASON_STAT_FAILED = 56,        // figure 0: errno
  DT_REASON_WRONG_KIND = 57,         // figure 0: a dt_file_kind

  // Regular expressions.
  DT_REASON_NO_MATCH = 58,
  DT_REASON_PATTERN_SYNTAX = 59,
  DT_REASON_PATTERN_BACK_REFERENCE = 60,
  DT_REASON_PATTERN_TOO_BIG = 61,    // figure 0: the most states

  // The configuration store; names are the call's arguments.
  DT_REASON_NO_STORE = 62,
  DT_REASON_NO_PACKAGE = 63,
  DT_REASON_PACKAGE_UNREADABLE = 64,  // figure 0: line or 0; detail: the store's reason
  DT_REASON_PACKAGE_MALFORMED = 65,   // figure 0: line; detail: the store's reason
  DT_REASON_NO_SECTION = 66,
  DT_REASON_NO_SECTION_OF_TYPE = 67,  // no section of the type has the value as name
  DT_REASON_NO_OPTION = 68,           // the section has no such option
  DT_REASON_OPTION_DIFFERS = 69,      // the option's value or items are others
  DT_REASON_NO_OPTION_HOLDS = 70,     // no section of the type has the option with the value

  DT_REASON_MAC_GROUP_DIGITS = 71,   // figure 0: the group with more than two digits

  // Notes on a call's arguments, the answer unchanged.
  DT_REASON_ARGUMENT_CLAMPED = 72,   // figures: the argument's place, the 32-bit whole number read
  DT_REASON_ARGUMENT_SKIPPED = 73,   // figure 0: the place of an optional bound that is no number

  DT_REASON_CODE_COUNT = 74,
};

// What a path is, when it is not the kind asked for.
enum dt_file_kind : int32_t {
  DT_FILE_REGULAR = 1,
  DT_FILE_DIRECTORY = 2,
  DT_FILE_CHARACTER_DEVICE = 3,
  DT_FILE_BLOCK_DEVICE = 4,
  DT_FILE_FIFO = 5,
  DT_FILE_SOCKET = 6,
  DT_FILE_OTHER = 7,
};

struct dt_reason {
  int32_t code;         // a dt_reason_code
  int64_t figures[2];   // what the code says they are; 0 otherwise
  const char *detail;   // a constant text of the store's, or null
};
