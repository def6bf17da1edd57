// Whether text is one JSON value (RFC 8259) and nothing else, with strings
// of well-formed UTF-8: what a reader of the tool's JSON and SARIF output
// must be able to take, whatever bytes went into it.
#pragma once

#include <stddef.h>

#include <string_view>

// Checks text by recursive descent, building nothing: one cursor moves forward over the bytes, and
// the first character of a value picks the routine that must consume it. Arrays and objects
// recurse through their contents, while strings are walked byte by byte. A refusal goes straight
// up to the caller and the cursor is never set back, so an instance serves for one pass.
class json_check {
 public:
  static bool whole(std::string_view text) {
    json_check c{text};
    c.space();
    if (!c.value(0)) return false;
    c.space();
    // Anything left after the value fails here, such as the second value in "1 2".
    return c.at == text.size();
  }

 private:
  std::string_view text;
  size_t at = 0;

  explicit json_check(std::string_view t) : text(t) {}
  bool more() const { return at < text.size(); }
  unsigned char peek() const { return static_cast<unsigned char>(text[at]); }
  bool take(char c) {
    if (!more() || text[at] != c) return false;
    ++at;
    return true;
  }
  void space() {
    while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at;
  }
  // The callers have seen a byte at the cursor, so substr starts within the text; near the end it
  // yields a shorter piece, which compares unequal.
  bool word(std::string_view w) {
    if (text.substr(at, w.size()) != w) return false;
    at += w.size();
    return true;
  }
  bool digits() {
    const size_t from = at;
    while (more() && peek() >= '0' && peek() <= '9') ++at;
    return at > from;
  }
  bool number() {
    take('-');
    // A leading zero stands alone: "01" stops after the 0, and the leftover 1 is refused by
    // whichever caller comes next.
    if (take('0')) {
    } else if (!digits()) {
      return false;
    }
    if (take('.') && !digits()) return false;
    if (more() && (peek() == 'e' || peek() == 'E')) {
      ++at;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    return true;
  }
  // One UTF-8 sequence of 2 to 4 bytes, well formed (no overlong form, no
  // surrogate, nothing past U+10FFFF).
  bool utf8() {
    const unsigned char lead = peek();
    // Counts the bytes that follow the lead: 0xe2 gives 2, so the cursor later moves by 3. A stray
    // continuation byte, 0xc0, 0xc1 or anything above 0xf4 gives -1.
    int count = lead >= 0xc2 && lead <= 0xdf ? 1 : lead >= 0xe0 && lead <= 0xef ? 2 : lead >= 0xf0 && lead <= 0xf4 ? 3 : -1;
    if (count < 0 || at + static_cast<size_t>(count) >= text.size()) return false;
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    // These four leads narrow the second byte: 0xed 0xa0 would begin U+D800, and 0xf4 0x90 would
    // begin U+110000.
    if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) || (lead == 0xf0 && second < 0x90) ||
        (lead == 0xf4 && second > 0x8f))
      return false;
    for (int i = 1; i <= count; ++i)
      if ((static_cast<unsigned char>(text[at + static_cast<size_t>(i)]) & 0xc0) != 0x80) return false;
    at += static_cast<size_t>(count) + 1;
    return true;
  }
  bool string() {
    if (!take('"')) return false;
    while (more()) {
      const unsigned char c = peek();
      if (c == '"') return ++at, true;
      if (c < 0x20) return false;
      if (c >= 0x80) {
        if (!utf8()) return false;
        continue;
      }
      ++at;
      if (c != '\\') continue;
      if (!more()) return false;
      const char e = text[at++];
      if (e == 'u') {
        for (int i = 0; i < 4; ++i, ++at)
          if (!more() || !((peek() >= '0' && peek() <= '9') || (peek() >= 'a' && peek() <= 'f') ||
                           (peek() >= 'A' && peek() <= 'F')))
            return false;
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }
  bool value(int depth) {
    // The outermost value has depth 0, so one inside 65 brackets is refused; this bounds the
    // recursion.
    if (depth > 64 || !more()) return false;
    switch (peek()) {
      case '"': return string();
      case '{': return members(depth, '}');
      case '[': return members(depth, ']');
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }
  // An object's members or an array's items, from the opening bracket.
  bool members(int depth, char close) {
    ++at;
    space();
    if (take(close)) return true;
    for (;;) {
      if (close == '}') {
        if (!string()) return false;
        space();
        if (!take(':')) return false;
        space();
      }
      // After a comma a value must follow, so "[1,]" fails here on the bracket.
      if (!value(depth + 1)) return false;
      space();
      if (take(close)) return true;
      if (!take(',')) return false;
      space();
    }
  }
};
