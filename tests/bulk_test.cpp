// The tool's bulk path: a stream of values checked against one prepared
// expression answers, line by line, what dt_parse answers, and the values
// share one store context, so a package is read once for the whole stream.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "cli/bulk.h"
#include "cli/report.h"
#include "tests/fixture_tree.h"
#include "tests/read_calls.h"
#include "tests/splitmix.h"

namespace {

struct bulk_run {
  std::vector<std::string> answers;
  long reads;
};

bulk_run run_lines(const char *code, const std::string &input) {
  dt_program program;
  EXPECT_TRUE(dt_prepare(&program, code));
  FILE *in = fmemopen(const_cast<char *>(input.data()), input.size(), "r");
  char *written = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&written, &size);
  EXPECT_NE(in, nullptr);
  EXPECT_NE(out, nullptr);
  bulk_run run{{}, 0};
  run.reads = read_calls_during([&] { check_lines(&program, in, out, false); });
  fclose(in);
  fclose(out);
  std::string line;
  for (size_t i = 0; i < size; ++i) {
    if (written[i] != '\n') {
      line += written[i];
      continue;
    }
    run.answers.push_back(line);
    line.clear();
  }
  free(written);
  return run;
}

TEST(BulkLines, OneStoreContextForTheStream) {
  constexpr int sections = 2000, lines = 3000;
  fixture_tree tree;
  std::string target;
  for (int i = 0; i < sections; ++i)
    target += "config " + std::string(i % 3 == 0 ? "other" : "s") + " 's" + std::to_string(i) + "'\n\toption name 'n" +
              std::to_string(i) + "'\n";
  tree.write("tgt", target);
  tree.write("small", "config s 'one'\n");
  scoped_confdir env(tree.root());
  splitmix rng{11};
  std::vector<std::string> values;
  std::string input;
  for (int i = 0; i < lines; ++i) {
    const uint32_t at = rng.below(sections + sections / 4);  // some past the last section
    values.push_back((rng.chance(50) ? "s" : "n") + std::to_string(at));
    input += values.back() + "\n";
  }
  struct expected {
    const char *code;
    long reads;  // of package files, for the whole stream
  };
  for (const expected &e : {expected{"uci('tgt', '@s')", 1}, expected{"uci('tgt', '@s', 'name')", 1},
                            expected{"or(uci('tgt', '@s'), uci('small', '@s'))", 2},
                            expected{"uci('absent', '@s')", 0}, expected{"hostname", 0}}) {
    SCOPED_TRACE(e.code);
    const bulk_run run = run_lines(e.code, input);
    ASSERT_EQ(run.answers.size(), values.size());
    int wrong = 0;
    for (size_t i = 0; i < values.size(); ++i)
      wrong += run.answers[i] != result_name(dt_parse(e.code, values[i].c_str()));
    EXPECT_EQ(wrong, 0);
    if (run.reads >= 0) {
      EXPECT_EQ(run.reads, e.reads);
    }
  }
}

// The reporting path over a stream (--explain, --json) holds one store
// context too: quiet, so that only the answers and the reads are seen.
TEST(BulkLines, ReportsShareOneStoreContext) {
  fixture_tree tree;
  std::string target;
  for (int i = 0; i < 500; ++i) target += "config s 's" + std::to_string(i) + "'\n";
  tree.write("tgt", target);
  scoped_confdir env(tree.root());
  std::string input;
  for (int i = 0; i < 1000; ++i) input += "s" + std::to_string(i % 600) + "\n";  // 100 of 600 missing
  for (const bool explain : {false, true}) {
    SCOPED_TRACE(explain ? "explain" : "json");
    explained_program p;
    ASSERT_TRUE(dt_prepare(&p.program, "uci('tgt', '@s')", &p.notes));
    FILE *in = fmemopen(input.data(), input.size(), "r");
    ASSERT_NE(in, nullptr);
    report_mode mode;
    mode.explain = explain;
    mode.json = !explain;
    mode.quiet = true;
    bulk_totals totals;
    const long reads = read_calls_during([&] { totals = report_lines(&p, in, mode); });
    fclose(in);
    EXPECT_TRUE(totals.any_none);
    EXPECT_EQ(totals.lines, 1000);
    if (reads >= 0) {
      EXPECT_EQ(reads, 1);
    }
  }
}

}  // namespace
