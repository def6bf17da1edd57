// The store's reader, fed buffers: tokens, quotes, comments, statements,
// anonymous names and the texts it must refuse whole.
#include <gtest/gtest.h>
#include <string.h>

#include <chrono>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "tests/joined.h"
#include "platform/uci/reader.h"
#include "platform/uci/uci.h"

using namespace std::literals;

namespace {

// One line per section: "name(type)" or "@type" when anonymous, then each
// option as name='text' or name=['item',...]. Checks the links on the way.
std::string dump(const uci_package *package) {
  std::string out;
  EXPECT_EQ(package->e.type, UCI_TYPE_PACKAGE);
  const uci_element *last_section = nullptr;
  for (uci_element *e = package->sections.first; e != nullptr; e = e->next) {
    last_section = e;
    const uci_section *section = uci_to_section(e);
    EXPECT_EQ(e->type, UCI_TYPE_SECTION);
    EXPECT_EQ(section->package, package);
    if (!out.empty()) out += "\n";
    out += section->anonymous ? joined("@", section->type) : joined(e->name, "(", section->type, ")");
    const uci_element *last_option = nullptr;
    for (uci_element *o = section->options.first; o != nullptr; o = o->next) {
      last_option = o;
      const uci_option *option = uci_to_option(o);
      EXPECT_EQ(o->type, UCI_TYPE_OPTION);
      EXPECT_EQ(option->section, section);
      out += joined(" ", o->name, "=");
      if (option->type == UCI_TYPE_STRING) {
        out += joined("'", option->v.string, "'");
        continue;
      }
      EXPECT_EQ(option->type, UCI_TYPE_LIST);
      out += "[";
      const uci_element *last_item = nullptr;
      for (const uci_element *item = option->v.list.first; item != nullptr; item = item->next) {
        EXPECT_EQ(item->type, UCI_TYPE_ITEM);
        out += joined(last_item != nullptr ? ",'" : "'", item->name, "'");
        last_item = item;
      }
      EXPECT_EQ(option->v.list.last, last_item);
      out += "]";
    }
    EXPECT_EQ(section->options.last, last_option);
  }
  EXPECT_EQ(package->sections.last, last_section);
  return out;
}

struct parse_case {
  std::string_view text;
  const char *expected;  // the dump; null when the text is malformed
};

const parse_case parse_cases[] = {
    {""sv, ""},
    {"# nothing but a comment\n\n \t \n"sv, ""},
    {"config interface 'lan'\n\toption proto 'static'\n\tlist dns '1.1.1.1'\n\tlist dns '9.9.9.9'\n"sv,
     "lan(interface) proto='static' dns=['1.1.1.1','9.9.9.9']"},
    {"config route\n\toption target '10.0.0.0/8'\n"sv, "@route target='10.0.0.0/8'"},
    // No newline at the end; CRLF lines; blanks anywhere between words.
    {"config t 'n'\n option a b"sv, "n(t) a='b'"},
    {"config t 'n'\r\n\toption a 'b'\r\n"sv, "n(t) a='b'"},
    {"  config\tt \t n  \n\t\toption   a\t\t'b'   \n"sv, "n(t) a='b'"},
    // Quotes: single ones keep every byte, double ones take backslash
    // escapes, bare words keep their backslashes, pieces join.
    {"config t n\noption a 'x\\y\"z'\n"sv, "n(t) a='x\\y\"z'"},
    {"config t n\noption a \"x\\\"y\\\\z\\n\"\n"sv, "n(t) a='x\"y\\zn'"},
    {"config t n\noption a c:\\dir\\\n"sv, "n(t) a='c:\\dir\\'"},
    {"config t n\noption a 'it'\"'\"'s'\n"sv, "n(t) a='it's'"},
    {"config t n\noption a pre'mid dle'\"post\"\n"sv, "n(t) a='premid dlepost'"},
    {"config t n\noption a ''\n"sv, "n(t) a=''"},
    {"config t n\noption a 'two\nlines'\n"sv, "n(t) a='two\nlines'"},
    {"config 't' \"n\"\noption \"a\" b\n"sv, "n(t) a='b'"},
    {"'config' t n\n"sv, "n(t)"},
    {"config t n\n''''option a b\n"sv, "n(t) a='b'"},
    // A value over lines, then more on its last line.
    {"config t n\noption a 'x\ny' # c\noption b \"p\nq\"r\noption c d\n"sv, "n(t) a='x\ny' b='p\nqr' c='d'"},
    // '#' begins a comment only where a word could begin.
    {"config t n # a comment\noption a b#c # and another\noption c '#d'\n"sv,
     "n(t) a='b#c' c='#d'"},
    {"config t n\n#option a b\n   # option c d\n"sv, "n(t)"},
    // A repeated option replaces in place; list appends; a list over an
    // option starts from its value; an option over a list replaces it.
    {"config t n\noption a 1\noption b 2\noption a 3\n"sv, "n(t) a='3' b='2'"},
    {"config t n\nlist a 1\nlist a 2\nlist a 1\n"sv, "n(t) a=['1','2','1']"},
    {"config t n\noption a 1\nlist a 2\n"sv, "n(t) a=['1','2']"},
    {"config t n\nlist a 1\nlist a 2\noption a 3\nlist a 4\n"sv, "n(t) a=['3','4']"},
    {"config t n\nlist a ''\n"sv, "n(t) a=['']"},
    // Options of equal names in other sections are their own.
    {"config t n\noption a 1\nconfig t m\noption a 2\n"sv, "n(t) a='1'\nm(t) a='2'"},
    // A name seen before reopens its section, in its first place.
    {"config t n\noption a 1\nconfig t m\nconfig t n\noption b 2\noption a 3\n"sv,
     "n(t) a='3' b='2'\nm(t)"},
    {"config t\noption a 1\nconfig t\noption a 2\n"sv, "@t a='1'\n@t a='2'"},
    // Types may hold '-'; names are letters, digits and '_'.
    {"config my-type Name_9\noption opt_1 x\n"sv, "Name_9(my-type) opt_1='x'"},
    {"package 'network'\nconfig t n\n"sv, "n(t)"},
    {"# first\npackage net-work\n"sv, ""},
    // Unterminated quotes, NUL bytes.
    {"config t 'n\n"sv, nullptr},
    {"config t n\noption a \"b\n"sv, nullptr},
    {"config t n\noption a \"b\\\""sv, nullptr},
    {"config t n\noption a \"b\\"sv, nullptr},
    {"config t n\noption a 'b'c'\n"sv, nullptr},
    {"config t n\noption a b\0c\n"sv, nullptr},
    {"config t n\noption a 'b\0c'\n"sv, nullptr},
    {"config t n\noption a \"b\\\0\"\n"sv, nullptr},
    {"config t n\n# a comment \0 with a NUL\n"sv, nullptr},
    {"\0"sv, nullptr},
    // Options outside any section.
    {"option a b\n"sv, nullptr},
    {"list a b\nconfig t n\n"sv, nullptr},
    {"package p\noption a b\n"sv, nullptr},
    // Lines it cannot parse.
    {"bogus\n"sv, nullptr},
    {"configure t n\n"sv, nullptr},
    {"CONFIG t n\n"sv, nullptr},
    {"config\n"sv, nullptr},
    {"config t n extra\n"sv, nullptr},
    {"config t n\noption a\n"sv, nullptr},
    {"config t n\noption a b c\n"sv, nullptr},
    {"config t n\noption a # the value is a comment\n"sv, nullptr},
    {"config t n\nlist a\n"sv, nullptr},
    {"config t n\noption\n"sv, nullptr},
    {"config t 'a-b'\n"sv, nullptr},
    {"config t 'a.b'\n"sv, nullptr},
    {"config t ''\n"sv, nullptr},
    {"config '' n\n"sv, nullptr},
    {"config 't.x' n\n"sv, nullptr},
    {"config t n\noption 'a-b' x\n"sv, nullptr},
    {"config t n\noption '' x\n"sv, nullptr},
    {"config t n\noption 'a b' x\n"sv, nullptr},
    // A name reused for another type.
    {"config t n\nconfig u n\n"sv, nullptr},
    // Package lines: once, before any section, with a name.
    {"package\n"sv, nullptr},
    {"package a b\n"sv, nullptr},
    {"package 'a/b'\n"sv, nullptr},
    {"package ''\n"sv, nullptr},
    {"package a\npackage a\n"sv, nullptr},
    {"config t n\npackage a\n"sv, nullptr},
    // Binary garbage.
    {"\x7f" "ELF\x02\x01\x01\n"sv, nullptr},
    {"\xff\xfe" "c\0o\0n\0"sv, nullptr},
    {"config t n\n\x01\x02\x03\n"sv, nullptr},
};

TEST(StoreReader, Statements) {
  for (const parse_case &c : parse_cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    uci_package *package = reinterpret_cast<uci_package *>(&package);  // must be cleared
    const int status = uci_parse_buffer("p", c.text.data(), c.text.size(), &package);
    if (c.expected == nullptr) {
      EXPECT_EQ(status, UCI_ERR_PARSE);
      EXPECT_EQ(package, nullptr);
      continue;
    }
    ASSERT_EQ(status, UCI_OK);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(dump(package), c.expected);
    uci_package_free(package);
  }
}

// The reader ends names and values inside its own copy of the text.
TEST(StoreReader, CallersTextIsLeftAlone) {
  const std::string original = "config t 'n'\n\toption a \"b\\\"c\" # x\n\tlist l one\n";
  std::string text = original;
  uci_package *package = nullptr;
  ASSERT_EQ(uci_parse_buffer("p", text.data(), text.size(), &package), UCI_OK);
  EXPECT_EQ(text, original);
  EXPECT_EQ(dump(package), "n(t) a='b\"c' l=['one']");
  uci_package_free(package);
}

TEST(StoreReader, PackageNameComesFromTheCaller) {
  const std::string_view text = "package 'other'\nconfig t n\n";
  uci_package *package = nullptr;
  ASSERT_EQ(uci_parse_buffer("net-1_x", text.data(), text.size(), &package), UCI_OK);
  EXPECT_STREQ(package->e.name, "net-1_x");
  uci_package_free(package);

  for (const char *name : {"", ".", "..", "../p", "a/b", "a.b", "a b", "p\n"}) {
    package = reinterpret_cast<uci_package *>(&package);
    EXPECT_EQ(uci_parse_buffer(name, text.data(), text.size(), &package), UCI_ERR_INVAL) << name;
    EXPECT_EQ(package, nullptr);
  }
  EXPECT_EQ(uci_parse_buffer(nullptr, text.data(), text.size(), &package), UCI_ERR_INVAL);
  EXPECT_EQ(uci_parse_buffer("p", nullptr, 1, &package), UCI_ERR_INVAL);
  EXPECT_EQ(uci_parse_buffer("p", text.data(), text.size(), nullptr), UCI_ERR_INVAL);
  ASSERT_EQ(uci_parse_buffer("p", nullptr, 0, &package), UCI_OK);
  EXPECT_EQ(package->sections.first, nullptr);
  uci_package_free(package);
  uci_package_free(nullptr);
}

// The names of a package's sections, in order.
std::string section_names(const std::string &text) {
  uci_package *package = nullptr;
  EXPECT_EQ(uci_parse_buffer("p", text.data(), text.size(), &package), UCI_OK);
  if (package == nullptr) return "";
  std::string names;
  for (uci_element *e = package->sections.first; e != nullptr; e = e->next)
    names += joined(names.empty() ? "" : " ", e->name);
  uci_package_free(package);
  return names;
}

bool is_generated_name(std::string_view name, unsigned position) {
  static constexpr char digits[] = "0123456789abcdef";
  if (name.size() != 9 || name.substr(0, 3) != "cfg") return false;
  for (char c : name.substr(3))
    if (strchr(digits, c) == nullptr || c == '\0') return false;
  return name[3] == digits[(position >> 4) & 15] && name[4] == digits[position & 15];
}

TEST(StoreReader, AnonymousSectionNames) {
  std::string text;
  for (unsigned i = 0; i < 600; ++i) text += i % 3 == 0 ? joined("config t n", std::to_string(i), "\n") : "config t\n";
  const std::string names = section_names(text);
  EXPECT_EQ(section_names(text), names) << "the same file, the same names";

  std::set<std::string> seen;
  unsigned position = 0;
  for (size_t at = 0; at <= names.size(); ++position) {
    const size_t stop = names.find(' ', at) == std::string::npos ? names.size() : names.find(' ', at);
    const std::string name = names.substr(at, stop - at);
    at = stop + 1;
    if (position % 3 == 0)
      EXPECT_EQ(name, joined("n", std::to_string(position)));
    else
      EXPECT_TRUE(is_generated_name(name, position)) << name << " at " << position;
    EXPECT_TRUE(seen.insert(name).second) << "two sections named " << name;
  }
  EXPECT_EQ(position, 600u);

  // Another type in the same place gives another name.
  EXPECT_NE(section_names("config t\n"), section_names("config u\n"));
}

TEST(StoreReader, AnonymousNamesStepAroundGivenNames) {
  // The name an anonymous section would get, taken first by a named
  // section before it or after it.
  const std::string second = section_names("config u x\nconfig t\n");
  const std::string wanted = second.substr(second.find(' ') + 1);
  ASSERT_TRUE(is_generated_name(wanted, 1));
  const std::string before = section_names("config u '" + wanted + "'\nconfig t\n");
  const std::string taken = before.substr(before.find(' ') + 1);
  EXPECT_TRUE(is_generated_name(taken, 1));
  EXPECT_NE(taken, wanted);

  const std::string first = section_names("config t\n");
  EXPECT_EQ(section_names("config t\nconfig u '" + first + "'\n").find(first + " "), std::string::npos);
}

// Whatever bytes come in, a package comes out whole or not at all; with
// ASan this also shows nothing leaks or reads past the buffer.
TEST(StoreReader, GarbageNeverHalfReads) {
  static constexpr char alphabet[] = "config option list package t n a b '\"\\#\n\t \r\0\x01\xff";
  uint32_t state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u, state >> 16; };
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const size_t length = next() % 64;
    for (size_t i = 0; i < length; ++i) text += alphabet[next() % (sizeof alphabet - 1)];
    if (round % 2 == 0) text = "config t n\n" + text;
    uci_package *package = nullptr;
    const int status = uci_parse_buffer("p", text.data(), text.size(), &package);
    ASSERT_TRUE(status == UCI_OK || status == UCI_ERR_PARSE) << status;
    ASSERT_EQ(status == UCI_OK, package != nullptr);
    if (package == nullptr) continue;
    ++accepted;
    dump(package);
    uci_package_free(package);
  }
  EXPECT_GT(accepted, 0);
}

