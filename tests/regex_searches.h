// The regex checker's two searches on one compiled pattern: the bit-parallel
// search, for the programs marked one_word, and the general simulation,
// which runs every program. Where both run, they must agree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "checkers/regex_bit_parallel.h"
#include "checkers/regex_match.h"

struct regex_searches {
  regex_status status;  // of compiling the checker's "^" + raw + "$"
  bool one_word;        // both searches ran; else only `general`
  bool bits;            // the bit-parallel answer
  bool general;         // the general simulation's
};

// A one_word program has at most 64 states; the room holds more, so that a
// program just past that is compiled and seen not to be one. A pattern that
// needs more than the room is answered REGEX_NO_ROOM, with nothing compared.
inline regex_searches both_searches(std::string_view raw, std::string_view value) {
  constexpr int32_t capacity = 256;
  std::vector<uint64_t> bytes((regex_room_bytes(capacity) + 7) / 8);
  const regex_room room = regex_room_in(bytes.data(), capacity);
  std::string text = "^";
  text.append(raw);
  text += '$';
  regex_program program{};
  regex_searches out{regex_compile(text, room, &program), false, false, false};
  if (out.status != REGEX_OK) return out;
  out.one_word = program.one_word;
  if (program.one_word) out.bits = regex_search_one_word(program, room, value);
  regex_program general = program;
  general.one_word = false;  // regex_search takes the general path
  out.general = regex_search(general, room, value);
  return out;
}
