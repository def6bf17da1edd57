// Before editing anything here, read CONTRIBUTING.md at the project root.
// Fuzz target comparing our regular-expression matcher with glibc's
// regcomp/regexec in the C locale. The input is the pattern (the checker's
// raw literal, anchored as the checker anchors it), a NUL byte (or, without
// one, the first newline) and the value. glibc runs in a helper process: a
// pattern can keep its regcomp busy for minutes, and a pair where glibc
// needs more than 10 ms of CPU, or does not answer within 250 ms, is not
// compared, nor is one where this matcher departs from glibc on purpose (an
// assertion in a copied group, an anchor with a newline in the value). Any
// other difference traps, as does a second call of ours that answers
// differently, or, for a program the bit-parallel search runs, an answer of
// it other than the general simulation's (compared on every pair, skipped
// by glibc or not).
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "fuzz/fuzz_input.h"
#include "tests/regex_oracle.h"
#include "tests/regex_searches.h"

namespace {

constexpr double GLIBC_CPU_LIMIT_MS = 10;
constexpr int GLIBC_WAIT_MS = 250;  // of wall time: the machine may be busy

enum glibc_answer : uint8_t { NO_MATCH, MATCH, REFUSED, TOO_SLOW };

double cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool read_all(int fd, void *data, size_t size) {
  char *at = static_cast<char *>(data);
  while (size > 0) {
    const ssize_t got = read(fd, at, size);
    if (got <= 0) return false;
    at += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool write_all(int fd, const void *data, size_t size) {
  const char *at = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t put = write(fd, at, size);
    if (put <= 0) return false;
    at += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// The helper: reads (pattern, value) requests, answers each with one byte.
[[noreturn]] void serve(int requests, int answers) {
  for (;;) {
    uint32_t sizes[2];
    if (!read_all(requests, sizes, sizeof sizes)) _exit(0);
    std::string pattern(sizes[0], '\0');
    std::string value(sizes[1], '\0');
    if (!read_all(requests, pattern.data(), pattern.size()) || !read_all(requests, value.data(), value.size())) _exit(0);
    const double before = cpu_ms();
    glibc_pattern glibc(pattern);
    const uint8_t found = !glibc.compiled() ? REFUSED : glibc.matches(value) ? MATCH : NO_MATCH;
    const uint8_t answer = cpu_ms() - before > GLIBC_CPU_LIMIT_MS ? uint8_t{TOO_SLOW} : found;
    if (!write_all(answers, &answer, 1)) _exit(0);
  }
}

struct helper {
  pid_t pid = -1;
  int requests = -1;  // our ends of the two pipes
  int answers = -1;

  void stop() {  // the child is reaped by the kernel (SIGCHLD ignored)
    if (pid <= 0) return;
    close(requests);
    close(answers);
    kill(pid, SIGKILL);
    pid = -1;
  }

  bool start() {
    int to_helper[2];
    int from_helper[2];
    if (pipe(to_helper) != 0) return false;
    if (pipe(from_helper) != 0) {
      close(to_helper[0]);
      close(to_helper[1]);
      return false;
    }
    fflush(stdout);
    fflush(stderr);
    pid = fork();
    if (pid == 0) {
      close(to_helper[1]);
      close(from_helper[0]);
      serve(to_helper[0], from_helper[1]);
    }
    close(to_helper[0]);
    close(from_helper[1]);
    requests = to_helper[1];
    answers = from_helper[0];
    return pid > 0;
  }

  glibc_answer ask(const std::string &pattern, const std::string &value) {
    if (pid <= 0 && !start()) return TOO_SLOW;
    const uint32_t sizes[2] = {static_cast<uint32_t>(pattern.size()), static_cast<uint32_t>(value.size())};
    uint8_t answer = TOO_SLOW;
    pollfd ready{answers, POLLIN, 0};
    const bool answered = write_all(requests, sizes, sizeof sizes) && write_all(requests, pattern.data(), pattern.size()) &&
                          write_all(requests, value.data(), value.size()) && poll(&ready, 1, GLIBC_WAIT_MS) == 1 &&
                          read_all(answers, &answer, 1);
    if (!answered) {
      stop();  // still busy, or gone: a fresh one takes the next input
      return TOO_SLOW;
    }
    return static_cast<glibc_answer>(answer);
  }
};

helper glibc_helper;

// Each repetition stacked on another doubles glibc's compile ("a" with 18
// "+" takes a quarter of a second): such patterns are not even sent.
bool stacks_many_repetitions(const std::string &pattern) {
  int stacked = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '*' || c == '+' || c == '?' || c == '{') {
      if (++stacked > 10) return true;
      if (c == '{') {
        const size_t close = pattern.find('}', i);
        if (close == std::string::npos) return false;
        i = close;
      }
    } else {
      stacked = 0;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGCHLD, SIG_IGN);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const fuzz_texts texts = split_fuzz_input(data, size);
  const std::string pattern(texts.first);
  std::string value(texts.second);
  value.resize(strnlen(value.c_str(), value.size()));  // a C string, as the checker gets it

  bool matched = false;
  bool copies_assertion = false;
  const regex_status status = regex_anchored_match(pattern, value, &matched, &copies_assertion);
  bool again = false;
  if (regex_anchored_match(pattern, value, &again) != status || again != matched) __builtin_trap();
  if (status == REGEX_NO_ROOM) __builtin_trap();  // the checker always retries with the full room
  const regex_searches searches = both_searches(pattern, value);
  if (searches.status == REGEX_OK && searches.one_word && searches.bits != searches.general) {
    fprintf(stderr, "pattern [%s] value [%s]: bit-parallel %s, general %s\n", shown(pattern).c_str(),
            shown(value).c_str(), searches.bits ? "match" : "no match", searches.general ? "match" : "no match");
    __builtin_trap();
  }
  if (searches.status == REGEX_OK && searches.general != matched) __builtin_trap();
  if (status == REGEX_BACK_REFERENCE || status == REGEX_TOO_BIG || (status == REGEX_OK && copies_assertion)) return 0;
  if (anchor_meets_newline(pattern, value)) return 0;  // "^" and "$" keep to the value's ends, unlike glibc's
  if (memchr(pattern.data(), '\0', pattern.size()) != nullptr || stacks_many_repetitions(pattern)) return 0;

  const glibc_answer glibc = glibc_helper.ask(pattern, value);
  if (glibc == TOO_SLOW) return 0;
  const bool same = status == REGEX_OK ? glibc != REFUSED && matched == (glibc == MATCH) : glibc == REFUSED;
  if (!same) {
    fprintf(stderr, "pattern [%s] value [%s]: glibc %s, ours %s\n", shown(pattern).c_str(), shown(value).c_str(),
            glibc == REFUSED ? "refuses" : glibc == MATCH ? "match" : "no match",
            status != REGEX_OK ? "refuses" : matched ? "match" : "no match");
    __builtin_trap();
  }
  return 0;
}
