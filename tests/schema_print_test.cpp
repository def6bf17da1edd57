// How the schema mode's reports reach their stream: each violation worded
// whole and written with one call, in every format, and a fleet's held
// report the very bytes the stream would have had.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include <dtcheck-schema.h>

#include "cli/printer.h"
#include "cli/schema_report.h"
#include "tests/scratch.h"

namespace {

// An unbuffered stream that counts the writes reaching it.
struct counted {
  std::string bytes;
  size_t writes = 0;
};

ssize_t count_write(void *cookie, const char *data, size_t size) {
  auto &c = *static_cast<counted *>(cookie);
  c.bytes.append(data, size);
  ++c.writes;
  return static_cast<ssize_t>(size);
}

FILE *open_counted(counted *c) {
  cookie_io_functions_t calls{};
  calls.write = count_write;
  FILE *file = fopencookie(c, "w", calls);
  if (file != nullptr) setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

// Values of every kind of trouble: plain rejects, a terminal's escape, a
// backslash, a quote, a percent and a comma (GitHub's escapes), bytes of no
// UTF-8, a long value, a missing option and an unknown one.
const char PACKAGE[] =
    "config iface 'lan'\n"
    "\toption port '99999'\n"
    "\toption name 'a\x1b[2Jb\\\\c\"d%e,f:g'\n"
    "\toption flag 'maybe \xff\xfe'\n"
    "\toption typo '1'\n"
    "config iface 'wan'\n"
    "\toption port 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'\n"
    "\toption name 'ok'\n"
    "\toption flag '1'\n";

const char RULES[] =
    "net.@iface.port required port\n"
    "net.@iface.name required ip4addr\n"
    "net.@iface.flag bool\n"
    "net.@iface.mtu required integer\n";

struct checked {
  std::string bytes;
  size_t writes = 0, found = 0;
  bool lost = false;
};

// The tree's check with each violation written to a counting stream, or
// held in a buffer that starts in a few bytes of storage of its own.
checked check(const std::string &dir, const dts_schema *rules, output_format format, bool held) {
  checked out;
  counted stream;
  FILE *file = open_counted(&stream);
  EXPECT_NE(file, nullptr);
  char room[8];
  byte_buffer kept{room, 0, sizeof room, false};
  report_style style{file, format};
  if (held) style.held = &kept;
  EXPECT_EQ(dts_check(rules, dir.c_str(), nullptr, 0, DTS_STRICT, report_violation, &style, &out.found, nullptr),
            DTS_OK);
  fclose(file);
  out.bytes = held ? std::string(kept.data, kept.used) : stream.bytes;
  out.writes = stream.writes;
  out.lost = style.lost || kept.failed;
  byte_buffer_free(kept);
  return out;
}

TEST(SchemaPrint, EachViolationIsOneWriteAndAHeldReportTheSameBytes) {
  scratch_dir tree;
  FILE *file = fopen(tree.at("net").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(PACKAGE, 1, sizeof PACKAGE - 1, file);
  fclose(file);
  dts_schema *rules = nullptr;
  ASSERT_EQ(dts_load_buffer("rules", RULES, sizeof RULES - 1, &rules, nullptr, nullptr), DTS_OK);
  for (const output_format format :
       {output_format::text, output_format::json, output_format::sarif, output_format::github}) {
    const checked streamed = check(tree.path(), rules, format, false);
    const checked held = check(tree.path(), rules, format, true);
    EXPECT_GE(streamed.found, 7u);
    EXPECT_EQ(streamed.writes, streamed.found) << static_cast<int>(format);
    EXPECT_EQ(held.writes, 0u) << static_cast<int>(format);
    EXPECT_EQ(held.found, streamed.found);
    EXPECT_EQ(held.bytes, streamed.bytes) << static_cast<int>(format);
    EXPECT_FALSE(streamed.lost || held.lost);
    // One line a violation, and in the formats meant for a terminal or a
    // runner's log no byte that could drive one.
    if (format == output_format::text || format == output_format::github) {
      size_t lines = 0;
      for (const char c : streamed.bytes) {
        lines += c == '\n';
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7e)) << static_cast<int>(static_cast<unsigned char>(c));
      }
      EXPECT_EQ(lines, streamed.found) << streamed.bytes;
    }
  }
  dts_free(rules);
}

// A file's URI keeps the unreserved bytes and "/" and percent-encodes
// every other, in upper-case hex.
TEST(SchemaPrint, SarifUrisEncodeAllButTheUnreservedBytes) {
  scratch_dir tree;
  const std::string dir = tree.at("aZ09-._~ b%\xc3\xa9+:");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  FILE *file = fopen((dir + "/net").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fputs("config iface 'lan'\n\toption port 'x'\n", file);
  fclose(file);
  dts_schema *rules = nullptr;
  const char port_rule[] = "net.@iface.port port\n";
  ASSERT_EQ(dts_load_buffer("rules", port_rule, sizeof port_rule - 1, &rules, nullptr, nullptr), DTS_OK);
  const checked out = check(dir, rules, output_format::sarif, false);
  EXPECT_EQ(out.found, 1u);
  EXPECT_NE(out.bytes.find("/aZ09-._~%20b%25%C3%A9%2B%3A/net\""), std::string::npos) << out.bytes;
  dts_free(rules);
}

}  // namespace
