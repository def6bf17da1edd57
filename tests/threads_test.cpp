// The numeric and text checkers give the same answers from many threads at
// once.
#include <thread>
#include <vector>

#include "tests/checker_tables.h"

namespace {

TEST(Threads, TablesKeepTheirAnswers) {
  constexpr int THREADS = 8;
  constexpr int ROUNDS = 50;
  int wrong[THREADS] = {};
  const check_case *first[THREADS] = {};
  std::vector<std::thread> workers;
  for (int t = 0; t < THREADS; ++t) {
    workers.emplace_back([t, &wrong, &first] {
      for (int round = 0; round < ROUNDS; ++round) wrong[t] += count_wrong_answers(&first[t]);
    });
  }
  for (std::thread &worker : workers) worker.join();
  for (int t = 0; t < THREADS; ++t) {
    EXPECT_EQ(wrong[t], 0) << "thread " << t << ", first: "
                           << (first[t] != nullptr ? describe(*first[t]) : "");
  }
}

}  // namespace
