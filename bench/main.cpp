// Before editing anything here, read CONTRIBUTING.md at the project root.
// The benchmark driver. On a shared, noisy machine absolute times mean
// little, so every figure is a ratio of two systems timed back to back on the
// same slice of values, and the table shows the median over many such pairs.
//
//   dtcheck_bench [--rounds N] [--tool PATH] [--node PATH] [--bench-dir DIR]
//                 [--markdown FILE] [--peers no] [--only KIND]
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include <dtcheck.h>
#include "bench/floors.h"
#include "bench/node_peer.h"
#include "bench/yang_peer.h"

// Times dt_parse against the libc floors and, where they can be opened, libyang and validator.js,
// then prints a Markdown table. build_corpus cuts seeded values into slices, time_pass times one
// system on one slice, and run_kind collects a ratio per round and keeps the median.
// run_tool_ratio does the same for the command line tool as a separate process, which is given
// this environment. main runs the kinds in table order, reports progress on standard error and
// builds the table from the collected results. Peers that are absent are carried as negative
// figures and shown as dashes.
extern char **environ;

namespace {

// Volatile, so that the compiler has to perform the writes. Results that nobody reads would let it
// drop the timed calls.
volatile long sink;

// The monotonic clock does not jump when the system time is set, so differences between two
// readings hold.
double now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the mean of the
// middle two: 1, 2, 3, 10 gives 2.5. An empty list gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct kind {
  const char *name;        // also the libyang leaf and the validator.js check
  const char *expression;  // what dt_parse is given
  std::string (*make)(bench_rng &);
  bool (*floor)(const char *);
  const char *floor_name;
  int list_length;  // 0: single values; else addresses per list
  // Puts the kind into the separate median and maximum for single checkers under the table.
  bool single_checker;
};

// The make field is a plain function pointer that takes just the generator, so each list length
// needs a function of its own.
std::string list_of_1(bench_rng &rng) { return make_ip4_list(rng, 1); }
std::string list_of_10(bench_rng &rng) { return make_ip4_list(rng, 10); }
std::string list_of_1000(bench_rng &rng) { return make_ip4_list(rng, 1000); }

// The position of a row is added to the seed in main, so a row inserted in the middle changes the
// corpora of the rows after it.
const kind kinds[] = {
    {"ip4addr", "ip4addr", make_ip4addr, floor_ip4addr, "inet_pton(AF_INET)", 0, true},
    {"ip6addr", "ip6addr", make_ip6addr, floor_ip6addr, "inet_pton(AF_INET6)", 0, true},
    {"macaddr", "macaddr", make_macaddr, floor_macaddr, "ether_aton_r", 0, true},
    {"port", "port", make_port, floor_port, "strtoul <= 65535", 0, true},
    {"portrange", "portrange", make_portrange, floor_portrange, "2 x strtoul, bounds", 0, true},
    {"integer", "integer", make_integer, floor_integer, "strtol base 0", 0, true},
    {"float", "float", make_float, floor_float, "strtod", 0, true},
    {"hostname", "hostname", make_hostname, floor_hostname, "isalnum loop", 0, true},
    {"cidr4", "cidr4", make_cidr4, floor_cidr4, "copy, inet_pton, strtoul", 0, true},
    {"bool", "bool", make_bool, floor_bool, "10 x strcasecmp", 0, true},
    {"bounded", "range(1, 65535)", make_bounded, floor_bounded, "strtol base 0, bounds", 0, true},
    {"port-or-range", "or(port, portrange)", make_port_or_range, floor_port_or_range,
     "port, then portrange floor", 0, false},
    {"regex-name", "regex('[a-z][a-z0-9_]*')", make_setting_name, floor_regex_setting_name,
     "regcomp+regexec+regfree", 0, false},
    {"regex-version", "regex('[0-9]+(\\.[0-9]+)*')", make_version, floor_regex_version,
     "regcomp+regexec+regfree", 0, false},
    {"regex-mac", "regex('([0-9a-fA-F]{2}:){5}[0-9a-fA-F]{2}')", make_macaddr, floor_regex_macaddr,
     "regcomp+regexec+regfree", 0, false},
    {"ip4list-1", "list(ip4addr)", list_of_1, floor_ip4_list, "split, inet_pton each", 1, false},
    {"ip4list-10", "list(ip4addr)", list_of_10, floor_ip4_list, "split, inet_pton each", 10, false},
    {"ip4list-1000", "list(ip4addr)", list_of_1000, floor_ip4_list, "split, inet_pton each", 1000,
     false},
};