// Values of every size around the arena's blocks, short ones between long
// ones, keep all their bytes.
TEST(StoreReader, LongValuesKeepTheirBytes) {
  const size_t sizes[] = {0, 1, 1000, 1023, 1024, 1025, 5, 600000, 3, 3000000, 2, 1048576, 7};
  std::string text = "config t n\n";
  for (size_t i = 0; i < std::size(sizes); ++i)
    text += "list v '" + std::string(sizes[i], static_cast<char>('a' + i)) + "'\n";
  uci_package *package = nullptr;
  ASSERT_EQ(uci_parse_buffer("p", text.data(), text.size(), &package), UCI_OK);
  const uci_option *option = uci_to_option(uci_to_section(package->sections.first)->options.first);
  size_t i = 0;
  for (const uci_element *item = option->v.list.first; item != nullptr; item = item->next, ++i) {
    ASSERT_LT(i, std::size(sizes));
    const std::string value = item->name;
    EXPECT_EQ(value.size(), sizes[i]);
    EXPECT_EQ(value.find_first_not_of(static_cast<char>('a' + i)), std::string::npos) << sizes[i];
  }
  EXPECT_EQ(i, std::size(sizes));
  uci_package_free(package);
}

// Many names read in linear time: names are indexed, not searched, so
// this takes milliseconds where a search per line would take minutes.
TEST(StoreReader, ManyNamesReadQuickly) {
  std::string text = "config t n\n";
  for (int i = 0; i < 200000; ++i) text += "option o" + std::to_string(i) + " v\n";
  for (int i = 0; i < 100000; ++i) text += "config t s" + std::to_string(i) + "\nconfig t\n";
  text += "config t n\noption o7 last\n";
  const auto start = std::chrono::steady_clock::now();
  uci_package *package = nullptr;
  ASSERT_EQ(uci_parse_buffer("p", text.data(), text.size(), &package), UCI_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const uci_element *option = uci_to_section(package->sections.first)->options.first;
  for (int i = 0; i < 7; ++i) option = option->next;
  EXPECT_STREQ(option->name, "o7");
  EXPECT_STREQ(uci_to_option(const_cast<uci_element *>(option))->v.string, "last");
  uci_package_free(package);
}

}  // namespace

