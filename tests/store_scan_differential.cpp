// The store's reader takes a short way for the usual option line; these
// hold it to the general scan's answers on the same texts. Linked with the
// store's own objects, as the short way can be turned off only inside.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <iterator>
#include <string>
#include <string_view>

#include "platform/uci/reader.h"
#include "platform/uci/uci.h"
#include "tests/joined.h"
#include "tests/splitmix.h"

using namespace std::literals;

namespace {

// Every section, option and item with its name, text and line.
std::string dump(const uci_package *package) {
  std::string out;
  for (uci_element *e = package->sections.first; e != nullptr; e = e->next) {
    const uci_section *section = uci_to_section(e);
    out += joined(section->anonymous ? "@" : e->name, "(", section->type, ")", std::to_string(e->line));
    for (uci_element *o = section->options.first; o != nullptr; o = o->next) {
      const uci_option *option = uci_to_option(o);
      out += joined(" ", o->name, std::to_string(o->line), "=");
      if (option->type == UCI_TYPE_STRING) {
        out += joined("'", option->v.string, "'");
        continue;
      }
      out += "[";
      for (const uci_element *item = option->v.list.first; item != nullptr; item = item->next)
        out += joined("'", item->name, "'", std::to_string(item->line), ",");
      out += "]";
    }
    out += "\n";
  }
  return out;
}

// What a reading of `text` gives: the dump, or the failure's line, quote
// line and reason.
std::string read_way(std::string_view text, bool usual_lines) {
  char *copy = static_cast<char *>(malloc(text.size() + 1));
  if (!text.empty()) memcpy(copy, text.data(), text.size());
  uci_package *package = nullptr;
  uci_failure failure{};
  const int status = store_read_text_scanned("p", copy, text.size(), &package, &failure, usual_lines);
  if (status != UCI_OK) {
    return joined("status ", std::to_string(status), " line ", std::to_string(failure.line), " quote ",
                  std::to_string(failure.quote_line), " ", failure.reason != nullptr ? failure.reason : "?");
  }
  std::string out = dump(package);
  uci_package_free(package);
  return out;
}

// The short way for the usual option line reads every text as the general
// scan does: the same records, lines and failures. The texts are lines of
// pieces that the short way takes or must leave alone: blanks of every
// kind, quotes, comments, NULs, names it must refuse, values over lines.
TEST(StoreScan, UsualLinesReadAsTheGeneralWay) {
  static const std::string_view starts[] = {"option"sv, "list"sv, "\toption"sv, "  list"sv, "config t"sv, "config t n"sv,
                                       "config t 'm'"sv, "optionx"sv, "lis"sv, "option'"sv, "\toption\r"sv, "#option"sv,
                                       "package p"sv, "o"sv, ""sv, "\v\foption"sv, "OPTION"sv, "list\t"sv};
  static const std::string_view names[] = {" a"sv, " ab_9"sv, "\tname"sv, " a-b"sv, " 'a'"sv, " "sv, " a\0b"sv, " \xff"sv,
                                      "  Opt"sv, " a'b'"sv, ""sv, " #a"sv, " a#"sv};
  static const std::string_view values[] = {" v"sv,      " 'v'"sv,    "\t'with blank'"sv, " ''"sv,   " 'x\ny'"sv,  " 'x"sv,
                                       " \"d\""sv, " a'b'"sv,   " 'a''b'"sv,          " #c"sv,   " v#w"sv,     " 'v' #c"sv,
                                       " v \\"sv,  " 'v\0w'"sv, " v\0"sv,            ""sv,      " 'v'\r"sv,   " v \t "sv,
                                       " 'v'x"sv,   " a b"sv,    " 'it'\"'\"'s'"sv,     " 'a'\n'"sv, " \\'x'"sv, " '#'"sv};
  static const std::string_view ends[] = {"\n"sv, "\r\n"sv, ""sv, " \n"sv, "\n\n"sv, "\t# note\n"sv};
  static const std::string_view usual_starts[] = {"\toption"sv, "\tlist"sv, "option"sv, "  list "sv};
  static const std::string_view usual_names[] = {" a"sv, " ipaddr"sv, "\t_9"sv};
  static const std::string_view usual_values[] = {" v"sv, " '10.0.0.1'"sv, " ''"sv, " 'a b'"sv, " x\\y"sv};
  splitmix rng{2024};
  auto pick = [&rng](const auto &from) { return std::string(from[rng.below(std::size(from))]); };
  int differ = 0, accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = rng.chance(80) ? "config t n\n" : "";
    const uint32_t lines = 1 + rng.below(8);
    for (uint32_t i = 0; i < lines; ++i) {
      // Mostly the lines a store holds, so that whole texts read.
      if (rng.chance(75))
        text += pick(usual_starts) + pick(usual_names) + pick(usual_values) + "\n";
      else
        text += pick(starts) + pick(names) + pick(values) + pick(ends);
    }
    const std::string general = read_way(text, false), short_way = read_way(text, true);
    if (general != short_way) {
      if (++differ <= 5) ADD_FAILURE() << testing::PrintToString(text) << "\n  general: " << general << "\n  short:   " << short_way;
    }
    accepted += general.rfind("status ", 0) != 0;
  }
  EXPECT_EQ(differ, 0);
  // Both kinds of text turn up.
  EXPECT_GT(accepted, 4000);
  EXPECT_LT(accepted, 16000);
}

