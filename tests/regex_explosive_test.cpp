// Patterns whose size explodes in glibc's regcomp (each stacked "+" doubles
// its work, a loop over a nullable loop copied by an interval grows
// exponentially) answer here at once: each answer takes microseconds of CPU,
// at most a millisecond for thousands of states over 200 bytes (asserted
// below 20 ms, so a noisy machine cannot fail it while an exponential blow-up
// still would; sanitizer builds and DTCHECK_SLOWDOWN multiply the bound, and
// a slow machine raises it), equals glibc's
// for an equivalent small pattern, and equals glibc's own answer wherever
// glibc finishes within a second (run in a child process under that guard).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "tests/regex_oracle.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double BUILD_SLOWDOWN = 25;  // sanitizers' allocators and checks
#else
constexpr double BUILD_SLOWDOWN = 1;
#endif

double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The CPU time one answer may take: 20 ms, more in slow builds, and never
// less than 100 times a plain pattern's answer on this machine (an emulator
// runs everything slower alike).
double cpu_bound_ms() {
  const char *slowdown = getenv("DTCHECK_SLOWDOWN");
  const double factor = slowdown != nullptr && *slowdown != '\0' ? atof(slowdown) : 1;
  const std::string value(200, 'a');
  bool matched = false;
  const double before = thread_cpu_ms();
  for (int i = 0; i < 10; ++i) regex_anchored_match("((a|b)*){20}", value, &matched);
  const double plain = (thread_cpu_ms() - before) / 10;
  return std::max(20.0 * BUILD_SLOWDOWN * (factor > 1 ? factor : 1), 100 * plain);
}

// glibc's answers for `raw` on each value, from a child process: one byte
// each, '1' match, '0' no match, 'r' refused; empty once a second has passed.
std::string glibc_within_a_second(const std::string &raw, const std::vector<std::string> &values) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "";
  fflush(stdout);
  fflush(stderr);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    glibc_pattern glibc(raw);
    std::string answers;
    for (const std::string &value : values) answers += !glibc.compiled() ? 'r' : glibc.matches(value) ? '1' : '0';
    const bool written = write(pipe_ends[1], answers.data(), answers.size()) == static_cast<ssize_t>(answers.size());
    _exit(written ? 0 : 1);
  }
  close(pipe_ends[1]);
  if (child < 0) {
    close(pipe_ends[0]);
    return "";
  }
  int status = 0;
  bool exited = false;
  for (int waited_ms = 0; waited_ms < 1000 && !exited; waited_ms += 2) {
    exited = waitpid(child, &status, WNOHANG) == child;
    if (!exited) usleep(2000);
  }
  if (!exited) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  std::string answers(values.size(), '\0');
  const bool complete = exited && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                        read(pipe_ends[0], answers.data(), answers.size()) == static_cast<ssize_t>(answers.size());
  close(pipe_ends[0]);
  return complete ? answers : "";
}

struct family_member {
  std::string pattern;
  std::string equivalent;  // a small pattern with the same language; empty: none known
  bool glibc_finishes;     // false: measured at over a second here, not run
};

std::vector<family_member> explosive_patterns() {
  std::vector<family_member> out;
  for (int pluses : {2, 5, 10, 18, 23, 40, 300}) {
    out.push_back({joined("a", std::string(static_cast<size_t>(pluses), '+')), "a+", pluses < 18});
  }
  for (int copies : {5, 10, 15, 20, 40, 400}) {
    const std::string interval = joined("{", std::to_string(copies), "}");
    out.push_back({joined("((a*)*)", interval), "a*", copies < 20});
    out.push_back({joined("(a*)", interval), "a*", true});
    out.push_back({joined("((a|b)*)", interval), "(a|b)*", true});
    out.push_back({joined("([a-z]*,?)", interval), "", true});
  }
  out.push_back({"(((((a)*)*)*)*){10}", "a*", false});
  out.push_back({"((a*)*)+", "a*", true});
  out.push_back({"(((a+)+)+)+", "a+", true});
  out.push_back({"(a|b?)*", "(a|b)*", true});
  out.push_back({".*+", ".*", true});
  out.push_back({"(a|)+", "a*", true});
  out.push_back({"[0-9]+++*++++++++++++", "[0-9]*", false});
  out.push_back({"(a*)*b", "a*b", true});
  out.push_back({"(a|aa)*c", "a*c", true});
  out.push_back({"(.*)*x(.*)*", ".*x.*", true});
  out.push_back({"(x+x+)+y", "xx+y", true});
  return out;
}

std::vector<std::string> explosive_values() {
  return {"", "a", "aaaa", "aab", "abab", "abc", "abc,def,", "abc,DEF", "1", "x", "xxxy",
          std::string(30, 'a') + "c", std::string(30, 'a'), std::string(200, 'x'), std::string(200, 'a') + "b"};
}

TEST(RegexExplosive, FamiliesAnswerAtOnceAndAsGlibc) {
  const std::vector<std::string> values = explosive_values();
  const double bound_ms = cpu_bound_ms();
  long compared_direct = 0;
  long glibc_too_slow = 0;
  for (const family_member &member : explosive_patterns()) {
    SCOPED_TRACE(member.pattern);
    glibc_pattern equivalent(member.equivalent);
    const std::string glibc = member.glibc_finishes ? glibc_within_a_second(member.pattern, values) : "";
    if (glibc.empty()) ++glibc_too_slow;
    for (size_t i = 0; i < values.size(); ++i) {
      const std::string shown_value = joined("[", values[i].substr(0, 20), "]");
      bool matched = false;
      const double before = thread_cpu_ms();
      const regex_status status = regex_anchored_match(member.pattern, values[i], &matched);
      const double took = thread_cpu_ms() - before;
      ASSERT_EQ(status, REGEX_OK) << shown_value;
      EXPECT_LT(took, bound_ms) << "ms for " << shown_value;
      if (!member.equivalent.empty()) {
        EXPECT_EQ(matched, equivalent.matches(values[i])) << shown_value << " against " << member.equivalent;
      }
      if (glibc.empty()) continue;
      ++compared_direct;
      EXPECT_NE(glibc[i], 'r') << shown_value;
      EXPECT_EQ(matched, glibc[i] == '1') << shown_value;
    }
  }
  EXPECT_GT(compared_direct, 0);
  printf("explosive families: %ld pairs compared with glibc itself; %ld patterns where glibc takes over a second\n",
         compared_direct, glibc_too_slow);
}

}  // namespace
