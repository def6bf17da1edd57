// Before editing anything here, read CONTRIBUTING.md at the project root.
// Heap and file use of one dt_parse, counted by allocator, open and store
// calls that this test binary puts in front of the real ones: without "uci",
// "regex" or a "list" of a long value a call allocates nothing, only an
// expression that calls "uci" opens a store context, and every call releases
// all it takes. The store's context opens no file.
//
// Sanitizer runtimes bring allocators of their own; there the counters are
// left out and the tests skip.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <dtcheck-schema.h>

#include "infer/infer.h"
#include "tests/fixture_tree.h"
#include "tests/splitmix.h"
#include "tests/support.h"
#include "tests/violation_text.h"
#include "platform/uci/reader.h"
#include "platform/uci/uci.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DT_HEAP_COUNTING 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define DT_HEAP_COUNTING 0
#endif
#endif
#ifndef DT_HEAP_COUNTING
#define DT_HEAP_COUNTING 1
#endif

namespace {

struct usage {
  long allocations = 0;  // malloc, calloc, realloc and the aligned forms
  long releases = 0;     // free of a non-null pointer, realloc of one
  long opens = 0;        // open, openat, fopen, opendir and their 64-bit forms
  long contexts = 0;     // uci_alloc_context
};

// Only the thread that asked is counted.
thread_local bool counting = false;
thread_local usage seen;
// Makes uci_alloc_context give no context, as when none can be had.
thread_local bool store_refuses = false;
// While counting, allocations past this many fail (negative: none do).
thread_local long allocations_granted = -1;
// While counting, the allocation of this number (from 1) fails alone.
thread_local long allocation_refused = -1;

[[maybe_unused]] bool refused() {
  return (allocations_granted >= 0 && seen.allocations > allocations_granted) || seen.allocations == allocation_refused;
}

template <typename Call>
usage measure(Call call) {
  seen = usage{};
  counting = true;
  call();
  counting = false;
  return seen;
}

}  // namespace

#if DT_HEAP_COUNTING

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *old, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *block);

// A refused allocation sets errno as the C library's does.
void *malloc(size_t size) {
  if (counting && (++seen.allocations, refused())) return errno = ENOMEM, nullptr;
  return __libc_malloc(size);
}
void *calloc(size_t count, size_t size) {
  if (counting && (++seen.allocations, refused())) return errno = ENOMEM, nullptr;
  return __libc_calloc(count, size);
}
void *realloc(void *old, size_t size) {
  if (counting) {
    ++seen.allocations;
    if (refused()) return errno = ENOMEM, nullptr;
    if (old != nullptr) ++seen.releases;
  }
  return __libc_realloc(old, size);
}
void *aligned_alloc(size_t alignment, size_t size) {
  if (counting) ++seen.allocations;
  return __libc_memalign(alignment, size);
}
void *memalign(size_t alignment, size_t size) {
  if (counting) ++seen.allocations;
  return __libc_memalign(alignment, size);
}
int posix_memalign(void **out, size_t alignment, size_t size) {
  if (counting) ++seen.allocations;
  void *block = __libc_memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}
void free(void *block) {
  if (counting && block != nullptr) ++seen.releases;
  __libc_free(block);
}
}