struct options {
  // An odd number, so the median is the ratio of one real round and not the mean of two.
  int rounds = 301;
  const char *tool = nullptr;
  const char *node = "node";
  const char *bench_dir = ".";
  const char *markdown = nullptr;
  const char *only = nullptr;  // one kind, for profiling
  bool peers = true;
};

// A corpus with its values as C strings, cut into slices of `slice` values.
struct corpus {
  std::vector<std::string> texts;
  // Points into texts, so texts must not grow or change once this is filled. Moving a corpus keeps
  // the pointers good, as the strings stay where they are; a copy would still point into the
  // original.
  std::vector<const char *> values;
  size_t slice;
  size_t slices() const { return values.size() / slice; }
  // The index wraps around, so a caller can pass its round number. A corpus needs at least one
  // full slice, or the remainder divides by zero.
  const char *const *at(size_t index) const { return values.data() + (index % slices()) * slice; }
};

corpus build_corpus(const kind &k, uint64_t seed) {
  corpus c;
  // Long lists get fewer values, so a slice stays short enough to time often: 16 slices of 256
  // single values, 32 slices of 32 lists of ten, or 64 slices of one list of 1000.
  const size_t count = k.list_length >= 1000 ? 64 : k.list_length >= 10 ? 1024 : 4096;
  c.slice = k.list_length >= 1000 ? 1 : k.list_length >= 10 ? 32 : 256;
  c.texts = make_corpus(seed, count, k.make);
  for (const std::string &t : c.texts) c.values.push_back(t.c_str());
  return c;
}

// Runs `check` over `n` values; the time per value in nanoseconds. An untimed
// pass over the same values goes first, so that no system pays for the caches
// and branch history that the one before it left.
template <typename Check>
double time_pass(const char *const *values, size_t n, Check check) {
  long accepted = 0;
  for (size_t i = 0; i < n; ++i) accepted += check(values[i]) ? 1 : 0;
  const double start = now_ns();
  for (size_t i = 0; i < n; ++i) accepted += check(values[i]) ? 1 : 0;
  const double took = now_ns() - start;
  // Hands the count of both passes to the volatile variable, so that the calls to check cannot be
  // optimised away.
  sink = sink + accepted;
  return took / static_cast<double>(n);
}

// The ratios point in different directions: a low ours/floor is good for dt_parse, and so is a
// high peer/ours. A negative ratio or share means that the peer was not measured.
struct kind_result {
  const kind *k;
  double ours_ns, floor_ratio, validator_ratio, yang_ratio;  // ratios: ours/floor, peer/ours
  double accepted_ours, accepted_floor, accepted_validator, accepted_yang;  // percent
  int disagree_floor;
};

std::string percent(double p) {
  char text[16];
  snprintf(text, sizeof text, "%.0f%%", p);
  return text;
}

// Keeps about three digits: 123.4 becomes 123x, 12.34 becomes 12.3x and 1.234 becomes 1.23x.
std::string ratio(double r, bool missing) {
  if (missing) return "-";
  char text[24];
  snprintf(text, sizeof text, r >= 100 ? "%.0fx" : r >= 10 ? "%.1fx" : "%.2fx", r);
  return text;
}

