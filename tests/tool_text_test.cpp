// The tool's writers of hostile text: JSON strings and terminal-safe text.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include <string>

#include "tests/joined.h"
#include "text/json.h"
#include "text/shown.h"
#include "text/utf8.h"

namespace {

template <typename Writer>
std::string written(Writer write, std::string_view text) {
  char *data = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&data, &size);
  write(out, text);
  fclose(out);
  std::string result(data, size);
  free(data);
  return result;
}

using stream_writer = void (*)(FILE *, std::string_view);
using buffer_writer = void (*)(byte_buffer &, std::string_view);

std::string json(std::string_view text) { return written(static_cast<stream_writer>(json_put_string), text); }
std::string shown(std::string_view text) { return written(static_cast<stream_writer>(put_shown), text); }

// The same into a buffer that starts in `start` bytes of the caller's own
// storage, so that most texts make it move to the heap midway.
std::string buffered(buffer_writer write, std::string_view text, size_t start = 3) {
  char room[16];
  byte_buffer b{room, 0, start, false};
  write(b, text);
  EXPECT_FALSE(b.failed);
  std::string result(b.data, b.used);
  byte_buffer_free(b);
  return result;
}
std::string json_buffered(std::string_view text) { return buffered(json_put_string, text); }
std::string shown_buffered(std::string_view text) { return buffered(put_shown, text); }

struct text_case {
  std::string_view text;
  const char *json;
  const char *shown;
};

const text_case CASES[] = {
    {"", "\"\"", ""},
    {"plain text 123", "\"plain text 123\"", "plain text 123"},
    {"quote \" and \\", "\"quote \\\" and \\\\\"", "quote \" and \\\\"},
    {"tab\tnl\ncr\r", "\"tab\\tnl\\ncr\\r\"", "tab\\tnl\\ncr\\r"},
    {"\x1b[2J\x07\x08\x0c", "\"\\u001b[2J\\u0007\\u0008\\u000c\"", "\\x1b[2J\\x07\\x08\\x0c"},
    {"del\x7f", "\"del\\u007f\"", "del\\x7f"},
    {"caf\xc3\xa9", "\"caf\xc3\xa9\"", "caf\\xc3\\xa9"},                   // UTF-8 as it stands
    {"\xe2\x82\xac \xf0\x9f\x98\x80", "\"\xe2\x82\xac \xf0\x9f\x98\x80\"", "\\xe2\\x82\\xac \\xf0\\x9f\\x98\\x80"},
    {"\xc2\x9b" "1m", "\"\\u009b1m\"", "\\xc2\\x9b1m"},                     // a C1 control (CSI)
    {"\xc2\x80\xc2\x9f\xc2\xa0", "\"\\u0080\\u009f\xc2\xa0\"", "\\xc2\\x80\\xc2\\x9f\\xc2\\xa0"},  // C1's ends; U+00A0 is text
    {"\xff\xfe", "\"\\udcff\\udcfe\"", "\\xff\\xfe"},                      // no UTF-8 at all
    {"\xc3", "\"\\udcc3\"", "\\xc3"},                                      // cut short
    {"\xc0\xaf", "\"\\udcc0\\udcaf\"", "\\xc0\\xaf"},                      // overlong "/"
    {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\"", "\\xed\\xa0\\x80"},      // a surrogate
    {"\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\"", "\\xf4\\x90\\x80\\x80"},  // above U+10FFFF
    {"\xe2\x82" "a", "\"\\udce2\\udc82a\"", "\\xe2\\x82a"},                // broken inside
};

TEST(ToolText, JsonAndShownForms) {
  for (const text_case &row : CASES) {
    EXPECT_EQ(json(row.text), row.json) << shown(row.text);
    EXPECT_EQ(shown(row.text), row.shown) << shown(row.text);
    EXPECT_EQ(json_buffered(row.text), row.json) << shown(row.text);
    EXPECT_EQ(shown_buffered(row.text), row.shown) << shown(row.text);
  }
}

// The buffered writers against the stream ones on random texts, short and
// past the pieces the stream form works in, of every kind of byte and of
// mostly plain text with a few others in it (so that some fall inside
// eight plain bytes and some at the ends of a run).
TEST(ToolText, BufferedFormsAreTheStreamForms) {
  uint32_t seed = 7;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  for (int round = 0; round < 3000; ++round) {
    const size_t length = round % 10 == 0 ? 200 + next() % 900 : next() % 24;
    const bool mostly_plain = round % 2 == 0;
    std::string text;
    for (size_t i = 0; i < length; ++i)
      text += static_cast<char>(mostly_plain && next() % 8 != 0 ? 'a' + next() % 26 : next() % 256);
    ASSERT_EQ(json_buffered(text), json(text)) << shown(text);
    // The stream form goes through the buffered one; shown_into is written
    // byte by byte apart from both.
    std::string alone(4 * text.size() + 1, '\0');
    alone.resize(shown_into(alone.data(), alone.size(), text));
    ASSERT_EQ(shown_buffered(text), alone) << shown(text);
    ASSERT_EQ(shown(text), alone) << shown(text);
  }
}

// Pieces written one after another land in order, across growths, and an
// empty one writes nothing.
TEST(ToolText, BufferKeepsEveryPieceInOrder) {
  char room[4];
  byte_buffer b{room, 0, sizeof room, false};
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    const std::string piece(static_cast<size_t>(i % 7), static_cast<char>('a' + i % 26));
    put_text(b, piece);
    put_byte(b, '|');
    put_bytes(b, "", 0);
    expected += piece + "|";
  }
  EXPECT_EQ(std::string(b.data, b.used), expected);
  EXPECT_TRUE(b.heap);
  byte_buffer_free(b);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.used, 0u);
}