// Sections of many options: past the ones a section walks into its index,
// names given again (as options, as lists, after a list), names whose
// fingerprint bits meet, and named sections reopened further down. The
// usual line's records are made on their own way only for a name new to its
// section; every other line must still find the earlier record.
TEST(StoreScan, ManyOptionsPerSectionReadAsTheGeneralWay) {
  splitmix rng{77};
  int differ = 0, long_sections = 0, repeats = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const uint32_t sections = 1 + rng.below(4);
    for (uint32_t s = 0; s < sections; ++s) {
      text += rng.chance(50) ? "config t\n" : "config t 'n" + std::to_string(rng.below(3)) + "'\n";
      const uint32_t options = rng.below(48);
      long_sections += options > 24;
      std::string seen;
      for (uint32_t i = 0; i < options; ++i) {
        // 40 names: o0..o39 share first bytes and lengths, so bits meet.
        const std::string name = "o" + std::to_string(rng.below(40));
        repeats += seen.find(" " + name + " ") != std::string::npos;
        seen += " " + name + " ";
        const char *keyword = rng.chance(70) ? "\toption " : "\tlist ";
        text += keyword + name + " 'v" + std::to_string(i) + "'\n";
      }
    }
    const std::string general = read_way(text, false), short_way = read_way(text, true);
    ASSERT_EQ(general.rfind("status ", 0), std::string::npos) << general;
    if (general != short_way && ++differ <= 3)
      ADD_FAILURE() << text << "\n  general: " << general << "\n  short:   " << short_way;
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(long_sections, 1000);
  EXPECT_GT(repeats, 10000);
}

// Section lines of every shape among the options the short way takes, and
// where they stand: first, between options, after a comment, at the end of
// a text with no newline; a section line must end the short way's section
// as the general way ends it.
TEST(StoreScan, SectionLinesReadAsTheGeneralWay) {
  static const std::string_view configs[] = {
      "config t"sv,       "\tconfig  t-x \t"sv, "config t n"sv,   "config 't'"sv,  "config t#"sv,    "config t #c"sv,
      "config\tt\r"sv,     "config t\0"sv,      "config -"sv,     "config t.x"sv,  "config"sv,       "configt"sv,
      "config "sv,        "Config t"sv,        "config t'x'"sv,  "config t\\"sv,  "config \"t\""sv,  "  config\v\fT_9 "sv,
      "config t 'a b'"sv, "config t\xff"sv,    "\rconfig t"sv,   "config t n m"sv, "#config t"sv,    "config\0t"sv,
      "configs t"sv,      "config_t x"sv};
  static const std::string_view others[] = {"\toption a 'v'"sv, "\tlist a v"sv, "\toption b '1'"sv, ""sv, "# c"sv,
                                            "option a"sv};
  splitmix rng{99};
  auto pick = [&rng](const auto &from) { return std::string(from[rng.below(std::size(from))]); };
  int differ = 0, accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const uint32_t lines = 1 + rng.below(8);
    for (uint32_t i = 0; i < lines; ++i) {
      text += rng.chance(40) ? pick(configs) : pick(others);
      if (i + 1 < lines || rng.chance(70)) text += rng.chance(90) ? "\n" : "\r\n";
    }
    const std::string general = read_way(text, false), short_way = read_way(text, true);
    if (general != short_way && ++differ <= 5)
      ADD_FAILURE() << testing::PrintToString(text) << "\n  general: " << general << "\n  short:   " << short_way;
    accepted += general.rfind("status ", 0) != 0 && general.find('(') != std::string::npos;
  }
  EXPECT_EQ(differ, 0);
  // Texts with sections read, and texts fail.
  EXPECT_GT(accepted, 1000);
  EXPECT_LT(accepted, 18000);
}

}  // namespace