kind_result run_kind(const kind &k, uint64_t seed, const options &opt, yang_peer *yang,
                     node_peer *node) {
  const corpus c = build_corpus(k, seed);
  const char *expression = k.expression;
  auto ours = [expression](const char *v) { return dt_parse(expression, v) != DTR_NONE; };
  // The list kinds share one leaf, whatever their length. A null leaf leaves libyang out of this
  // kind.
  const void *leaf = yang ? yang_peer_leaf(yang, k.list_length ? "ip4list" : k.name) : nullptr;
  auto yang_check = [yang, leaf, &k](const char *v) {
    return k.list_length ? yang_peer_check_list(yang, leaf, v) : yang_peer_check(yang, leaf, v);
  };
  // Passes the whole corpus over before any timing, so the later calls name just a start and a
  // count. If loading fails, validator.js is left out for this kind.
  const bool have_node = node != nullptr && node_peer_load(node, k.name, c.texts);

  // Agreement over the whole corpus, which also warms every system up.
  kind_result r{};
  r.k = &k;
  long ours_yes = 0, floor_yes = 0, yang_yes = 0;
  for (const char *v : c.values) {
    const bool a = ours(v), b = k.floor(v);
    ours_yes += a;
    floor_yes += b;
    // Adds one for each value on which the two answers differ. Equal shares of accepted values
    // alone would not show that they accept different ones.
    r.disagree_floor += a != b;
    if (leaf) yang_yes += yang_check(v);
  }
  const double n = static_cast<double>(c.values.size());
  r.accepted_ours = 100.0 * static_cast<double>(ours_yes) / n;
  r.accepted_floor = 100.0 * static_cast<double>(floor_yes) / n;
  r.accepted_yang = leaf ? 100.0 * static_cast<double>(yang_yes) / n : -1;
  r.accepted_validator = -1;
  if (have_node) {
    long yes = 0;
    for (int warm = 0; warm < 5; ++warm) {
      // Reset on each of the five passes, so the share comes from the last one alone; the passes
      // before it serve as warm-up.
      yes = 0;
      for (size_t s = 0; s < c.slices(); ++s) yes += node_peer_time(node, k.name, s * c.slice, c.slice).accepted;
    }
    r.accepted_validator = 100.0 * static_cast<double>(yes) / n;
  }

  std::vector<double> ours_ns, floor_ratio, validator_ratio, yang_ratio;
  for (int round = 0; round < opt.rounds; ++round) {
    const size_t slice = static_cast<size_t>(round);
    // The slices are used in turn: 301 rounds over 16 slices visit each of them 18 or 19 times.
    const char *const *values = c.at(slice);
    double t_ours = 0, t_floor = 0, t_yang = 0, t_node = 0;
    // The order of the systems turns with the round, so none is always first.
    for (int step = 0; step < 4; ++step) {
      // Round 0 runs ours, floor, libyang, validator.js; round 1 starts with the floor and ends
      // with ours.
      switch ((round + step) % 4) {
        case 0: t_ours = time_pass(values, c.slice, ours); break;
        case 1: t_floor = time_pass(values, c.slice, k.floor); break;
        case 2: if (leaf) t_yang = time_pass(values, c.slice, yang_check); break;
        case 3:
          if (have_node) {
            // The same slice that c.at picks, as an offset into the corpus loaded earlier: round
            // 20 of 16 slices is slice 4, which starts at value 1024.
            const size_t start = (slice % c.slices()) * c.slice;
            t_node = node_peer_time(node, k.name, start, c.slice).ns / static_cast<double>(c.slice);
          }
          break;
      }
    }
    ours_ns.push_back(t_ours);
    // Divided within the round, so that a slow spell of the machine hits both sides. Dividing two
    // separate medians would lose that pairing.
    floor_ratio.push_back(t_ours / t_floor);
    if (leaf) yang_ratio.push_back(t_yang / t_ours);
    if (have_node) validator_ratio.push_back(t_node / t_ours);
  }
  r.ours_ns = median(ours_ns);
  r.floor_ratio = median(floor_ratio);
  r.yang_ratio = leaf ? median(yang_ratio) : -1;
  r.validator_ratio = have_node ? median(validator_ratio) : -1;
  return r;
}

