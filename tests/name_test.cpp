// Host names, configuration-store names, hosts and networks through dt_parse.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support.h"

namespace {

constexpr dt_result S = DTR_STRING;
constexpr dt_result N = DTR_NONE;

// These rows are read in two ways: Names passes them to expect_cases, and
// SameAnswersFromManyThreads takes the row count from sizeof, so this has to stay a plain array.
const check_case name_cases[] = {
    {"hostname", "a-b_c.d", S},
    {"hostname", "_a", S},
    {"hostname", "-a-", S},
    {"hostname", "1.2.3.4", S},
    {"hostname", "999.999.999.999", S},
    {"hostname", "localhost", S},
    {"hostname", "A.b-.C_", S},
    {"hostname", "a..b", N},
    {"hostname", ".a", N},
    {"hostname", "a.", N},
    {"hostname", ".", N},
    {"hostname", "a b", N},
    {"hostname", "a\tb", N},
    {"hostname", "a:b", N},
    {"hostname", "a/b", N},
    {"hostname", "a@b", N},
    {"hostname", "::1", N},
    {"hostname", "caf\xc3\xa9", N},
    {"hostname", "\x80", N},
    {"hostname", "a.\xe9t\xe9", N},
    {"hostname", "a\x7f", N},

    {"uciname", "_a", S},
    {"uciname", "lan", S},
    {"uciname", "1abc", S},
    {"uciname", "WAN_6", S},
    {"uciname", "a-b", N},
    {"uciname", "a.b", N},
    {"uciname", "a b", N},
    {"uciname", "lan\n", N},
    {"uciname", "l\xe4n", N},

    {"host", "::1", S},
    {"host", "999.999.999.999", S},
    {"host", "1.2.3.4", S},
    {"host", "example.org", S},
    {"host", "::ffff:1.2.3.4", S},
    {"host", "a.", N},
    {"host", "fe80::1%eth0", N},
    {"host", "1.2.3.4/24", N},
    {"host", "[::1]", N},

    {"network", "lan", S},
    {"network", "_x", S},
    {"network", "wan-1", S},
    {"network", "::1", S},
    {"network", "10.0.0.1", S},
    {"network", "a b", N},
    {"network", "a.", N},
    {"network", "lan/24", N},

    {"list(host)", "example.org ::1 10.0.0.1", S},
    {"list(host)", "example.org a.", N},
    {"list(network)", "lan wan6 ::1", S},

    // The empty text reaches a checker only through neg.
    {"neg(uciname)", "!", S},
    {"neg(network)", "! ", S},
    {"neg(hostname)", "!", N},
    {"neg(host)", "!\t", N},
    {"neg(hostname)", "!a.b", S},

    // Arguments make no difference.
    {"hostname(1)", "a.b", S},
    {"hostname(1)", "a..b", N},
    {"uciname('x')", "lan", S},
    {"host(5, 6)", "::1", S},
    {"network(uciname)", "a.", N},
};

TEST(Name, Names) { expect_cases(name_cases); }

std::string repeated(char c, size_t count) { return std::string(count, c); }

// Labels followed by a "." have 1 to 63 bytes, the last one up to 255;
// the name as a whole has no limit.
TEST(Name, LabelLengths) {
  // The values are built at run time, so each row owns a std::string whose c_str() stays valid as
  // long as the array lives.
  struct length_case {
    std::string value;
    dt_result expected;
  } cases[] = {
      {repeated('a', 63) + ".com", S},
      {repeated('a', 64) + ".com", N},
      {"x." + repeated('a', 63) + ".com", S},
      {"x." + repeated('a', 64) + ".com", N},
      {repeated('a', 64), S},
      {repeated('a', 255), S},
      {repeated('a', 256), N},
      {"com." + repeated('a', 255), S},
      {"com." + repeated('a', 256), N},
      {repeated('1', 255), S},
      {repeated('-', 255), S},
  };
  // A hundred labels of 63 bytes with their dots make 6400 bytes, and the last label of 255 brings
  // the name to 6655. It passes because each label keeps to its own limit; one more "c" makes the
  // last label 256 bytes and the name fails.
  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += repeated('b', 63) + ".";
  long_name += repeated('c', 255);
  for (const length_case &c : cases) {
    EXPECT_EQ(dt_parse("hostname", c.value.c_str()), c.expected) << c.value.size() << " bytes: " << c.value;
    // None of these values is an address, so "host" must reach the same verdict through its host
    // name rule.
    EXPECT_EQ(dt_parse("host", c.value.c_str()), c.expected) << c.value.size() << " bytes: " << c.value;
  }
  EXPECT_EQ(dt_parse("hostname", long_name.c_str()), S);
  EXPECT_EQ(dt_parse("hostname", (long_name + "c").c_str()), N);
  EXPECT_EQ(dt_parse("uciname", repeated('u', 5000).c_str()), S);
  // The final "-" is no uciname byte, so "network" has to accept this as a host name: one label of
  // 201 bytes, within the 255 allowed to a last label.
  EXPECT_EQ(dt_parse("network", (repeated('u', 200) + "-").c_str()), S);  // a host name
  EXPECT_EQ(dt_parse("network", (repeated('u', 5000) + "-").c_str()), N);  // a last label too long
  EXPECT_EQ(dt_parse("network", (repeated('u', 5000) + ".").c_str()), N);
}

// Every byte value in every position class: only ASCII letters, digits,
// "-" and "_" make labels, and only letters, digits and "_" make a uciname.
TEST(Name, EveryByte) {
  // Starts at 1, since a zero byte would end the C string early.
  for (int c = 1; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    // Spelled out as ASCII ranges, so the expectation does not follow the process locale as
    // isalnum would.
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool label = alnum || c == '-' || c == '_';
    const std::string inside = std::string("a") + byte + "b";
    // "a.b" is a valid name of two labels although "." is no label byte, so the dot is left out
    // here; the uciname check below still covers it.
    if (c != '.') {
      EXPECT_EQ(dt_parse("hostname", inside.c_str()), label ? S : N) << c;
    }
    EXPECT_EQ(dt_parse("uciname", inside.c_str()), (alnum || c == '_') ? S : N) << c;
    // The dot needs no exception here: "a.." has an empty label and is rejected, as a false label
    // predicts.
    const std::string last = std::string("a.") + byte;
    EXPECT_EQ(dt_parse("hostname", last.c_str()), label ? S : N) << c;
  }
}

TEST(Name, SameAnswersFromManyThreads) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The lambda copies t because the loop goes on changing it; wrong is shared by reference and
    // outlives the threads, which are joined before the function returns.
    threads.emplace_back([&wrong, t] {
      constexpr size_t rows = sizeof name_cases / sizeof *name_cases;
      for (int round = 0; round < 300; ++round) {
        for (size_t i = 0; i < rows; ++i) {
          // Thread t starts 5 * t rows into the table and wraps around at its end, so thread 3
          // begins at row 15 while thread 0 begins at row 0.
          const check_case &c = name_cases[(i + static_cast<size_t>(t) * 5) % rows];
          if (dt_parse(c.code, c.value) != c.expected) wrong.fetch_add(1);
        }
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
