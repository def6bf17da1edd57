// A malformed expression in words: what the compiler's notes name, the
// token, the nearest datatype name. The tool and the schema library word
// a fault alike through these.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string_view>

#include "engine/compiler.h"

enum class fault_kind { other, too_long, unterminated, end, unknown_name, after_name, after_literal };

// The node count stops here (its work grows with it); more is told as
// "or more".
constexpr int32_t COUNTED_AT_MOST = 100;

struct syntax_fault {
  fault_kind kind = fault_kind::other;
  std::string_view token;          // what the fault is about, as written
  const char *suggestion = nullptr;
  int32_t nodes = 0;                // too long: how many the text makes
  std::string_view before;          // the name or literal the found token follows
  std::string_view found;           // what stands where something else was expected
  bool quote_again = false;         // unterminated: the quote comes again later
};

syntax_fault describe_syntax_fault(const char *code, const dt_compile_notes &notes);

// The phrase for the fault into `buffer` (zero-terminated when size > 0;
// the expression's bytes as they are), snprintf's way: the whole length.
// `message` is the engine's line, told when no better phrase is known.
size_t word_syntax_fault(char *buffer, size_t size, const syntax_fault &f, const char *message);