// Per-address cost of list(ip4addr) on lists of 10 and of 1000 addresses and
// of ip4addr alone, timed in turn on the same rounds.
struct list_scaling {
  double flat;          // per address, 1000 / 10
  double vs_single_10;  // per address in lists of 10 / one ip4addr
  double vs_single_1000;
};

list_scaling run_list_scaling(uint64_t seed, int rounds) {
  const corpus ten = build_corpus(kinds[13], seed + 13);
  const corpus thousand = build_corpus(kinds[14], seed + 14);
  const corpus single = build_corpus(kinds[0], seed);
  auto per_address = [](const corpus &c, size_t index, const char *expression) {
    const char *const *values = c.at(index);
    long addresses = 0;
    for (size_t i = 0; i < c.slice; ++i) addresses += ip4_list_examined(values[i]);
    const double per_value = time_pass(values, c.slice, [expression](const char *v) {
      return dt_parse(expression, v) != DTR_NONE;
    });
    // Time per call times the calls in the slice is the time of the slice, which is then shared
    // among the pieces that ip4_list_examined counted.
    return per_value * static_cast<double>(c.slice) / static_cast<double>(addresses);
  };
  std::vector<double> flat, vs10, vs1000;
  for (int round = 0; round < rounds; ++round) {
    double t[3] = {};
    for (int step = 0; step < 3; ++step) {
      const int which = (round + step) % 3;
      const size_t index = static_cast<size_t>(round);
      if (which == 0) t[0] = per_address(ten, index, "list(ip4addr)");
      if (which == 1) t[1] = per_address(thousand, index, "list(ip4addr)");
      if (which == 2) t[2] = per_address(single, index, "ip4addr");
    }
    flat.push_back(t[1] / t[0]);
    vs10.push_back(t[0] / t[2]);
    vs1000.push_back(t[1] / t[2]);
  }
  return {median(flat), median(vs10), median(vs1000)};
}

// Process runs are long and few, so they take more pairs than the slices.
constexpr int TOOL_PAIRS = 15;

// Values per second of `dtcheck EXPRESSION < file` over those of the
// in-process loop on the same lines; the tool's output goes to /dev/null.
double run_tool_ratio(const char *tool, const kind &k, uint64_t seed, int pairs) {
  const corpus c = build_corpus(k, seed);
  // A writable array, because mkstemp replaces the X characters with the name it chose.
  char path[] = "/tmp/dtcheck-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  std::vector<const char *> lines;
  std::string all;
  const size_t repeat = 256;  // about a million lines
  for (size_t r = 0; r < repeat; ++r) {
    for (const char *v : c.values) {
      all += v;
      // One value per line, which works because the generators write no line breaks into a value.
      all += '\n';
      lines.push_back(v);
    }
  }
  // A short write counts as failure, since the tool would then read fewer lines than the loop
  // checks.
  if (write(fd, all.data(), all.size()) != static_cast<ssize_t>(all.size())) {
    close(fd);
    unlink(path);
    return -1;
  }
  std::vector<double> ratios;
  for (int pair = 0; pair < pairs; ++pair) {
    double tool_ns = 0, loop_ns = 0;
    for (int step = 0; step < 2; ++step) {
      // Even pairs run the tool first and odd pairs the loop, so neither always gets the machine
      // as the other left it.
      if ((pair + step) % 2 == 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child opens the file anew and so reads it from the start. The descriptor from
        // mkstemp stands at the end after the write.
        posix_spawn_file_actions_addopen(&actions, 0, path, O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char *argv[] = {const_cast<char *>(tool), const_cast<char *>(k.expression), nullptr};
        const double start = now_ns();
        pid_t pid;
        // If the spawn fails this value stays, and it does not read as a normal exit, so the pair
        // is dropped below.
        int status = -1;
        if (posix_spawn(&pid, tool, &actions, nullptr, argv, environ) == 0) waitpid(pid, &status, 0);
        // Includes starting the process and its exit, which is why the input is repeated to so
        // many lines.
        tool_ns = now_ns() - start;
        posix_spawn_file_actions_destroy(&actions);
        // Status 0 and 1 both count as a finished run; a higher one or a signal makes the time
        // negative and leaves the pair out.
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) tool_ns = -1;
      } else {
        const char *expression = k.expression;
        loop_ns = time_pass(lines.data(), lines.size(), [expression](const char *v) {
                    // time_pass gives the time per value, so it is multiplied back to the whole
                    // input to be set against the tool's time.
                    return dt_parse(expression, v) != DTR_NONE;
                  }) * static_cast<double>(lines.size());
      }
    }
    // Both sides handle the same lines, so the times can stand in for speeds when turned round: 20
    // ms in the loop and 40 ms in the tool give 0.50.
    if (tool_ns > 0) ratios.push_back(loop_ns / tool_ns);
  }
  close(fd);
  unlink(path);
  return ratios.empty() ? -1 : median(ratios);
}

}  // namespace