namespace {

struct failure_case {
  std::string_view text;
  int line;
  const char *reason;
};

// Each way a file is malformed, with the line a reader should look at.
const failure_case failure_cases[] = {
    {"config t n\n\toption a 'open\n\n"sv, 2, "unterminated quote"},
    {"config t n\n\toption a \"x\\\"\n"sv, 2, "unterminated quote"},
    // A quote may hold newlines: the line is the one it opens on.
    {"config t n\noption a 'one\ntwo\nthree"sv, 2, "unterminated quote"},
    {"config t n\noption a 'one\ntwo\n\0'\n"sv, 4, "NUL byte"},
    {"\n\nconfig t n\noption a b\0c\n"sv, 4, "NUL byte"},
    {"config t n\n# a NUL \0 in a comment\n"sv, 2, "NUL byte"},
    {"# first\noption a b\n"sv, 2, "option outside any section"},
    {"list a b\n"sv, 1, "list outside any section"},
    {"config t n\n\n\nbogus line\n"sv, 4, "not a statement: expected option, list, config or package"},
    {"config t n\nCONFIG u m\n"sv, 2, "not a statement: expected option, list, config or package; did you mean 'config'?"},
    {"config t n\nconfigurationally t n\n"sv, 2, "not a statement: expected option, list, config or package"},
    // The keyword a slip is nearest to: one edit for "list", two for the others.
    {"config t n\nopton a b\n"sv, 2, "not a statement: expected option, list, config or package; did you mean 'option'?"},
    {"config t n\n\tOptoin a b\n"sv, 2, "not a statement: expected option, list, config or package; did you mean 'option'?"},
    {"config t n\nlsit a b\n"sv, 2, "not a statement: expected option, list, config or package; did you mean 'list'?"},
    {"config t n\nlast a b\n"sv, 2, "not a statement: expected option, list, config or package; did you mean 'list'?"},
    {"config t n\nlost_ a b\n"sv, 2, "not a statement: expected option, list, config or package"},
    {"config t n\nconfg u\n"sv, 2, "not a statement: expected option, list, config or package; did you mean 'config'?"},
    {"config t n\ncnofig u\n"sv, 2, "not a statement: expected option, list, config or package; did you mean 'config'?"},
    {"pakage p\n"sv, 1, "not a statement: expected option, list, config or package; did you mean 'package'?"},
    {"config t n\nopt a b\n"sv, 2, "not a statement: expected option, list, config or package"},
    {"config t n\noptions a b\n"sv, 2, "not a statement: expected option, list, config or package; did you mean 'option'?"},
    {"config t n\noption a b c\n"sv, 2, "too many words"},
    {"config t n\noption 'a\nb' c d\n"sv, 2, "too many words"},
    {"config\n"sv, 1, "config takes a type and an optional name"},
    {"config t n\noption a\n"sv, 2, "option takes a name and a value"},
    {"config t n\nlist a\n"sv, 2, "list takes a name and a value"},
    {"package\n"sv, 1, "package takes one name"},
    {"package a\npackage a\n"sv, 2, "second package line"},
    {"config t n\npackage a\n"sv, 2, "package line after a section"},
    {"package 'a/b'\n"sv, 1, "bad package name"},
    {"config 't.x' n\n"sv, 1, "bad section type"},
    {"config t n\nconfig t 'a-b'\n"sv, 2, "bad section name"},
    {"config t n\n\toption 'a b' x\n"sv, 2, "bad option name"},
    {"config t n\nconfig u m\nconfig u n\n"sv, 3, "section name reused with another type"},
    {"config t n\r\noption a 'b\r\n"sv, 2, "unterminated quote"},
    // A NUL inside a single quote that never closes: the quote is what is wrong.
    {"config t n\noption a 'b\0c\n"sv, 2, "unterminated quote"},
    {"config t n\noption a \"b\0c\n"sv, 2, "NUL byte"},
    // A fault before a NUL is the one told.
    {"config t n\nbogus\n\0\n"sv, 2, "not a statement: expected option, list, config or package"},
    {"config t n\noption a 'x\ny' # \0\n"sv, 3, "NUL byte"},
    {"config t n\noption a \"x\ny\" extra\nbogus\n"sv, 2, "too many words"},
    {"config t n\noption a 'x\ny'\nbogus\n"sv, 4, "not a statement: expected option, list, config or package"},
    // The word past the room is scanned whole first.
    {"config t n\noption a b 'c\n"sv, 2, "unterminated quote"},
    {"config t n\n''''''''''option a b\n"sv, 2, "not a statement: expected option, list, config or package"},
};

TEST(StoreReader, FailuresTellLineAndReason) {
  for (const failure_case &c : failure_cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    uci_package *package = nullptr;
    uci_failure failure{-1, "unset", -1, -1};
    EXPECT_EQ(uci_read_buffer("p", c.text.data(), c.text.size(), &package, &failure), UCI_ERR_PARSE);
    EXPECT_EQ(package, nullptr);
    EXPECT_EQ(failure.line, c.line);
    EXPECT_STREQ(failure.reason, c.reason);
    EXPECT_EQ(failure.code, UCI_FAILURE_MALFORMED);
  }
  // The same texts without the detail answer as they always did.
  for (const failure_case &c : failure_cases) {
    uci_package *package = nullptr;
    EXPECT_EQ(uci_parse_buffer("p", c.text.data(), c.text.size(), &package), UCI_ERR_PARSE);
  }
  uci_package *package = nullptr;
  uci_failure failure{-1, "unset", -1, -1};
  const std::string_view good = "config t n\n";
  ASSERT_EQ(uci_read_buffer("p", good.data(), good.size(), &package, &failure), UCI_OK);
  EXPECT_EQ(failure.reason, nullptr);
  EXPECT_EQ(failure.code, UCI_FAILURE_NONE);
  uci_package_free(package);
  EXPECT_EQ(uci_read_buffer("../p", good.data(), good.size(), &package, &failure), UCI_ERR_INVAL);
  EXPECT_STREQ(failure.reason, "bad package name");
  EXPECT_EQ(failure.code, UCI_FAILURE_BAD_REQUEST);
}

// The line each record was read from, in a file with comments, blank
// lines, CRLF endings and a value that spans lines.
TEST(StoreReader, RecordsKnowTheirLines) {
  const std::string_view text =
      "# header\n"                       // 1
      "config interface 'lan'\r\n"       // 2
      "\toption proto static\r\n"        // 3
      "\n"                               // 4
      "\toption note 'one\ntwo'\n"       // 5, 6
      "\tlist dns '1.1.1.1'\n"           // 7
      "config route\n"                   // 8
      "\toption target '10.0.0.0/8'\n"   // 9
      "config interface 'lan'\n"         // 10: reopens lan
      "\toption proto dhcp\n"            // 11: replaces proto
      "\tlist dns '9.9.9.9'\n"           // 12
      "\toption mode a\n"                // 13
      "\tlist mode b\n"                  // 14: mode's value becomes item 0
      "\toption story \"one\ntwo\\\nthree\"\n"  // 15 to 17, double quotes, an escaped newline
      "\toption after x\n";              // 18
  uci_package *package = nullptr;
  ASSERT_EQ(uci_parse_buffer("p", text.data(), text.size(), &package), UCI_OK);
  EXPECT_EQ(package->e.line, 0);
  std::string lines;
  for (const uci_element *s = package->sections.first; s != nullptr; s = s->next) {
    lines += joined(std::to_string(s->line), ":");
    for (const uci_element *o = uci_to_section(const_cast<uci_element *>(s))->options.first; o != nullptr;
         o = o->next) {
      const uci_option *option = uci_to_option(const_cast<uci_element *>(o));
      lines += joined(" ", o->name, "@", std::to_string(o->line));
      if (option->type != UCI_TYPE_LIST) continue;
      for (const uci_element *item = option->v.list.first; item != nullptr; item = item->next)
        lines += joined(",", std::to_string(item->line));
    }
    lines += "\n";
  }
  EXPECT_EQ(lines, "2: proto@11 note@5 dns@12,7,12 mode@14,13,14 story@15 after@18\n8: target@9\n");
  uci_package_free(package);
}

}  // namespace

namespace {

// Options before and past the ones a section finds by walking: each
// repeated one replaces its own value, in its own place.
TEST(StoreReader, RepeatedOptionsOfLongSections) {
  std::string text = "config t n\n", again, expected = "n(t)";
  for (int i = 0; i < 40; ++i) {
    text += "option o" + std::to_string(i) + " first\n";
    again += "option o" + std::to_string(39 - i) + " again" + std::to_string(39 - i) + "\n";
    expected += " o" + std::to_string(i) + "='again" + std::to_string(i) + "'";
  }
  text += again;
  uci_package *package = nullptr;
  ASSERT_EQ(uci_parse_buffer("p", text.data(), text.size(), &package), UCI_OK);
  EXPECT_EQ(dump(package), expected);
  uci_package_free(package);
}

}  // namespace
