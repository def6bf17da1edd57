// The bit-parallel matcher for programs of up to 64 states: the states as
// bits of one word. It runs what the compiler marks one_word.
#pragma once

#include <string_view>

#include "checkers/regex_program.h"

// Marks `program` (its states in `code`, `assertions` of them assertions)
// one_word when the bit-parallel search can run it: at most 64 states,
// every path from the start passing "^" first, and no assertion but the
// "^"s leading it and the "$"s ending it. Sets body and ends for it.
void regex_mark_one_word(const regex_inst *code, int32_t assertions, regex_program *program);

// regex_search for a program marked one_word, in one 64-bit word.
bool regex_search_one_word(const regex_program &program, const regex_room &room, std::string_view value);
