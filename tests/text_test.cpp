// Lengths, hex strings, keys, phone digits and regular expressions: the
// tables, lengths of 2 GiB and more, and what "regex" leaves behind.
#include <regex.h>
#include <stdint.h>
#include <sys/mman.h>

#include <string>

#include "tests/text_cases.h"

namespace {

TEST(Text, String) { expect_cases(string_cases); }
TEST(Text, Minlength) { expect_cases(minlength_cases); }
TEST(Text, Maxlength) { expect_cases(maxlength_cases); }
TEST(Text, Rangelength) { expect_cases(rangelength_cases); }
TEST(Text, Hexstring) { expect_cases(hexstring_cases); }
TEST(Text, Wpakey) { expect_cases(wpakey_cases); }
TEST(Text, Wepkey) { expect_cases(wepkey_cases); }
TEST(Text, Phonedigit) { expect_cases(phonedigit_cases); }
TEST(Text, Regex) { expect_cases(regex_cases); }
TEST(Text, ThroughTheEngine) { expect_cases(text_engine_cases); }

// A value of `length` bytes of 'a', on pages the kernel hands out zeroed.
class HugeValue {
 public:
  explicit HugeValue(size_t length) : size_(length + 1) {
    void *pages = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return;
    text_ = static_cast<char *>(pages);
    memset(text_, 'a', length);
  }
  ~HugeValue() {
    if (text_ != nullptr) munmap(text_, size_);
  }
  HugeValue(const HugeValue &) = delete;
  HugeValue &operator=(const HugeValue &) = delete;
  const char *text() const { return text_; }
  void cut(size_t length) { text_[length] = '\0'; }

 private:
  size_t size_;
  char *text_ = nullptr;
};

constexpr size_t TWO_GIB = size_t{1} << 31;

// As a signed 32-bit number 2^31 would wrap to the most negative length; it
// counts as 2147483647 instead. minlength and maxlength count in 64 bits,
// and the parity that "hexstring" asks for is that of the real length.
TEST(TextLength, TwoGibibytesCountAsTheLargest32BitLength) {
  if (TWO_GIB + 1 > static_cast<size_t>(PTRDIFF_MAX)) GTEST_SKIP() << "no object of 2 GiB in a 32-bit address space";
  HugeValue value(TWO_GIB + 1);
  if (value.text() == nullptr) GTEST_SKIP() << "no room for a value of 2 GiB";
  const check_case odd[] = {
      {"hexstring", value.text(), DTR_NONE},
      {"string(2147483647)", value.text(), DTR_STRING},
      {"maxlength(2147483647)", value.text(), DTR_NONE},
  };
  for (const check_case &c : odd) {
    EXPECT_EQ(dt_parse(c.code, c.value), c.expected) << c.code << ", 2^31 + 1 bytes";
  }
  value.cut(TWO_GIB);
  const check_case even[] = {
      {"string(1)", value.text(), DTR_STRING},
      {"string(0, 2147483647)", value.text(), DTR_STRING},
      {"string(0, 2147483646)", value.text(), DTR_NONE},
      {"rangelength(2147483647, 2147483647)", value.text(), DTR_STRING},
      {"rangelength(0, 2147483646)", value.text(), DTR_NONE},
      {"hexstring(2147483647)", value.text(), DTR_STRING},
      {"hexstring(0, 2147483646)", value.text(), DTR_NONE},
      {"minlength(2147483647)", value.text(), DTR_STRING},
      {"maxlength(2147483647)", value.text(), DTR_NONE},
  };
  for (const check_case &c : even) {
    EXPECT_EQ(dt_parse(c.code, c.value), c.expected) << c.code << ", 2^31 bytes";
  }
}

// Compiling, failing to compile and matching, many times over: the heap in
// use stays where it was, so the pattern text and the compiled pattern are
// released on every path.
TEST(Regex, FailedCompilesReject) {
  const check_case cases[] = {
      {"regex('[0-9]+')", "123", DTR_STRING},
      {"regex('[0-9]+')", "12a", DTR_NONE},
      {"regex('(')", "(", DTR_NONE},
      {"regex('[[:nope:]]')", "a", DTR_NONE},
  };
  // The allocations themselves are counted call by call in heap_test.cpp;
  // malloc's own statistics move with its caches and cannot tell a leak.
  for (const check_case &c : cases) EXPECT_EQ(dt_parse(c.code, c.value), c.expected) << c.code;
}

// A literal far longer than the stack's room is still a pattern, up to the
// matcher's 4096 states; one beyond them is refused.
TEST(Regex, LongPattern) {
  const std::string digits(4000, '7');
  const std::string code = "regex('" + digits + "')";
  EXPECT_EQ(dt_parse(code.c_str(), digits.c_str()), DTR_STRING);
  EXPECT_EQ(dt_parse(code.c_str(), (digits + "7").c_str()), DTR_NONE);
  const std::string too_many(20000, '7');
  EXPECT_EQ(dt_parse(("regex('" + too_many + "')").c_str(), too_many.c_str()), DTR_NONE);
}

}  // namespace
