// Running a compiled regular expression over a value, and the whole check:
// compile, search, release.
#pragma once

#include <string_view>

#include "checkers/regex_bit_parallel.h"
#include "checkers/regex_compile.h"

// Whether the program matches somewhere in `value` (regexec's search), in
// time linear in the value's length and memory in the room.
bool regex_search(const regex_program &program, const regex_room &room, std::string_view value);

// The checker's answer for the pattern "^" + `raw` + "$": REGEX_OK with
// *matched set, or why the pattern is refused. `copies_assertion`, when
// given, learns the compiled program's flag of that name.
regex_status regex_anchored_match(std::string_view raw, std::string_view value, bool *matched,
                                  bool *copies_assertion = nullptr);
