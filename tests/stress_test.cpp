// Before editing anything here, read CONTRIBUTING.md at the project root.
// Many threads calling dt_parse at once get exactly the answers that one
// thread gets. Built with -DDTCHECK_SANITIZE=thread this is the race test.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/scratch.h"
#include "tests/support.h"

namespace {

constexpr int STRESS_THREADS = 8;

// Every datatype at least once, the combinators nested, literals, lookups
// that find something and ones that do not, and malformed expressions.
const char *const stress_expressions[] = {
    "or(port, portrange)", "and(integer, not(range(1, 10)))", "neg(bool)", "list(ipaddr)",
    "list(or(ip4addr, cidr4, 'x'))", "neg(list(uinteger))", "min(5)", "max(10)",
    "range(1, 65535)", "minlength(3)", "maxlength(8)", "rangelength(2, 4)", "integer",
    "integer(16)", "uinteger", "float", "ufloat", "bool", "string", "string(2, 6)", "hexstring",
    "hexstring(4, 8)", "ip4addr", "ip6addr", "ipaddr", "cidr4", "cidr6", "cidr", "netmask4",
    "netmask6", "ipmask4", "ipmask6", "ipmask", "port", "portrange", "macaddr", "uciname",
    "wpakey", "wepkey", "hostname", "host", "network", "phonedigit", "directory", "device",
    "file", "regex('[0-9]+(\\.[0-9]+)?')", "regex('a|b')", "regex('(')",
    "uci('cfg', 'main', 'mode')", "uci('cfg', '@block')", "uci('cfg', '@block', 'item')",
    "uci('cfg', 'main')", "uci('nowhere', 'main', 'mode')", "list(uci('cfg', 'main', 'item'))",
    "'on', 'off', 5, 0x10", "or(not('x'), integer)", "and(list('a'), 'a a')",
    // Malformed: each writes one message per call.
    "foo", "or(1, )", "'abc", "integer)", "1 2", " ",
    "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31",
    // Dropped silently.
    "integer, range(1,5", "integer\\",
};

std::vector<std::string> stress_values(const scratch_dir &root, const std::string &file) {
  return {"0", "5", "80", "65536", "8000-8080", "-1", "0x10", "ff", "1.5", "-0.5", "nan", "on",
          "Yes", "disabled", "1.2.3.4", "::1", "fe80::1%eth0", "10.0.0.0/8", "::/0",
          "255.255.255.0", "ffff:ff00::", "1.2.3.4/255.255.255.0", "00:11:22:33:44:55", "lan",
          "wan-1", "example.com", "a..b", "abc", "0a1B", "*31#", "12345678",
          "a pass phrase", "s:abcde", "auto", "Auto", "main", "spare", "a1", "a2", "b1",
          "a1 a2", "1 2 3", "!x", "!1 2", "a a", " \t ", "x", root.path(), file, "/dev/null",
          root.at("missing")};
}

struct expected_answer {
  dt_result code;
  bool message;
};

// Thread t visits the pairs starting at its own offset with its own stride,
// so the threads are at different checks at any one time.
void run_thread(int t, int rounds, const std::vector<std::pair<const char *, const char *>> &pairs,
                const std::vector<expected_answer> &expected, std::atomic<long> *mismatches,
                std::atomic<long> *messages) {
  const size_t n = pairs.size();
  const size_t stride = (t % 2 == 0) ? 1 : n - 1;  // forwards or backwards
  long wrong = 0;
  long written = 0;
  for (int r = 0; r < rounds; ++r) {
    size_t i = (static_cast<size_t>(t) * 7919 + static_cast<size_t>(r) * 104729) % n;
    for (size_t k = 0; k < n; ++k, i = (i + stride) % n) {
      if (dt_parse(pairs[i].first, pairs[i].second) != expected[i].code) ++wrong;
      if (expected[i].message) ++written;
    }
  }
  mismatches->fetch_add(wrong);
  messages->fetch_add(written);
}

int stress_rounds() {
  const char *set = getenv("DTCHECK_STRESS_ROUNDS");
  const int rounds = set != nullptr ? atoi(set) : 0;
  return rounds > 0 ? rounds : 6;
}

TEST(Stress, MixCoversEveryDatatype) {
  bool named[DT_CHECKER_COUNT] = {};
  for (const char *code : stress_expressions) {
    const compiled_expression got = compile_captured(code);
    for (int32_t i = 1; got.ok && i < got.ctx.used; ++i) {
      if (got.ctx.nodes[i].kind == NODE_CALL) named[got.ctx.nodes[i].checker - dt_checkers] = true;
    }
  }
  for (int32_t row = 0; row < DT_CHECKER_COUNT; ++row) {
    EXPECT_TRUE(named[row]) << dt_checkers[row].name << " is not in the stress mix";
  }
}

TEST(Stress, ThreadsAgreeWithOneThread) {
  scratch_dir root;
  root.write("cfg",
             "config block 'main'\n"
             "\toption mode 'auto'\n"
             "\tlist item 'a1'\n"
             "\tlist item 'a2'\n"
             "\n"
             "config other 'spare'\n"
             "\toption mode 'manual'\n"
             "\n"
             "config block 'second'\n"
             "\toption item 'b1'\n");
  const std::string file = root.write("plain", "x\n");
  const scoped_env confdir("UCI_CONFDIR", root.path());

  const std::vector<std::string> values = stress_values(root, file);
  std::vector<std::pair<const char *, const char *>> pairs;
  for (const char *code : stress_expressions) {
    for (const std::string &value : values) pairs.emplace_back(code, value.c_str());
  }

  // The answers of one thread, and which calls write a message.
  std::vector<expected_answer> expected;
  long accepted = 0;
  for (const auto &[code, value] : pairs) {
    const parse_outcome got = parse_captured(code, value);
    expected.push_back({got.code, !got.output.empty()});
    if (got.code != DTR_NONE) ++accepted;
  }
  // A mix that everything rejects would prove little.
  EXPECT_GT(accepted, 0);

  // The threads' messages go to a file, to be counted afterwards.
  scratch_dir out_dir;
  const std::string out_file = out_dir.at("stdout");
  fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int sink = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(saved, 0);
  ASSERT_GE(sink, 0);
  dup2(sink, STDOUT_FILENO);
  close(sink);

  const int rounds = stress_rounds();
  std::atomic<long> mismatches{0};
  std::atomic<long> messages{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < STRESS_THREADS; ++t) {
    threads.emplace_back(run_thread, t, rounds, std::cref(pairs), std::cref(expected), &mismatches,
                         &messages);
  }
  for (std::thread &thread : threads) thread.join();

  fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);

  const long calls = static_cast<long>(STRESS_THREADS) * rounds * static_cast<long>(pairs.size());
  printf("stress: %d threads, %ld calls (%ld each), %zu distinct checks\n", STRESS_THREADS, calls,
         calls / STRESS_THREADS, pairs.size());
  EXPECT_EQ(mismatches.load(), 0) << "answers that differ from the one-thread run";

  // One whole line per failing call, none torn or lost.
  FILE *in = fopen(out_file.c_str(), "r");
  ASSERT_NE(in, nullptr);
  long lines = 0;
  long stray = 0;
  char line[256];
  while (fgets(line, sizeof line, in) != nullptr) {
    ++lines;
    if (strncmp(line, "Syntax error, ", 14) != 0 || strchr(line, '\n') == nullptr) ++stray;
  }
  fclose(in);
  EXPECT_EQ(lines, messages.load());
  EXPECT_EQ(stray, 0);
}

}  // namespace