namespace {

template <typename Function>
Function next_definition(const char *name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

mode_t mode_argument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

// With 64-bit file offsets on a 32-bit target the headers rename open,
// openat and fopen to their 64-bit forms; the plain symbols are bound by
// name here, so that both are interposed everywhere.
extern "C" {
int interposed_open(const char *path, int flags, ...) __asm__("open");
int interposed_openat(int dir, const char *path, int flags, ...) __asm__("openat");
FILE *interposed_fopen(const char *path, const char *mode) __asm__("fopen");

int interposed_open(const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  if (counting) ++seen.opens;
  static const auto next = next_definition<int (*)(const char *, int, ...)>("open");
  return next(path, flags, mode);
}
int open64(const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  if (counting) ++seen.opens;
  static const auto next = next_definition<int (*)(const char *, int, ...)>("open64");
  return next(path, flags, mode);
}
int interposed_openat(int dir, const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  if (counting) ++seen.opens;
  static const auto next = next_definition<int (*)(int, const char *, int, ...)>("openat");
  return next(dir, path, flags, mode);
}
int openat64(int dir, const char *path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  if (counting) ++seen.opens;
  static const auto next = next_definition<int (*)(int, const char *, int, ...)>("openat64");
  return next(dir, path, flags, mode);
}
FILE *interposed_fopen(const char *path, const char *mode) {
  if (counting) ++seen.opens;
  static const auto next = next_definition<FILE *(*)(const char *, const char *)>("fopen");
  return next(path, mode);
}
FILE *fopen64(const char *path, const char *mode) {
  if (counting) ++seen.opens;
  static const auto next = next_definition<FILE *(*)(const char *, const char *)>("fopen64");
  return next(path, mode);
}
DIR *opendir(const char *path) {
  if (counting) ++seen.opens;
  static const auto next = next_definition<DIR *(*)(const char *)>("opendir");
  return next(path);
}
}

#endif  // DT_HEAP_COUNTING

// In front of the store library's own, counted on every build.
extern "C" uci_context *uci_alloc_context(void) {
  if (counting) ++seen.contexts;
  if (store_refuses) return nullptr;
  static const auto next = reinterpret_cast<uci_context *(*)(void)>(dlsym(RTLD_NEXT, "uci_alloc_context"));
  return next();
}

namespace {

#if DT_HEAP_COUNTING
#define SKIP_WITHOUT_COUNTERS()
#else
#define SKIP_WITHOUT_COUNTERS() GTEST_SKIP() << "sanitizer allocator in use"
#endif

// A store directory with one package, for the lifetime of a test.
struct store_directory {
  std::string path;
  std::string kept;
  bool had_value = false;
  store_directory() {
    char pattern[] = "/tmp/dtcheck-heap-XXXXXX";
    path = mkdtemp(pattern);
    FILE *file = ::fopen((path + "/network").c_str(), "w");
    fputs("config interface 'lan'\n\toption proto 'static'\n\tlist dns '10.0.0.1'\n", file);
    fclose(file);
    const char *old = getenv("UCI_CONFDIR");
    had_value = old != nullptr;
    if (had_value) kept = old;
    setenv("UCI_CONFDIR", path.c_str(), 1);
  }
  ~store_directory() {
    if (had_value) setenv("UCI_CONFDIR", kept.c_str(), 1);
    else unsetenv("UCI_CONFDIR");
    unlink((path + "/network").c_str());
    rmdir(path.c_str());
  }
};

struct heap_case {
  const char *code;
  std::string value;
};

// Every checker outside "list", "regex" and "uci", with values it takes and
// values it refuses, some of them longer than any working copy.
std::vector<heap_case> plain_cases() {
  const std::string long_text(300, 'a');
  const std::string long_address = "1:2:3:4:5:6:7:8/" + std::string(120, '0');
  std::vector<heap_case> cases;
  const char *codes[] = {
      "or(port, portrange)", "and(uinteger, max(9))", "not('x')", "neg(bool)",
      "min(1)", "max(5)", "range(1, 65535)", "minlength(2)", "maxlength(3)",
      "rangelength(1, 4)", "integer", "integer(16)", "uinteger", "float", "ufloat", "bool",
      "string", "hexstring", "ip4addr", "ip6addr", "ipaddr", "cidr4", "cidr6", "cidr",
      "netmask4", "netmask6", "ipmask4", "ipmask6", "ipmask", "port", "portrange", "macaddr",
      "uciname", "wpakey", "wepkey", "hostname", "host", "network", "phonedigit", "directory",
      "device", "file", "'on', 5, inf", "or(and(integer, max(3)), not('x'))",
  };
  const std::string values[] = {"1", "80", "0x10", "-1.5", "on", "10.0.0.1", "10.0.0.0/8",
                                "::1/128", "fe80::1%eth0", "1.2.3.4/255.255.255.0",
                                "00:11:22:33:44:55", "8000-8080", "a-b_c.d", "0123456789abcdef",
                                "/tmp", "/dev/null", "!x", long_text, long_address};
  for (const char *code : codes) {
    for (const std::string &value : values) cases.push_back({code, value});
  }
  return cases;
}

TEST(Heap, WithoutUciRegexOrLongListNothingIsAllocated) {
  SKIP_WITHOUT_COUNTERS();
  std::vector<heap_case> cases = plain_cases();
  const std::string long_piece(300, '1');
  for (const char *code : {"list(ip4addr)", "list(port)", "or(list(integer), 'x')", "list(list(port))"}) {
    cases.push_back({code, "10.0.0.1 10.0.0.2\t10.0.0.3 "});
    cases.push_back({code, "1 2 x"});
    cases.push_back({code, std::string(255, ' ')});  // the longest value kept on the stack
    cases.push_back({code, long_piece});             // one piece is tested where it stands
  }
  for (const heap_case &c : cases) {
    dt_result result = DTR_NONE;
    const usage used = measure([&] { result = dt_parse(c.code, c.value.c_str()); });
    EXPECT_EQ(used.allocations, 0) << c.code << " on [" << c.value.substr(0, 40) << "] gave " << result;
    EXPECT_EQ(used.releases, 0) << c.code << " on [" << c.value.substr(0, 40) << "]";
    EXPECT_EQ(used.contexts, 0) << c.code << " on [" << c.value.substr(0, 40) << "]";
  }
}

TEST(Heap, NothingBeforeTheContextIsOpened) {
  SKIP_WITHOUT_COUNTERS();
  // Refused values and malformed expressions open no configuration context.
  for (const char *code : {"port", "list(ip4addr)", "regex('^a')", "uci('network', '@interface')"}) {
    EXPECT_EQ(measure([&] { dt_parse(code, ""); }).allocations, 0) << code;
    EXPECT_EQ(measure([&] { dt_parse(code, nullptr); }).allocations, 0) << code;
  }
  fflush(stdout);
  testing::internal::CaptureStdout();
  const usage malformed = measure([] { dt_parse("5x", "1"); });
  const usage unknown = measure([] { dt_parse("port, foo", "1"); });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(malformed.allocations + unknown.allocations, 0);
}

TEST(Heap, ListRegexAndUciReleaseAllTheyTake) {
  SKIP_WITHOUT_COUNTERS();
  const store_directory store;
  std::string long_list;
  for (int i = 0; i < 2000; ++i) long_list += "10.0.0." + std::to_string(i % 256) + " ";
  struct taking_case {
    const char *code;
    std::string value;
    long at_least;  // the store's context, the copy of a long list
  };
  const taking_case cases[] = {
      {"list(ip4addr)", "10.0.0.1 10.0.0.2", 0},
      {"list(ip4addr)", long_list, 1},
      {"list(ip4addr)", long_list + "x", 1},
      {"list(ip4addr)", std::string(256, ' ') + "1 2", 1},
      {"list(list(port))", "1 2 3", 0},
      {"regex('^[a-z]+$')", "abc", 0},
      {"regex('^[a-z]+$')", "ABC", 0},
      {"regex('(')", "x", 0},
      {"uci('network', '@interface')", "lan", 1},
      {"uci('network', 'lan', 'dns')", "10.0.0.1", 1},
      {"uci('network', 'lan', 'proto')", "dhcp", 1},
      {"uci('missing', '@x')", "y", 1},
      {"or(list(regex('^[0-9]+$')), uci('network', '@interface'))", "1 2 lan", 1},
  };
  for (const taking_case &c : cases) {
    const usage used = measure([&] { dt_parse(c.code, c.value.c_str()); });
    EXPECT_GE(used.allocations, c.at_least) << c.code << " on [" << c.value.substr(0, 40) << "]";
    EXPECT_EQ(used.releases, used.allocations) << c.code << " on [" << c.value.substr(0, 40) << "]";
  }
}

// A call opens one store context when its compiled expression calls "uci",
// wherever the call stands and whether or not evaluation reaches it, and
// none otherwise; each compiler's path is taken (a bare name, the common
// shape, a quirky text).
TEST(Heap, StoreContextOnlyForExpressionsThatCallUci) {
  const store_directory store;
  const struct {
    const char *code;
    long contexts;
  } cases[] = {
      {"uci", 1},
      {"uci('network', '@interface')", 1},
      {"or(port, uci('network', 'lan', 'proto'))", 1},
      {"not(list(uci('network', '@interface')))", 1},
      {"uci('network', '@interface'),", 1},
      {"'x', uci('network' , '@interface')  ,", 1},
      {"port", 0},
      {"or(port, portrange)", 0},
      {"list(ip4addr)", 0},
      {"uciname", 0},
      {"'uci'", 0},
      {"port,", 0},
      {"port, uci('network'", 0},  // the unclosed element is dropped
      {"port, 'uci(x)'", 0},
  };
  for (const auto &c : cases) {
    for (const char *value : {"80", "lan"}) {
      const usage used = measure([&] { dt_parse(c.code, value); });
      EXPECT_EQ(used.contexts, c.contexts) << c.code << " on " << value;
    }
  }
  uci_context *probe = nullptr;
  EXPECT_EQ(measure([&] { probe = uci_alloc_context(); }).contexts, 1);
  uci_free_context(probe);
}

// Without a store context "uci" rejects and every other check answers as
// before.
TEST(Heap, WithoutAStoreContextOnlyUciIsAffected) {
  const store_directory store;
  const struct {
    const char *code;
    const char *value;
    dt_result with_store;
    dt_result without;
  } cases[] = {
      {"uci('network', '@interface')", "lan", DTR_STRING, DTR_NONE},
      {"uci('network', 'lan', 'proto')", "static", DTR_STRING, DTR_NONE},
      {"or(uci('network', '@interface'), port)", "80", DTR_NUMBER, DTR_NUMBER},
      {"or(uci('network', '@interface'), port)", "lan", DTR_STRING, DTR_NONE},
      {"not(uci('network', '@interface'))", "lan", DTR_NONE, DTR_NONE},
      {"port", "80", DTR_NUMBER, DTR_NUMBER},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(dt_parse(c.code, c.value), c.with_store) << c.code << " on " << c.value;
    store_refuses = true;
    EXPECT_EQ(dt_parse(c.code, c.value), c.without) << c.code << " on " << c.value << ", no context";
    store_refuses = false;
  }
  EXPECT_EQ(dt_parse("not(uci('network', '@interface'))", "wan"), DTR_NONE);
}

TEST(Heap, ConfigContextIsOneAllocationAndOpensNoFile) {
  SKIP_WITHOUT_COUNTERS();
  const store_directory store;
  uci_context *ctx = nullptr;
  const usage opened = measure([&] { ctx = uci_alloc_context(); });
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(opened.allocations, 1);
  EXPECT_EQ(opened.opens, 0);
  const usage closed = measure([&] { uci_free_context(ctx); });
  EXPECT_EQ(closed.releases, 1);
  EXPECT_EQ(closed.opens, 0);
}

// Lookups by section type answer as a walk would while their index cannot
// be had, whichever of its allocations fails: the questions come after the
// package is read, so every failure falls on the index.
TEST(Heap, TypedLookupAnswersWithoutMemoryForItsIndex) {
  SKIP_WITHOUT_COUNTERS();
  constexpr int sections = 40;
  std::string text;
  for (int i = 0; i < sections; ++i) {
    const std::string n = std::to_string(i);
    text += "config s 's" + n + "'\n\toption name 'n" + n + "'\n\tlist member 'm" + n + "'\n\tlist member 'k" + n + "'\n";
    // Options enough that the table of the questions' keys grows too.
    for (const char *extra : {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10", "e11"})
      text += std::string("\toption ") + extra + " 'v" + n + "'\n";
  }
  // Values of the prefix and a number; those below `sections` are held
  // when `held` says so.
  struct question {
    const char *option;
    char prefix;
    bool held;
  };
  const question questions[] = {
      {"name", 'n', true}, {"member", 'm', true}, {"member", 'k', true}, {nullptr, 's', true}, {"name", 'm', false},
      {"e0", 'v', true},   {"e1", 'v', true},     {"e2", 'v', true},     {"e3", 'v', true},   {"e4", 'v', true},
      {"e5", 'v', true},   {"e6", 'v', true},     {"e7", 'v', true},     {"e8", 'v', true},   {"e9", 'v', true},
      {"e10", 'n', false}, {"e11", 'v', true}};
  // Wrong answers with `granted` allocations (negative: all), and how
  // many were asked for.
  auto ask_all = [&](long granted, long *asked) {
    uci_package *package = nullptr;
    EXPECT_EQ(uci_parse_buffer("pkg", text.data(), text.size(), &package), UCI_OK);
    long wrong = 0;
    allocations_granted = granted;
    const usage used = measure([&] {
      for (int pass = 0; pass < 3; ++pass)
        for (const question &q : questions)
          for (int i = 0; i < sections + 5; ++i) {
            const std::string value = q.prefix + std::to_string(i);
            wrong += uci_typed_lookup(package, "s", q.option, value.c_str()) != (q.held && i < sections);
          }
    });
    allocations_granted = -1;
    uci_package_free(package);
    *asked = used.allocations;
    return wrong;
  };
  long needed = 0;
  EXPECT_EQ(ask_all(-1, &needed), 0);
  // The index takes a few tables (the keys, which grow, and the values,
  // sized once per key and grown by the keys after the first), so each
  // failure falls on another of them.
  EXPECT_GE(needed, 5);
  for (long granted = 0; granted < needed; ++granted) {
    long asked = 0;
    EXPECT_EQ(ask_all(granted, &asked), 0) << "allocations granted: " << granted;
  }
}

// Reading a package takes a handful of blocks whatever its size: the text,
// the arena's blocks and the name index, never an allocation per option or
// per value. Between 1,000 and 100,000 values, however the values are
// written, only the blocks that double in size add up.
TEST(Heap, ReadingAPackageAllocatesBlocksNotValues) {
  SKIP_WITHOUT_COUNTERS();
  struct shape {
    const char *name;
    std::string (*line)(const std::string &name, const std::string &number);  // one value
  };
  const shape shapes[] = {
      {"plain", [](const std::string &n, const std::string &i) { return "\toption o" + n + " '10.0.0." + i + "'\n"; }},
      {"bare", [](const std::string &n, const std::string &i) { return "\toption o" + n + " v" + i + "\n"; }},
      {"list", [](const std::string &n, const std::string &i) { return "\tlist l" + n + " 'item " + i + "'\n"; }},
      {"general",
       [](const std::string &n, const std::string &i) { return "\toption o" + n + " \"v" + i + "\" # a comment\n"; }}};
  for (const shape &sh : shapes) {
    SCOPED_TRACE(sh.name);
    long allocations[2] = {0, 0};
    const int sizes[2] = {1000, 100000};
    for (int which = 0; which < 2; ++which) {
      std::string text;
      for (int i = 0; i < sizes[which]; ++i) {
        if (i % 10 == 0) text += "config t\n";  // anonymous, ten values each
        text += sh.line(std::to_string(i % 10), std::to_string(i));
      }
      uci_package *package = nullptr;
      const usage used = measure([&] { uci_parse_buffer("p", text.data(), text.size(), &package); });
      ASSERT_NE(package, nullptr);
      uci_package_free(package);
      allocations[which] = used.allocations;
    }
    EXPECT_LE(allocations[0], 8);
    EXPECT_LE(allocations[1] - allocations[0], 12);
  }
}

// A store package of sections of several types whose options come in
// shuffled orders, every fourth section named, options name10 and name11
// unknown (near name1); all values valid. And the rules for it.
std::string shuffled_package(size_t values, uint64_t seed) {
  splitmix rng{seed};
  std::string text;
  size_t written = 0;
  for (int section = 0; written < values; ++section) {
    text += "config t" + std::to_string(rng.below(8));
    if (section % 4 == 0) text += " 'n" + std::to_string(section) + "'";
    text += "\n";
    int order[12];
    for (int o = 0; o < 12; ++o) order[o] = o;
    for (int o = 11; o > 0; --o) std::swap(order[o], order[rng.below(static_cast<uint32_t>(o + 1))]);
    for (int o = 0; o < 12 && written < values; ++o, ++written)
      text += "\toption name" + std::to_string(order[o]) + " '" +
              std::to_string(rng.below(100)) + "'\n";
  }
  return text;
}

std::string shuffled_rules() {
  std::string text;
  for (int t = 0; t < 8; ++t)
    for (int o = 0; o < 10; ++o) text += "p.@t" + std::to_string(t) + ".name" + std::to_string(o) + " uinteger\n";
  for (int n = 0; n < 40; n += 4) text += "p.n" + std::to_string(n) + ".name" + std::to_string(n % 10) + " integer\n";
  return text;
}

// The kind and line of each violation, in room reserved before the check
// (the sink allocates nothing while allocations fail); a violation past
// the room is kept as -1 in its last place.
int keep_kind(void *data, const dts_violation *v) {
  auto *kept = static_cast<std::vector<int> *>(data);
  if (kept->size() < kept->capacity())
    kept->push_back(v->kind * 1000000 + v->line);
  else
    kept->back() = -1;
  return 0;
}

// The walk of a package takes blocks, never an allocation per section or
// option, however the options are ordered: 1,000 values or 100,000, only
// the blocks that double in size add up.
TEST(Heap, SchemaWalkAllocatesBlocksNotOptions) {
  SKIP_WITHOUT_COUNTERS();
  const std::string rules_text = shuffled_rules();
  dts_schema *rules = nullptr;
  ASSERT_EQ(dts_load_buffer("s", rules_text.data(), rules_text.size(), &rules, nullptr, nullptr), DTS_OK);
  long allocations[2] = {0, 0};
  const size_t sizes[2] = {1000, 100000};
  for (int which = 0; which < 2; ++which) {
    fixture_tree tree;
    tree.dir("c");
    tree.write("c/p", shuffled_package(sizes[which], 7));
    std::vector<int> told;
    told.reserve(sizes[which]);
    int status = -1;
    const usage used = measure([&] {
      status = dts_check(rules, tree.path("c").c_str(), nullptr, 0, 0, keep_kind, &told, nullptr, nullptr);
    });
    ASSERT_EQ(status, DTS_OK);
    // Unknown options near a rule's name are told, and they are few.
    EXPECT_GT(told.size(), 0u);
    allocations[which] = used.allocations;
  }
  dts_free(rules);
  EXPECT_LE(allocations[1] - allocations[0], 40) << allocations[0] << " then " << allocations[1];
}

// Whichever allocation of a walk fails, alone or with all after it, the
// check says it ran out of memory, or it had all it needed and tells what a
// check with memory does.
TEST(Heap, SchemaWalkFailsWholeWithoutMemory) {
  SKIP_WITHOUT_COUNTERS();
  const std::string rules_text = shuffled_rules();
  dts_schema *rules = nullptr;
  ASSERT_EQ(dts_load_buffer("s", rules_text.data(), rules_text.size(), &rules, nullptr, nullptr), DTS_OK);
  fixture_tree tree;
  tree.dir("c");
  tree.write("c/p", shuffled_package(3000, 11));
  const std::string dir = tree.path("c");
  std::vector<int> expected;
  expected.reserve(4000);
  const usage all = measure([&] {
    ASSERT_EQ(dts_check(rules, dir.c_str(), nullptr, 0, DTS_STRICT, keep_kind, &expected, nullptr, nullptr), DTS_OK);
  });
  ASSERT_GT(expected.size(), 0u);
  ASSERT_LT(expected.size(), expected.capacity());
  int out_of_memory = 0;
  for (const bool alone : {false, true})
    for (long granted = 0; granted < all.allocations; ++granted) {
      std::vector<int> told;
      told.reserve(expected.size() + 1);
      int status = -1;
      (alone ? allocation_refused : allocations_granted) = alone ? granted + 1 : granted;
      measure([&] { status = dts_check(rules, dir.c_str(), nullptr, 0, DTS_STRICT, keep_kind, &told, nullptr, nullptr); });
      allocations_granted = allocation_refused = -1;
      const std::string at = (alone ? "allocation refused alone: " : "allocations granted: ") + std::to_string(granted);
      if (status == DTS_ERR_MEMORY) {
        ++out_of_memory;
        continue;
      }
      ASSERT_EQ(status, DTS_OK) << at;
      EXPECT_EQ(told, expected) << at;
    }
  EXPECT_GT(out_of_memory, 0);
  dts_free(rules);
}

// Keeps each violation's text, uncounted: what the test itself allocates
// is not the check's.
int keep_uncounted(void *data, const dts_violation *v) {
  const bool was = counting;
  counting = false;
  keep_violation_text(data, v);
  counting = was;
  return 0;
}

// A store of the usual kinds of package: one of many values, some bad, in
// named and anonymous sections and lists; one that "uci" references ask
// about (often enough that its typed index is built); one malformed; one
// missing.
struct schema_store {
  fixture_tree tree;
  std::string dir;
  dts_schema *schema = nullptr;
  explicit schema_store(int values) {
    tree.dir("c");
    dir = tree.path("c");
    write_values(values);
    std::string target;
    for (int i = 0; i < 40; ++i) target += "config t 'n" + std::to_string(i) + "'\n\toption name 'v" + std::to_string(i) + "'\n";
    tree.write("c/pk1", target);
    tree.write("c/pk2", "config t\n\toption a 'open\n");
    const std::string rules =
        "pk0.@t.a integer\npk0.@t.b required or(port, portrange)\npk0.@t.c list(ip4addr)\n"
        "pk0.@t.d uci('pk1', '@t', 'name')\npk0.s0.a range(0, 50)\npk0.@t.e regex('^[a-z]+$')\n"
        "pk1.@t.name string\npk2.@t.a bool\npk3.@t.a bool\n";
    if (dts_load_buffer("s", rules.data(), rules.size(), &schema, nullptr, nullptr) != DTS_OK) ADD_FAILURE();
  }
  ~schema_store() { dts_free(schema); }
  void write_values(int values) {
    std::string text;
    for (int i = 0; i < values; ++i) {
      const std::string n = std::to_string(i);
      if (i % 5 == 0) text += i == 0 ? "config t 's0'\n" : "config t\n";
      text += "\toption a '" + (i % 7 == 0 ? "x" + n : n) + "'\n";
      if (i % 5 == 1) text += "\tlist c '10.0.0." + std::to_string(i % 300) + "'\n\tlist c '10.0.0.1'\n";
      if (i % 5 == 2) text += "\toption d 'v" + std::to_string(i % 45) + "'\n";
      if (i % 5 == 3) text += "\toption e '" + std::string(i % 11 == 0 ? "A" : "abc") + "'\n";
      if (i % 5 == 4) text += "\toption b '" + std::to_string(i % 3 == 0 ? 70000 : i) + "'\n";
    }
    tree.write("c/pk0", text);
  }
};

// Once a workspace has checked the largest tree, a check of it or of a
// smaller one allocates nothing, alone or in a run, keeping each rejected
// value's steps or not, and one without a
// workspace releases all it takes.
TEST(Heap, AWorkspaceCheckAllocatesNothingOnceWarm) {
  SKIP_WITHOUT_COUNTERS();
  schema_store store(3000);
  dts_run *run = nullptr;
  ASSERT_EQ(dts_run_start(store.schema, &run), DTS_OK);
  for (const unsigned flags : {0u, DTS_FOLLOW_LINKS, DTS_TRACE}) {
    SCOPED_TRACE(flags);
    dts_workspace *space = nullptr;
    ASSERT_EQ(dts_workspace_start(&space), DTS_OK);
    std::vector<std::string> fresh, warm;
    const usage plain = measure([&] {
      dts_check(store.schema, store.dir.c_str(), nullptr, 0, flags, keep_uncounted, &fresh, nullptr, nullptr);
    });
    EXPECT_GT(plain.allocations, 5);
    EXPECT_EQ(plain.releases, plain.allocations);
    dts_check_in(space, store.schema, store.dir.c_str(), nullptr, 0, flags, keep_uncounted, &warm, nullptr, nullptr);
    dts_run_check_in(space, run, store.dir.c_str(), nullptr, 0, flags, keep_uncounted, &warm, nullptr, nullptr);
    // The largest tree again, a smaller one, and the largest once more.
    for (const int values : {3000, 400, 3000}) {
      store.write_values(values);
      std::vector<std::string> expected, alone, in_run;
      dts_check(store.schema, store.dir.c_str(), nullptr, 0, flags, keep_uncounted, &expected, nullptr, nullptr);
      const usage used = measure([&] {
        dts_check_in(space, store.schema, store.dir.c_str(), nullptr, 0, flags, keep_uncounted, &alone, nullptr,
                     nullptr);
        dts_run_check_in(space, run, store.dir.c_str(), nullptr, 0, flags, keep_uncounted, &in_run, nullptr, nullptr);
      });
      EXPECT_EQ(used.allocations, 0) << values << " values";
      EXPECT_EQ(used.releases, 0) << values << " values";
      EXPECT_EQ(alone, expected);
      EXPECT_EQ(in_run, expected);
      EXPECT_GT(expected.size(), static_cast<size_t>(values / 10));
    }
    dts_workspace_free(space);
  }
  dts_run_free(run);
}

// Whichever allocation fails, a check ends: DTS_OK with every violation a
// check with all its memory tells, or DTS_ERR_MEMORY; nothing leaks, and a
// workspace that saw a failure checks right once memory is back.
TEST(Heap, SchemaChecksHoldUnderEveryAllocationFailure) {
  SKIP_WITHOUT_COUNTERS();
  schema_store store(30);
  for (const unsigned flags : {0u, DTS_TRACE})
  for (const bool with_workspace : {false, true}) {
    SCOPED_TRACE(with_workspace ? "workspace" : "none");
    SCOPED_TRACE(flags);
    std::vector<std::string> expected;
    ASSERT_EQ(dts_check(store.schema, store.dir.c_str(), nullptr, 0, flags, keep_uncounted, &expected, nullptr,
                        nullptr),
              DTS_OK);
    dts_workspace *space = nullptr;
    long needed = 0;
    for (long granted = 0;; ++granted) {
      std::vector<std::string> told[2];
      int status[2] = {-1, -1};
      allocations_granted = granted;
      const usage used = measure([&] {
        if (with_workspace && dts_workspace_start(&space) != DTS_OK) return;
        for (int round = 0; round < 2; ++round)
          status[round] = dts_check_in(space, store.schema, store.dir.c_str(), nullptr, 0, flags, keep_uncounted,
                                       &told[round], nullptr, nullptr);
      });
      allocations_granted = -1;
      for (int round = 0; round < 2; ++round) {
        if (status[round] == DTS_OK) {
          EXPECT_EQ(told[round], expected) << "granted " << granted << ", round " << round;
        } else if (status[round] != -1) {
          EXPECT_EQ(status[round], DTS_ERR_MEMORY) << "granted " << granted << ", round " << round;
        }
      }
      // What was had: the allocations past `granted` failed.
      const long had = used.allocations - (used.allocations > granted ? used.allocations - granted : 0);
      if (space != nullptr) {
        std::vector<std::string> after;
        int again = -1;
        const usage more = measure([&] {
          again = dts_check_in(space, store.schema, store.dir.c_str(), nullptr, 0, flags, keep_uncounted, &after, nullptr,
                               nullptr);
        });
        EXPECT_EQ(again, DTS_OK) << "granted " << granted;
        EXPECT_EQ(after, expected) << "granted " << granted;
        const usage freed = measure([&] { dts_workspace_free(space); });
        space = nullptr;
        EXPECT_EQ(had - used.releases + more.allocations - more.releases, freed.releases) << "granted " << granted;
      } else {
        EXPECT_EQ(used.releases, had) << "granted " << granted;
      }
      if (status[0] == DTS_OK && status[1] == DTS_OK) {
        needed = granted;
        break;
      }
      ASSERT_LT(granted, 2000);
    }
    EXPECT_GE(needed, 10);
  }
}

// A small store that takes a check down each of its paths: values refused
// with reasons (a list's item, a "uci" reference, a regex, a range), a
// rule's message, conditions that hold and that do not, a required option
// missing, a required section missing, an unknown option near a rule's
// name, an unknown section and file (strict), a rule matching nothing and
// one given twice, a malformed package and a missing one, links out of the
// directory followed or not.
struct every_path_store {
  // References enough that the store indexes the package they ask about,
  // one of them to no section.
  static std::string many_references() {
    std::string text = "config t\n\toption b '23'\n";
    for (int i = 0; i < 30; ++i) text += "\tlist d 'v" + std::to_string(i * 7 % 45) + "'\n";
    return text;
  }
  // A list in one value, longer than the room a list is split in.
  static std::string long_list_value() {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "10.0.0." + std::to_string(i * 9) + " ";
    return text;
  }
  static std::string long_list() { return "config t\n\toption b '24'\n\toption c '" + long_list_value() + "'\n"; }
  // A pattern too long to be compiled on the stack.
  static std::string long_pattern() {
    std::string text = "(";
    for (int i = 0; i < 30; ++i) text += "w" + std::to_string(i) + "|";
    return text + "[a-z]+)";
  }
  fixture_tree tree;
  std::string dir;
  dts_schema *schema = nullptr;
  every_path_store() {
    tree.dir("c");
    dir = tree.path("c");
    tree.write("c/pk0",
               "config t 's0'\n\toption a '70'\n\toption b '8000-8080'\n\tlist c '10.0.0.1'\n\tlist c '10.0.0.x'\n"
               "\toption d 'v3'\n\toption e 'abc'\n\toption h 'w7'\n\toption k 'z1'\n\toption l 'v'\n"
               "config t\n\toption a 'x1'\n\toption d 'nothere'\n\toption e 'ABC'\n\toption nam 'q'\n"
               "config t\n\toption a '1'\n\toption b '70000'\n\toption g 'maybe'\n\toption h 'W7'\n"
               "config zz 'odd'\n\toption q '1'\n"
               "config t\n\toption b '22'\n\tlist c '1.2.3.4'\n\tlist c '1.2.3'\n\toption f 'yes'\n" +
                   many_references() + long_list());
    std::string target;
    for (int i = 0; i < 40; ++i) target += "config t 'n" + std::to_string(i) + "'\n\toption name 'v" + std::to_string(i) + "'\n";
    tree.write("c/pk1", target);
    tree.write("c/pk2", "config t\n\toption a 'open\n");
    tree.write("c/pk4", "config t 'z1'\nconfig t '" + std::string(260, 's') + "'\n\toption o 'v'\n");
    tree.write("c/extra", "config x\n");
    // Links out of the directory: a package's and an unknown file's.
    tree.write("outside", "config t\n\toption a 'maybe'\n");
    tree.link("../outside", "c/pk5");
    tree.link("../outside", "c/away");
    const std::string rules =
        "pk0.@t.a integer message 'a whole number'\n"
        "pk0.@t.b required or(port, portrange)\n"
        "pk0.@t.c list(ip4addr)\n"
        "pk0.@t.d uci('pk1', '@t', 'name')\n"
        "pk0.s0.a range(0, 50)\n"
        "pk0.@t.e regex('^[a-z]+$')\n"
        "pk0.@t.f required bool when a '1'\n"
        "pk0.@t.g warning bool when !e\n"
        "pk0.@t.name uciname\n"
        "pk0.s9 required\n"
        "pk0.@t.k not(uci('pk4', '@t'))\n"
        "pk0.@t.l uci('pk4', '" + std::string(260, 's') + "', 'o')\n"
        "pk0.@t.h regex('" + long_pattern() + "')\n"
        "pk0.@u.x string\n"
        "pk1.@t.name string\n"
        "pk1.@t.name string\n"
        "pk2.@t.a bool\n"
        "pk3.@t.a bool\n"
        "pk4.@t.a bool\n"
        "pk5.@t.a bool\n";
    if (dts_load_buffer("s", rules.data(), rules.size(), &schema, nullptr, nullptr) != DTS_OK) ADD_FAILURE();
  }
  ~every_path_store() { dts_free(schema); }
};

// What a sequence of calls told: each call's status and records.
struct calls_told {
  std::vector<int> statuses;
  std::vector<std::vector<std::string>> records;
  bool out_of_memory() const {
    for (const int status : statuses)
      if (status == DTS_ERR_MEMORY) return true;
    return false;
  }
};

// Each allocation of a sequence of calls refused alone, in turn (then each
// with all after it): a call that meets a refusal may say DTS_ERR_MEMORY,
// and every other call tells exactly what it tells with all its memory (a
// run's later calls are not made once one ran short); alone, at most one
// call runs short; the sequence gives back all it took.
void refuse_each_alone(const char *what, const std::function<void(calls_told &)> &calls) {
  calls_told expected;
  const usage all = measure([&] { calls(expected); });
  ASSERT_FALSE(expected.out_of_memory()) << what;
  ASSERT_GT(all.allocations, 0) << what;
  EXPECT_EQ(all.releases, all.allocations) << what;
  for (const bool alone : {true, false}) {
    long out_of_memory = 0;
    for (long k = 1; k <= all.allocations; ++k) {
      calls_told got;
      (alone ? allocation_refused : allocations_granted) = alone ? k : k - 1;
      const usage used = measure([&] { calls(got); });
      allocation_refused = allocations_granted = -1;
      const std::string at = std::string(what) + ", allocation " + std::to_string(k) + " of " +
                             std::to_string(all.allocations) + (alone ? " refused" : " and all after refused");
      const long refused = used.allocations < k ? 0 : alone ? 1 : used.allocations - (k - 1);
      EXPECT_EQ(used.releases, used.allocations - refused) << at;
      out_of_memory += got.out_of_memory();
      ASSERT_LE(got.statuses.size(), expected.statuses.size()) << at;
      for (size_t i = 0; i < got.statuses.size(); ++i) {
        if (got.statuses[i] == DTS_ERR_MEMORY) continue;
        EXPECT_EQ(got.statuses[i], expected.statuses[i]) << at << ", call " << i;
        EXPECT_EQ(got.records[i], expected.records[i]) << at << ", call " << i;
      }
      if (!got.out_of_memory()) {
        EXPECT_EQ(got.statuses.size(), expected.statuses.size()) << at;
      }
      if (alone) {
        EXPECT_LE(std::count(got.statuses.begin(), got.statuses.end(), DTS_ERR_MEMORY), 1) << at;
      }
    }
    EXPECT_GT(out_of_memory, 0) << what << (alone ? ", alone" : ", from each on");
  }
}

// Runs a call, keeping its status and records; false when it ran out of
// memory.
template <typename Call>
bool told_by(calls_told &told, Call call) {
  const bool was = counting;
  counting = false;
  told.records.emplace_back();
  told.records.back().reserve(64);
  counting = was;
  const int status = call(&told.records.back());
  counting = false;
  told.statuses.push_back(status);
  counting = was;
  return status != DTS_ERR_MEMORY;
}

TEST(Heap, SchemaChecksHoldWhenOneAllocationFails) {
  SKIP_WITHOUT_COUNTERS();
  every_path_store store;
  ASSERT_NE(store.schema, nullptr);
  const char *dir = store.dir.c_str();
  const dts_schema *schema = store.schema;
  const char *const some[] = {"pk1", "pk0"};
  for (const unsigned flags : {0u, DTS_STRICT, DTS_TRACE, DTS_STRICT | DTS_TRACE, DTS_STRICT | DTS_FOLLOW_LINKS}) {
    SCOPED_TRACE(flags);
    refuse_each_alone("dts_check", [&](calls_told &told) {
      for (int named = 0; named < 2; ++named)
        told_by(told, [&](std::vector<std::string> *kept) {
          return dts_check(schema, dir, named ? some : nullptr, named ? 2 : 0, flags, keep_uncounted, kept, nullptr,
                           nullptr);
        });
    });
    refuse_each_alone("dts_check_in", [&](calls_told &told) {
      dts_workspace *space = nullptr;
      if (!told_by(told, [&](std::vector<std::string> *) { return dts_workspace_start(&space); })) return;
      // Again, with all its memory, in a workspace that may have seen the
      // failure.
      for (int round = 0; round < 3; ++round)
        told_by(told, [&](std::vector<std::string> *kept) {
          return dts_check_in(space, schema, dir, round == 1 ? some : nullptr, round == 1 ? 2 : 0, flags,
                              keep_uncounted, kept, nullptr, nullptr);
        });
      dts_workspace_free(space);
    });
    for (const bool in_workspace : {false, true})
      refuse_each_alone(in_workspace ? "dts_run_check_in" : "dts_run_check", [&](calls_told &told) {
        dts_workspace *space = nullptr;
        dts_run *run = nullptr;
        if (in_workspace && !told_by(told, [&](std::vector<std::string> *) { return dts_workspace_start(&space); }))
          return;
        if (told_by(told, [&](std::vector<std::string> *) { return dts_run_start(schema, &run); })) {
          bool whole = true;
          for (int round = 0; round < 2 && whole; ++round)
            whole = told_by(told, [&](std::vector<std::string> *kept) {
              return dts_run_check_in(space, run, dir, round == 1 ? some : nullptr, round == 1 ? 2 : 0, flags,
                                      keep_uncounted, kept, nullptr, nullptr);
            });
          if (whole)
            told_by(told, [&](std::vector<std::string> *kept) {
              return dts_run_finish(run, flags, keep_uncounted, kept, nullptr);
            });
        }
        dts_run_free(run);
        dts_workspace_free(space);
      });
  }
  // One value against one expression: the answer and every field of its
  // reason, the phrase included; the store given, or found as dt_parse
  // finds it.
  struct value_case {
    const char *expression;
    const char *value;
  };
  const std::string long_list = every_path_store::long_list_value();
  const std::string long_regex = "regex('" + every_path_store::long_pattern() + "')";
  // Names longer than the room a reference copies them into.
  const std::string long_reference = "or(uci('pk1', 'n3', 'name'), uci('pk1', '" + std::string(300, 'n') + "', 'name'))";
  const std::string long_held = "uci('pk4', '" + std::string(260, 's') + "', 'o')";
  const value_case values[] = {
      {"list(ip4addr)", "10.0.0.1 10.0.0.x"},
      {"or(port, portrange)", "70000"},
      {"uci('pk1', '@t', 'name')", "v41"},
      {"uci('pk1', '@t', 'name')", "v4"},
      {"uci('pk9', '@t')", "x"},
      {"regex('^[a-z]+$')", "ABC"},
      {"and(integer, range(0, 50))", "70"},
      {"list(or(uci('pk1', '@t'), 'x'))", "n1 x y"},
      {"not(list(port))", "1 2"},
      {"list(ip4addr)", long_list.c_str()},
      {long_regex.c_str(), "w7"},
      {long_regex.c_str(), "W7"},
      {"not(uci('pk4', '@t'))", "z1"},
      {long_reference.c_str(), "v3"},
      {long_reference.c_str(), "v3x"},
      {long_held.c_str(), "v"},
  };
  const char *kept_confdir = getenv("UCI_CONFDIR");
  const std::string old_confdir = kept_confdir != nullptr ? kept_confdir : "";
  setenv("UCI_CONFDIR", dir, 1);
  for (const value_case &v : values) {
    SCOPED_TRACE(std::string(v.expression) + " on " + v.value);
    for (const bool given : {true, false})
      refuse_each_alone(given ? "dts_check_value" : "dts_check_value, no directory", [&](calls_told &told) {
        told_by(told, [&](std::vector<std::string> *kept) {
          dts_violation record{};
          int result = -1;
          char phrase[256];
          const int status = dts_check_value(v.expression, v.value, given ? dir : nullptr, &result, &record.reason,
                                             phrase, sizeof phrase, nullptr);
          const bool was = counting;
          counting = false;
          kept->push_back(std::to_string(result) + " " + violation_text(record));
          counting = was;
          return status;
        });
      });
  }
  if (kept_confdir != nullptr) setenv("UCI_CONFDIR", old_confdir.c_str(), 1);
  else unsetenv("UCI_CONFDIR");
}

// What --infer writes on its two streams, read back from files whose
// buffers are the caller's: the streams allocate nothing while counted.
struct inference_output {
  int status;
  std::string schema, errors;
  long allocations;
};

inference_output infer_counted(const std::vector<std::string> &dirs, bool plain_ways) {
  static char buffers[2][1 << 16];
  FILE *out = tmpfile(), *errors = tmpfile();
  if (out == nullptr || errors == nullptr) abort();
  setvbuf(out, buffers[0], _IOFBF, sizeof buffers[0]);
  setvbuf(errors, buffers[1], _IOFBF, sizeof buffers[1]);
  std::vector<const char *> d;
  for (const std::string &dir : dirs) d.push_back(dir.c_str());
  infer_probe probe{};
  probe.plain_ways = plain_ways;
  infer_request request{d.data(), static_cast<int32_t>(d.size()), nullptr, 0, infer_default_min_sections, out, errors};
  request.probe = &probe;
  inference_output got{};
  got.allocations = measure([&] { got.status = infer_schema(request); }).allocations;
  const auto text_of = [](FILE *file) {
    std::string text;
    fflush(file);
    rewind(file);
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
    fclose(file);
    return text;
  };
  got.schema = text_of(out);
  got.errors = text_of(errors);
  return got;
}

// Whichever allocation of the inference fails, alone or with all after it,
// it says it ran out of memory, or it writes what it writes with all its
// memory: never a schema or report of less.
TEST(Heap, InferenceFailsWholeWithoutMemory) {
  SKIP_WITHOUT_COUNTERS();
  fixture_tree tree;
  std::vector<std::string> dirs;
  for (int t = 0; t < 4; ++t) {
    const std::string name = "t" + std::to_string(t);
    tree.dir(name);
    std::string network, firewall;
    for (const char *i : {"lan", "wan", "guest"})
      network += std::string("config interface '") + i + "'\n\toption proto 'static'\n\tlist dns '10.0.0." +
                 std::to_string(t) + " 10.0.1.1'\n";
    for (int z = 0; z < 3; ++z)
      firewall += "config zone\n\toption name 'z" + std::to_string(z) + "'\n\tlist network '" +
                  (z == 0 ? "lan" : z == 1 ? "wan" : "guest") + "'\n\toption input '" + (z == 1 ? "REJECT" : "ACCEPT") + "'\n";
    for (int r = 0; r < 8; ++r)
      firewall += "config rule\n\toption src 'z" + std::to_string((r + t) % 3) + "'\n\toption dest_port '" +
                  (t == 2 && r == 5 ? std::string("6100-6000") : std::to_string(20 + r * 7 + t)) + "'\n\toption target '" +
                  (r % 2 == 0 ? "ACCEPT" : "DROP") + "'\n\toption tag 'tag" + std::to_string(t) + std::to_string(r) + "'\n";
    tree.write(name + "/network", network);
    tree.write(name + "/firewall", firewall);
    dirs.push_back(tree.path(name));
  }
  {
    const bool plain_ways = false;
    const inference_output expected = infer_counted(dirs, plain_ways);
    ASSERT_EQ(expected.status, INFER_DONE) << expected.errors;
    ASSERT_NE(expected.errors.find("outlier"), std::string::npos) << expected.errors;
    int out_of_memory = 0;
    for (const bool alone : {false, true}) {
      for (long granted = 0; granted <= expected.allocations; ++granted) {
        (alone ? allocation_refused : allocations_granted) = alone ? granted + 1 : granted;
        const inference_output got = infer_counted(dirs, plain_ways);
        allocations_granted = allocation_refused = -1;
        const std::string at = (alone ? "allocation refused alone: " : "allocations granted: ") + std::to_string(granted);
        if (got.status == INFER_FAILED) {
          ++out_of_memory;
          EXPECT_NE(got.errors.find("dtcheck: out of memory\n"), std::string::npos) << at;
          continue;
        }
        EXPECT_EQ(got.status, expected.status) << at;
        EXPECT_EQ(got.schema, expected.schema) << at;
        EXPECT_EQ(got.errors, expected.errors) << at;
        if (got.schema != expected.schema || got.errors != expected.errors || !alone) break;
      }
    }
    EXPECT_GT(out_of_memory, 0);
  }
}

// The counters themselves see what they are meant to see.
TEST(Heap, CountersSeeAllocationsAndOpens) {
  SKIP_WITHOUT_COUNTERS();
  static void *volatile block;  // keeps the compiler from pairing the calls away
  const usage used = measure([] {
    block = malloc(16);
    block = realloc(block, 4096);
    free(block);
    block = calloc(2, 8);
    free(block);
    FILE *file = fopen("/dev/null", "r");
    if (file != nullptr) fclose(file);
    const int fd = open("/dev/null", O_RDONLY);
    if (fd >= 0) close(fd);
  });
  EXPECT_GE(used.allocations, 3);
  EXPECT_EQ(used.releases, used.allocations);
  EXPECT_EQ(used.opens, 2);
}

}  // namespace
