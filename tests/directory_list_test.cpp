// The --confdir-from reader: one directory a line, CR before a line end
// and blank lines dropped, a NUL byte or an over-long line a fault with its
// line, whatever pieces the stream comes in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/directory_list_model.h"
#include "tests/splitmix.h"

using namespace std::literals;

// Found by gtest beside the record (its namespace).
static void PrintTo(const list_model &m, std::ostream *os) {
  for (const std::string &d : m.directories) *os << '[' << d.size() << ':' << d.substr(0, 40) << ']';
  *os << " fault " << static_cast<int>(m.fault) << " at line " << m.line;
}

namespace {

const std::string longest(DIRECTORY_LINE_LIMIT, 'd');

const struct {
  std::string text;
  list_model want;
} cases[] = {
    {"", {}},
    {"a\nb\n", {{"a", "b"}}},
    {"a\nb", {{"a", "b"}}},
    {"a\r\n\r\n\nb\r", {{"a", "b"}}},
    {"\n\n\n", {}},
    {"a\rb\n", {{"a\rb"}}},  // a CR inside a name is part of it
    {"a\r\r\n", {{"a\r"}}},  // one CR is dropped, as a line end brings one
    {" a \n", {{" a "}}},
    {"a\n\0\nb\n"s, {{"a"}, list_fault::nul_byte, 2}},
    {"\0a\n"s, {{}, list_fault::nul_byte, 1}},
    {"a\nb\0"s, {{"a"}, list_fault::nul_byte, 2}},
    {"a\n\nb\0c\nd\n"s, {{"a"}, list_fault::nul_byte, 3}},
    {longest + "\n", {{longest}}},
    {longest + "\r\n", {{longest}}},
    {longest, {{longest}}},
    {longest + "\r", {{longest}}},
    {"a\n" + longest + "d\n", {{"a"}, list_fault::too_long, 2}},
    {"a\n" + longest + "d", {{"a"}, list_fault::too_long, 2}},
    {longest + "\r\r\n", {{}, list_fault::too_long, 1}},
    {std::string(1 << 20, 'x'), {{}, list_fault::too_long, 1}},
    // The first fault by byte, whatever the reads: a NUL past the room of a
    // line is after its fault, one within it is its fault.
    {longest + "\rdd\0\n"s, {{}, list_fault::too_long, 1}},
    {"a\n" + longest + "dd\0"s, {{"a"}, list_fault::too_long, 2}},
    {longest + "\0dd\n"s, {{}, list_fault::nul_byte, 1}},
    {"a\n" + longest.substr(1) + "\0"s + std::string(9000, 'x'), {{"a"}, list_fault::nul_byte, 2}},
    {"a\n" + longest + "d\0"s, {{"a"}, list_fault::too_long, 2}},
    {"a\n" + longest + "\0"s, {{"a"}, list_fault::nul_byte, 2}},
    {"a\n\0"s + longest + "dd", {{"a"}, list_fault::nul_byte, 2}},
};

TEST(DirectoryList, LinesAndFaults) {
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 60)));
    EXPECT_EQ(model_of_list(c.text), c.want) << "the model";
    for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{4096}, c.text.size() + 1}) {
      SCOPED_TRACE(piece);
      EXPECT_EQ(read_list(c.text, [piece] { return piece; }), c.want);
    }
  }
}

// Lists of names, blank lines, CRs, NULs and lines about the limit, fed in
// pieces of random sizes: the reader answers as the model of the whole text.
TEST(DirectoryList, RandomListsAsTheModel) {
  splitmix random{27};
  int seen[3] = {};  // lists that end well, on a NUL, on a long line
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const uint32_t lines = random.below(12);
    for (uint32_t i = 0; i < lines; ++i) {
      switch (random.below(9)) {
        case 0: break;  // blank
        case 1: text += '\r'; break;
        case 2: text.append(DIRECTORY_LINE_LIMIT - 1 + random.below(4), 'L'); break;
        case 3: text += random.chance(50) ? "a\0b"s : "\0"s; break;
        case 7: text.append(DIRECTORY_LINE_LIMIT - 2 + random.below(6), 'N').append(1, '\0'); break;
        case 4: text.append(random.below(3) * 40000, 'H'); break;
        default:
          for (uint32_t n = 1 + random.below(12); n > 0; --n) text += random.pick("abc/._- \r\t\x7f\xc3");
      }
      if (random.chance(90) || i + 1 < lines) text += random.chance(30) ? "\r\n" : "\n";
    }
    SCOPED_TRACE(round);
    const list_model want = model_of_list(text);
    ++seen[static_cast<int>(want.fault)];
    EXPECT_EQ(read_list(text, [&random] { return size_t{1} + random.below(random.chance(50) ? 8 : 9000); }), want);
  }
  for (int kind : seen) EXPECT_GT(kind, 300) << "each ending is met often";
}

// A stream's count of lines is unbounded: the memory is what is kept.
TEST(DirectoryList, ManyLinesStream) {
  directory_list list;
  const std::string block = "/srv/tree\n\n\r\n";
  for (int i = 0; i < 200000; ++i) ASSERT_TRUE(directory_list_feed(&list, block.data(), block.size()));
  ASSERT_TRUE(directory_list_finish(&list));
  EXPECT_EQ(list.count, 200000u);
  EXPECT_EQ(list.line, 600001);
  EXPECT_LE(list.room, size_t{4} << 20);
  directory_list_free(&list);
}

}  // namespace