int main(int argc, char **argv) {
  options opt;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--rounds") == 0) opt.rounds = atoi(argv[i + 1]);
    else if (strcmp(argv[i], "--tool") == 0) opt.tool = argv[i + 1];
    else if (strcmp(argv[i], "--node") == 0) opt.node = argv[i + 1];
    else if (strcmp(argv[i], "--bench-dir") == 0) opt.bench_dir = argv[i + 1];
    else if (strcmp(argv[i], "--markdown") == 0) opt.markdown = argv[i + 1];
    else if (strcmp(argv[i], "--only") == 0) opt.only = argv[i + 1];
    else if (strcmp(argv[i], "--peers") == 0) opt.peers = strcmp(argv[i + 1], "no") != 0;
  }
  // Fixed, so that runs of the same build time the same values.
  const uint64_t seed = 20240601;

  const char *why = nullptr;
  const std::string module = std::string(opt.bench_dir) + "/yang/dtcheck-bench.yang";
  // A peer that cannot be opened is not an error: the reason is printed and its column stays
  // empty.
  yang_peer *yang = opt.peers ? yang_peer_open(module.c_str(), &why) : nullptr;
  if (opt.peers && yang == nullptr) printf("libyang: skipped (%s)\n", why);
  node_peer *node = opt.peers ? node_peer_open(opt.node, opt.bench_dir, &why) : nullptr;
  if (opt.peers && node == nullptr) printf("validator.js: skipped (%s)\n", why);

  std::vector<kind_result> results;
  for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
    if (opt.only != nullptr && strcmp(opt.only, kinds[i].name) != 0) continue;
    results.push_back(run_kind(kinds[i], seed + i, opt, yang, node));
    const kind_result &r = results.back();
    // Goes to standard error, so that standard output can be redirected to keep the table apart
    // from the progress.
    fprintf(stderr, "%-14s ours %.1f ns/value, /floor %.2f, validator.js/ours %.2f, libyang/ours %.2f;"
            " accepted: ours %.1f%% floor %.1f%% (%d differ) validator.js %.1f%% libyang %.1f%%\n",
            r.k->name, r.ours_ns, r.floor_ratio, r.validator_ratio, r.yang_ratio, r.accepted_ours,
            r.accepted_floor, r.disagree_floor, r.accepted_validator, r.accepted_yang);
  }
  // With --only the run ends here, without a table. The code below can therefore count on a result
  // for each kind, which std::max_element needs, as its answer for an empty list must not be read.
  if (opt.only != nullptr) {
    for (const kind &k : kinds) {
      if (opt.tool != nullptr && strcmp(k.name, opt.only) == 0) {
        // The difference of the pointers is the row number, so the tool gets the same corpus that
        // run_kind used for this kind.
        fprintf(stderr, "%s: dtcheck on standard input %.2fx\n", k.name,
                run_tool_ratio(opt.tool, k, seed + static_cast<uint64_t>(&k - kinds), TOOL_PAIRS));
      }
    }
    return 0;
  }
  const list_scaling scaling = run_list_scaling(seed, opt.rounds);

  std::vector<std::pair<const kind *, double>> tool;
  if (opt.tool != nullptr) {
    for (const kind &k : kinds) {
      // Leaves out the lists of 10 and 1000, whose text repeated 256 times would be far longer.
      if (k.list_length >= 10) continue;
      const uint64_t kind_seed = seed + static_cast<uint64_t>(&k - kinds);
      tool.emplace_back(&k, run_tool_ratio(opt.tool, k, kind_seed, TOOL_PAIRS));
    }
  }

  // The table, in Markdown.
  std::string table;
  auto add = [&table](const std::string &line) { table += line + "\n"; };
  add("| kind | expression | floor | ours / floor | validator.js / ours | libyang / ours | accepted (ours, floor, validator.js, libyang) |");
  add("|---|---|---|---|---|---|---|");
  std::vector<double> single_ratios, all_ratios;
  for (const kind_result &r : results) {
    if (r.k->single_checker) single_ratios.push_back(r.floor_ratio);
    all_ratios.push_back(r.floor_ratio);
    add("| " + std::string(r.k->name) + " | `" + r.k->expression + "` | " + r.k->floor_name + " | " +
        ratio(r.floor_ratio, false) + " | " + ratio(r.validator_ratio, r.validator_ratio < 0) + " | " +
        ratio(r.yang_ratio, r.yang_ratio < 0) + " | " +
        percent(r.accepted_ours) + ", " +
        percent(r.accepted_floor) + ", " +
        (r.accepted_validator < 0 ? "-" : percent(r.accepted_validator)) + ", " +
        (r.accepted_yang < 0 ? "-" : percent(r.accepted_yang)) + " |");
  }
  char line[256];
  // The blank line ends the Markdown table; without it the list items would be taken as further
  // rows.
  add("");
  snprintf(line, sizeof line,
           "- Single-checker expressions, ours / floor: median %.2fx, highest %.2fx (%zu kinds).",
           median(single_ratios), *std::max_element(single_ratios.begin(), single_ratios.end()),
           single_ratios.size());
  add(line);
  snprintf(line, sizeof line, "- Every kind, ours / floor: highest %.2fx.",
           *std::max_element(all_ratios.begin(), all_ratios.end()));
  add(line);
  // Start values above any ratio to be expected, so that the first real one replaces them.
  double worst_validator = 1e9, worst_yang = 1e9;
  for (const kind_result &r : results) {
    if (r.validator_ratio >= 0) worst_validator = std::min(worst_validator, r.validator_ratio);
    if (r.yang_ratio >= 0) worst_yang = std::min(worst_yang, r.yang_ratio);
  }
  if (node) {
    snprintf(line, sizeof line, "- Slowest lead over validator.js: %.2fx.", worst_validator);
    add(line);
  }
  if (yang) {
    snprintf(line, sizeof line, "- Slowest lead over libyang: %.1fx.", worst_yang);
    add(line);
  }
  snprintf(line, sizeof line,
           "- `list(ip4addr)` per address: lists of 1000 / lists of 10 %.2fx; lists of 10 / `ip4addr` "
           "alone %.2fx; lists of 1000 / `ip4addr` alone %.2fx.",
           scaling.flat, scaling.vs_single_10, scaling.vs_single_1000);
  add(line);
  if (!tool.empty()) {
    std::string t = "- `dtcheck` reading standard input, values/s over the in-process loop:";
    double worst = 1e9;
    for (const auto &[k, r] : tool) {
      snprintf(line, sizeof line, " %s %.2fx,", k->name, r);
      t += line;
      worst = std::min(worst, r);
    }
    // Drops the comma after the last entry before the lowest figure is added.
    t.pop_back();
    snprintf(line, sizeof line, "; lowest %.2fx.", worst);
    add(t + line);
  }
  fputs(table.c_str(), stdout);
  if (opt.markdown != nullptr) {
    FILE *out = fopen(opt.markdown, "w");
    // The table is already on standard output, so a file that cannot be opened is passed over
    // without a message.
    if (out != nullptr) {
      fputs(table.c_str(), out);
      fclose(out);
    }
  }
  node_peer_close(node);
  yang_peer_close(yang);
  return 0;
}