// Once a growth has failed nothing more lands, not even what would fit.
TEST(ToolText, BufferDropsEverythingAfterALostPiece) {
  char room[64];
  byte_buffer b{room, 0, sizeof room, false};
  put_text(b, "kept");
  EXPECT_FALSE(byte_buffer_grow(b, SIZE_MAX - 8));
  EXPECT_TRUE(b.failed);
  put_byte(b, 'x');
  put_text(b, "more");
  EXPECT_EQ(std::string(b.data, b.used), "kept");
  byte_buffer_free(b);
}

TEST(ToolText, DecimalsWithTheirSign) {
  const struct {
    int64_t number;
    const char *text;
  } rows[] = {{0, "0"},
              {7, "7"},
              {-7, "-7"},
              {10, "10"},
              {-100, "-100"},
              {65535, "65535"},
              {INT64_MAX, "9223372036854775807"},
              {INT64_MIN, "-9223372036854775808"}};
  for (const auto &row : rows) {
    char room[2];
    byte_buffer b{room, 0, sizeof room, false};
    put_decimal(b, row.number);
    EXPECT_EQ(std::string(b.data, b.used), row.text);
    byte_buffer_free(b);
  }
}

// Every byte value, alone and after valid text: the terminal form holds
// printable ASCII only, the JSON form no control byte and no invalid UTF-8.
TEST(ToolText, NoRawControlOrInvalidByteLeaves) {
  for (int b = 0; b < 256; ++b) {
    for (const std::string &text : {std::string(1, static_cast<char>(b)),
                                    joined("x", std::string(1, static_cast<char>(b)), "\xc3\xa9")}) {
      for (const char c : shown(text)) {
        ASSERT_TRUE(c >= 0x20 && c <= 0x7e) << "byte " << b;
      }
      const std::string out = json(text);
      for (size_t at = 0; at < out.size();) {
        const auto byte = static_cast<unsigned char>(out[at]);
        ASSERT_TRUE(byte >= 0x20 && byte != 0x7f) << "byte " << b;
        const size_t length = utf8_sequence_length(out, at);
        ASSERT_NE(length, 0u) << "byte " << b;
        at += length;
      }
    }
  }
}

// A text handed as a slice of a longer one (a node of the expression, a
// piece of a list) is written as the same bytes alone would be: nothing past
// its end is read, though the bytes there would complete a sequence.
TEST(ToolText, WritersReadNothingPastTheText) {
  // Plain text first, which the writers take eight bytes at a time.
  const std::string whole = "plain text, 0123456789 caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\x9b";
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    const std::string_view slice(whole.data(), cut);
    const std::string alone(slice);
    EXPECT_EQ(json(slice), json(alone)) << cut;
    EXPECT_EQ(shown(slice), shown(alone)) << cut;
    EXPECT_EQ(json_buffered(slice), json(alone)) << cut;
    EXPECT_EQ(shown_buffered(slice), shown(alone)) << cut;
  }
}

// The terminal form reads back to the text, so two values never look alike.
TEST(ToolText, ShownReadsBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string out = shown(all + "\\x41\\");
  std::string back;
  for (size_t at = 0; at < out.size(); ++at) {
    if (out[at] != '\\') {
      back += out[at];
      continue;
    }
    const char kind = out[++at];
    if (kind == 'x') {
      back += static_cast<char>(strtol(out.substr(at + 1, 2).c_str(), nullptr, 16));
      at += 2;
    } else {
      back += kind == 't' ? '\t' : kind == 'n' ? '\n' : kind == 'r' ? '\r' : kind;
    }
  }
  EXPECT_EQ(back, all + "\\x41\\");
}

// The UTF-8 reader against glibc's decoder: every text of up to three bytes,
// and four-byte ones with every lead and second byte and the boundary bytes
// after them (glibc decodes beyond U+10FFFF, which no JSON reader takes).
TEST(ToolText, Utf8AgreesWithGlibc) {
  locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) GTEST_SKIP() << "C.UTF-8 is not installed here";
  const locale_t kept = uselocale(utf8);
  auto glibc_length = [](std::string_view text) -> size_t {
    mbstate_t state{};
    wchar_t wide;
    const size_t n = mbrtowc(&wide, text.data(), text.size(), &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) return 0;
    if (static_cast<uint32_t>(wide) > 0x10ffff) return 0;
    return n == 0 ? 1 : n;
  };
  const unsigned char boundaries[] = {0x00, 0x41, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xff};
  int compared = 0;
  char bytes[4] = {};
  auto compare = [&](size_t length) {
    const std::string_view text(bytes, length);
    ASSERT_EQ(utf8_sequence_length(text, 0), glibc_length(text))
        << shown(text);
    ++compared;
  };
  for (int a = 1; a < 256; ++a) {
    bytes[0] = static_cast<char>(a);
    if (a < 0xc0) {
      compare(1);
      continue;
    }
    for (int b = 0; b < 256; ++b) {
      bytes[1] = static_cast<char>(b);
      if (a < 0xe0) {
        compare(2);
        continue;
      }
      for (int c = 0; c < 256; ++c) {
        bytes[2] = static_cast<char>(c);
        if (a < 0xf0) {
          compare(3);
          continue;
        }
        if (c % 16 != 0 && c % 16 != 15) continue;
        for (const unsigned char d : boundaries) {
          bytes[3] = static_cast<char>(d);
          compare(4);
        }
      }
    }
  }
  uselocale(kept);
  freelocale(utf8);
  EXPECT_GT(compared, 1000000);
}

}  // namespace
