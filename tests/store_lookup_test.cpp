// The store through its calls: where it reads, what a lookup answers, and
// the files it will not read.
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/fixture_tree.h"
#include "tests/read_calls.h"
#include "tests/splitmix.h"
#include "files/whole_file.h"
#include "platform/uci/load.h"
#include "platform/uci/store.h"
#include "platform/uci/uci.h"

namespace {

const char network_file[] =
    "# the lan\n"
    "config interface 'lan'\n"
    "\toption proto 'static'\n"
    "\tlist dns '1.1.1.1'\n"
    "config route\n"
    "\toption target '10.0.0.0/8'\n";

struct lookup {
  int status;
  uci_ptr ptr;
};

lookup look_up(uci_context *ctx, const char *package, const char *section = nullptr,
               const char *option = nullptr) {
  lookup out{};
  out.ptr.package = package;
  out.ptr.section = section;
  out.ptr.option = option;
  out.status = uci_lookup_ptr(ctx, &out.ptr, nullptr, false);
  return out;
}

bool complete(const lookup &l) { return l.status == UCI_OK && (l.ptr.flags & UCI_LOOKUP_COMPLETE) != 0; }

class StoreLookup : public testing::Test {
 protected:
  void SetUp() override {
    tree.dir("conf");
    tree.write("conf/network", network_file);
    confdir = tree.path("conf");
  }
  // A context reading `dir`, freed with the test. The directory is settled by
  // a context's first package lookup, so one is made while `dir` is named.
  uci_context *open_store(const std::string &dir) {
    scoped_confdir env(dir);
    uci_context *ctx = uci_alloc_context();
    EXPECT_NE(ctx, nullptr);
    if (ctx != nullptr) {
      EXPECT_EQ(look_up(ctx, "no_such_package").status, UCI_ERR_NOTFOUND);
    }
    contexts.push_back(ctx);
    return ctx;
  }
  void TearDown() override {
    for (uci_context *ctx : contexts) uci_free_context(ctx);
  }
  fixture_tree tree;
  std::string confdir;
  std::vector<uci_context *> contexts;
};

TEST_F(StoreLookup, WholePathsEndOnTheDeepestElement) {
  uci_context *ctx = open_store(confdir);

  const lookup option = look_up(ctx, "network", "lan", "proto");
  ASSERT_TRUE(complete(option));
  ASSERT_NE(option.ptr.last, nullptr);
  EXPECT_EQ(option.ptr.last->type, UCI_TYPE_OPTION);
  EXPECT_STREQ(option.ptr.last->name, "proto");
  EXPECT_EQ(&option.ptr.o->e, option.ptr.last);
  EXPECT_STREQ(option.ptr.o->v.string, "static");
  EXPECT_STREQ(option.ptr.s->e.name, "lan");
  EXPECT_STREQ(option.ptr.p->e.name, "network");

  const lookup list = look_up(ctx, "network", "lan", "dns");
  ASSERT_TRUE(complete(list));
  EXPECT_EQ(list.ptr.o->type, UCI_TYPE_LIST);
  EXPECT_STREQ(list.ptr.o->v.list.first->name, "1.1.1.1");

  const lookup section = look_up(ctx, "network", "lan");
  ASSERT_TRUE(complete(section));
  EXPECT_EQ(section.ptr.last->type, UCI_TYPE_SECTION);
  EXPECT_EQ(section.ptr.o, nullptr);
  EXPECT_STREQ(uci_to_section(section.ptr.last)->type, "interface");

  const lookup package = look_up(ctx, "network");
  ASSERT_TRUE(complete(package));
  EXPECT_EQ(package.ptr.last->type, UCI_TYPE_PACKAGE);
  EXPECT_EQ(package.ptr.p, option.ptr.p) << "read once, the same records";

  // The anonymous route, by the name it was given.
  const uci_element *route = package.ptr.p->sections.last;
  ASSERT_NE(route, nullptr);
  const lookup target = look_up(ctx, "network", route->name, "target");
  ASSERT_TRUE(complete(target));
  EXPECT_STREQ(target.ptr.o->v.string, "10.0.0.0/8");
}

TEST_F(StoreLookup, MissingPartsLeaveTheFlagUnset) {
  uci_context *ctx = open_store(confdir);
  for (const lookup &l : {look_up(ctx, "network", "wan"), look_up(ctx, "network", "wan", "proto"),
                          look_up(ctx, "network", "lan", "gateway"), look_up(ctx, "network", "LAN"),
                          look_up(ctx, "network", "lan", "Proto"), look_up(ctx, "network", ""),
                          look_up(ctx, "network", "lan", "")}) {
    EXPECT_EQ(l.status, UCI_OK);
    EXPECT_EQ(l.ptr.flags & UCI_LOOKUP_COMPLETE, 0);
    EXPECT_NE(l.ptr.flags & UCI_LOOKUP_DONE, 0);
  }
  // A flag left from an earlier lookup does not survive.
  lookup reused = look_up(ctx, "network", "lan", "proto");
  ASSERT_TRUE(complete(reused));
  reused.ptr.option = "gateway";
  EXPECT_EQ(uci_lookup_ptr(ctx, &reused.ptr, nullptr, false), UCI_OK);
  EXPECT_EQ(reused.ptr.flags & UCI_LOOKUP_COMPLETE, 0);
  EXPECT_EQ(reused.ptr.o, nullptr);
}

TEST_F(StoreLookup, RequestsTheStoreDoesNotTake) {
  uci_context *ctx = open_store(confdir);
  char path[] = "network.lan.proto";
  uci_ptr ptr{};
  ptr.package = "network";
  EXPECT_EQ(uci_lookup_ptr(ctx, &ptr, path, false), UCI_ERR_INVAL);
  EXPECT_EQ(uci_lookup_ptr(ctx, &ptr, nullptr, true), UCI_ERR_INVAL);
  EXPECT_EQ(uci_lookup_ptr(nullptr, &ptr, nullptr, false), UCI_ERR_INVAL);
  EXPECT_EQ(uci_lookup_ptr(ctx, nullptr, nullptr, false), UCI_ERR_INVAL);
  ptr.option = "proto";
  EXPECT_EQ(uci_lookup_ptr(ctx, &ptr, nullptr, false), UCI_ERR_INVAL) << "an option needs a section";
  ptr = uci_ptr{};
  EXPECT_EQ(uci_lookup_ptr(ctx, &ptr, nullptr, false), UCI_ERR_INVAL) << "no package";
  uci_free_context(nullptr);
}

// Every package that cannot be had is an error, never a crash or a hang,
// and never a path outside the directory.
TEST_F(StoreLookup, PackagesThatCannotBeHad) {
  tree.write("outside", "config t n\n");
  tree.write("conf/broken", "config t n\n\toption a 'unterminated\n");
  tree.write("conf/loose", "option a b\n");
  tree.write("conf/nul", std::string("config t n\n\0", 12));
  tree.write("conf/garbage", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 11));
  tree.write("conf/elsewhere", "config t n\n");
  tree.dir("conf/adir");
  tree.dir("conf/adir2");
  tree.write("conf/adir2/x", "config t n\n");
  tree.fifo("conf/pipe");
  tree.socket("conf/sock");
  tree.link("nowhere", "conf/dangling");
  tree.link("/dev/null", "conf/null");
  tree.link(tree.path("conf/adir"), "conf/dirlink");
  tree.link(tree.path("outside"), "conf/linked");
  uci_context *ctx = open_store(confdir);

  // The controls: the files the failures below would reach otherwise.
  EXPECT_TRUE(complete(look_up(ctx, "linked", "n")));
  EXPECT_TRUE(complete(look_up(open_store(tree.root()), "outside", "n")));
  EXPECT_TRUE(complete(look_up(open_store(tree.path("conf/adir2")), "x", "n")));

  for (const char *name : {"missing", "broken", "loose", "nul", "garbage", "adir", "pipe", "sock",
                           "dangling", "null", "dirlink", "", ".", "..", "../outside", "adir2/x",
                           "/etc/passwd", "conf/network", "network/", "net work", "network\n",
                           "Network"}) {
    const lookup l = look_up(ctx, name, "n");
    EXPECT_NE(l.status, UCI_OK) << '"' << name << '"';
    EXPECT_EQ(l.ptr.flags & (UCI_LOOKUP_DONE | UCI_LOOKUP_COMPLETE), 0) << name;
    EXPECT_EQ(l.ptr.p, nullptr) << name;
  }
  // A good package beside them is unaffected.
  EXPECT_TRUE(complete(look_up(ctx, "network", "lan", "proto")));
  EXPECT_EQ(look_up(ctx, "missing").status, UCI_ERR_NOTFOUND);
  EXPECT_EQ(look_up(ctx, "broken").status, UCI_ERR_PARSE);
}

// What UCI_CONFDIR settles to (the context's record, store.h): unset and
// empty both mean /etc/config, any other text is taken as it stands, and
// one too long to be part of a path is no directory at all.
TEST_F(StoreLookup, DirectorySettingAsSettled) {
  const std::string longest(PATH_MAX - 1, 'x');
  const std::string too_long(PATH_MAX, 'x');
  const struct {
    const char *set;
    std::string settled;
  } rows[] = {
      {nullptr, "/etc/config"}, {"", "/etc/config"},   {"relative/dir", "relative/dir"},
      {"/", "/"},               {longest.c_str(), longest}, {too_long.c_str(), ""},
  };
  for (const auto &row : rows) {
    scoped_confdir env(row.set);
    uci_context *ctx = uci_alloc_context();
    ASSERT_NE(ctx, nullptr);
    contexts.push_back(ctx);
    EXPECT_EQ(look_up(ctx, "no_such_package").status, UCI_ERR_NOTFOUND);  // settles it
    ASSERT_NE(ctx->confdir, nullptr);
    EXPECT_EQ(std::string(ctx->confdir, ctx->confdir_length), row.settled) << (row.set ? row.set : "(unset)");
    EXPECT_EQ(strlen(ctx->confdir), ctx->confdir_length);
  }
  // No path is made from no directory: "/" and the name would be one, and
  // "/tmp" is there (a directory, so not a regular file).
  uci_context *ctx = open_store(too_long);
  uci_package *package = nullptr;
  uci_failure failure{};
  EXPECT_EQ(uci_read_package(ctx, "tmp", &package, &failure), UCI_ERR_NOTFOUND);
  EXPECT_EQ(failure.code, UCI_FAILURE_NO_FILE) << failure.reason;
  EXPECT_EQ(package, nullptr);
}

// The failure a lookup read through `ctx` leaves for `name`.
uci_failure failure_of(uci_context *ctx, const char *name) {
  uci_package *package = nullptr;
  uci_failure failure{-1, "unset", -1, -1};
  EXPECT_NE(uci_read_package(ctx, name, &package, &failure), UCI_OK) << name;
  EXPECT_EQ(package, nullptr);
  return failure;
}

TEST_F(StoreLookup, MissingDirectory) {
  // A directory that is absent or a file is one that holds no such file.
  for (const std::string &dir : {tree.path("absent"), tree.path("conf/network"), std::string("/")}) {
    uci_context *ctx = open_store(dir);
    EXPECT_EQ(look_up(ctx, "network").status, UCI_ERR_NOTFOUND) << dir;
    EXPECT_EQ(failure_of(ctx, "network").code, UCI_FAILURE_NO_FILE) << dir;
  }
  // A trailing slash is still the same directory.
  EXPECT_TRUE(complete(look_up(open_store(confdir + "/"), "network", "lan")));
  // Too long to be a directory at all.
  EXPECT_EQ(look_up(open_store(std::string(5000, 'x')), "network").status, UCI_ERR_NOTFOUND);
}

// A path of PATH_MAX bytes with its end has no room, one a byte shorter
// has: directories of 4090 and 4091 bytes (real ones, nested) looked up for
// a package of four letters. The longer is no directory (rather than one
// the kernel would refuse: "cannot be read").
TEST_F(StoreLookup, PathsUpToTheirRoom) {
  std::string relative = "deep";
  tree.dir(relative);
  const size_t rooted = tree.path("").size();  // the root and its "/"
  while (rooted + relative.size() + 201 < PATH_MAX - 6) {
    relative += "/" + std::string(200, 'd');
    tree.dir(relative);
  }
  relative += "/" + std::string(PATH_MAX - 6 - rooted - relative.size() - 1, 'e');
  tree.dir(relative);
  tree.write(relative + "/pkgs", "config t n\n");
  tree.dir(relative + "e");
  ASSERT_EQ(tree.path(relative).size(), size_t{PATH_MAX} - 6);
  EXPECT_TRUE(complete(look_up(open_store(tree.path(relative)), "pkgs", "n")));
  const uci_failure failure = failure_of(open_store(tree.path(relative + "e")), "pkgs");
  EXPECT_EQ(failure.code, UCI_FAILURE_NO_FILE) << failure.reason;
}

// A file that ends before the size fstat gave (a sysfs file says 4096
// bytes and holds a few) is not read: it is taken as changed while read.
TEST_F(StoreLookup, FileShorterThanItsSize) {
  const char *const short_file = "/sys/devices/system/cpu/online";
  struct stat status {};
  if (stat(short_file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 64) {
    GTEST_SKIP() << short_file << " is not here as a regular file of a page";
  }
  tree.link(short_file, "conf/short");
  const uci_failure failure = failure_of(open_store(confdir), "short");
  EXPECT_EQ(failure.code, UCI_FAILURE_UNREADABLE);
  EXPECT_STREQ(failure.reason, "changed while read");
}

// A package file is had in one read, whatever its size, and a context
// reads it once however often it is looked up; a file that ends before its
// size takes the read that sees its end too.
TEST_F(StoreLookup, APackageCostsOneRead) {
  std::string large;
  for (int i = 0; large.size() < (size_t{3} << 20); ++i)
    large += "config t 's" + std::to_string(i) + "'\n\toption v 'value " + std::to_string(i) + "'\n";
  tree.write("conf/empty", "");
  tree.write("conf/large", large);
  tree.link("/proc/self/status", "conf/growing");  // fstat says 0 bytes
  struct expected {
    const char *name;
    int status;
    long reads;
  };
  for (const expected &e : {expected{"network", UCI_OK, 1}, expected{"empty", UCI_OK, 1},
                            expected{"large", UCI_OK, 1}, expected{"growing", UCI_ERR_NOTFOUND, 1},
                            expected{"absent", UCI_ERR_NOTFOUND, 0}}) {
    SCOPED_TRACE(e.name);
    uci_context *ctx = open_store(confdir);
    int status = -1;
    const long reads = read_calls_during([&] {
      for (int round = 0; round < 3; ++round) status = look_up(ctx, e.name).status;
    });
    if (reads < 0) GTEST_SKIP() << "the system does not count read calls";
    EXPECT_EQ(status, e.status);
    EXPECT_EQ(reads, e.reads);
  }
}

// Many packages in one context: each name finds its own package, or its
// own failure, however many were read before, and each file is read at its
// first lookup only (a malformed one twice then, to know that its failure
// repeats, and never again, so that a package the context lost shows).
TEST_F(StoreLookup, ManyPackagesInOneContext) {
  constexpr int files = 3000, malformed = 1000;
  for (int i = 0; i < files + malformed; ++i)
    tree.write("conf/p" + std::to_string(i), i < files ? "config t 's" + std::to_string(i) + "'\n" : "option a b\n");
  uci_context *ctx = open_store(confdir);
  std::vector<int> order;
  for (int i = 0; i < files + malformed; ++i) order.push_back(i);
  splitmix rng{7};
  for (size_t i = order.size() - 1; i > 0; --i) std::swap(order[i], order[rng.next() % (i + 1)]);
  int wrong = 0;
  const long reads = read_calls_during([&] {
    for (int round = 0; round < 2; ++round) {
      for (const int i : order) {
        const std::string name = "p" + std::to_string(i), section = "s" + std::to_string(i);
        const lookup l = look_up(ctx, name.c_str(), section.c_str());
        const bool right = i < files ? complete(l) && strcmp(l.ptr.p->e.name, name.c_str()) == 0
                                     : l.status == UCI_ERR_PARSE && l.ptr.p == nullptr;
        wrong += !right;
      }
    }
    wrong += look_up(ctx, "absent").status != UCI_ERR_NOTFOUND;
  });
  EXPECT_EQ(wrong, 0);
  if (reads >= 0) {
    EXPECT_EQ(reads, files + 2 * malformed);
  }
}

TEST_F(StoreLookup, FilesUpToTheSizeLimit) {
  std::string text = "config t n\n#";
  text.resize(WHOLE_FILE_LIMIT - 1, ' ');
  text += '\n';
  tree.write("conf/largest", text);
  text.insert(text.end() - 1, ' ');
  tree.write("conf/too_large", text);
  uci_context *ctx = open_store(confdir);
  EXPECT_TRUE(complete(look_up(ctx, "largest", "n")));
  EXPECT_EQ(look_up(ctx, "too_large", "n").status, UCI_ERR_NOTFOUND);
}

// The directory is the one named when the context first reads a package
// (allocating a context reads nothing, not even the environment), and a
// package is read once per context, found or not.
TEST_F(StoreLookup, DirectoryIsSettledByTheFirstLookup) {
  tree.dir("other");
  tree.write("other/network", "config interface 'other'\n");
  uci_context *ctx = nullptr;
  {
    scoped_confdir env(tree.path("other"));
    ctx = uci_alloc_context();
  }
  ASSERT_NE(ctx, nullptr);
  contexts.push_back(ctx);
  {
    scoped_confdir env(confdir);
    EXPECT_TRUE(complete(look_up(ctx, "network", "lan")));
  }
  scoped_confdir env(tree.path("other"));
  EXPECT_FALSE(complete(look_up(ctx, "network", "other")));
}

TEST_F(StoreLookup, ReadOncePerContext) {
  tree.dir("other");
  uci_context *ctx = open_store(confdir);
  EXPECT_EQ(look_up(ctx, "late").status, UCI_ERR_NOTFOUND);
  ASSERT_TRUE(complete(look_up(ctx, "network", "lan")));

  tree.write("conf/late", "config t n\n");
  tree.write("conf/network", "config interface 'wan'\n");
  tree.write("other/network", "config interface 'other'\n");
  {
    scoped_confdir elsewhere(tree.path("other"));
    EXPECT_TRUE(complete(look_up(ctx, "network", "lan")));
    EXPECT_FALSE(complete(look_up(ctx, "network", "wan")));
    EXPECT_EQ(look_up(ctx, "late").status, UCI_ERR_NOTFOUND);
  }
  uci_context *fresh = open_store(confdir);
  EXPECT_TRUE(complete(look_up(fresh, "network", "wan")));
  EXPECT_TRUE(complete(look_up(fresh, "late", "n")));
  EXPECT_TRUE(complete(look_up(open_store(tree.path("other")), "network", "other")));
}

// Each thread with its own contexts, all reading at once.
TEST_F(StoreLookup, ContextsShareNothing) {
  for (int t = 0; t < 8; ++t)
    tree.write("conf/p" + std::to_string(t), "config t s" + std::to_string(t) + "\n\toption v " +
                                                std::to_string(t) + "\n");
  scoped_confdir env(confdir);
  std::vector<std::thread> threads;
  std::vector<int> right(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&right, t] {
      const std::string own = "p" + std::to_string(t), section = "s" + std::to_string(t);
      for (int round = 0; round < 100; ++round) {
        uci_context *ctx = uci_alloc_context();
        if (ctx == nullptr) continue;
        const lookup mine = look_up(ctx, own.c_str(), section.c_str(), "v");
        const lookup shared = look_up(ctx, "network", "lan", "proto");
        right[t] += complete(mine) && mine.ptr.o->v.string == std::to_string(t) && complete(shared) &&
                    strcmp(shared.ptr.o->v.string, "static") == 0;
        uci_free_context(ctx);
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(right[t], 100) << "thread " << t;
}

// What uci_read_package tells of each package that cannot be had; a
// lookup of the same package answers with the same status.
TEST_F(StoreLookup, ReadPackageTellsWhy) {
  tree.write("conf/broken", "config t n\n\n\toption a 'unterminated\n");
  tree.write("conf/loose", "# no section yet\noption a b\n");
  tree.dir("conf/adir");
  tree.fifo("conf/pipe");
  tree.socket("conf/sock");  // not even opened
  tree.link("/dev/null", "conf/device");
  tree.link("/proc/self/status", "conf/growing");  // fstat says 0 bytes
  std::string large = "config t n\n#";
  large.resize(WHOLE_FILE_LIMIT + 1, ' ');
  tree.write("conf/large", large);
  uci_context *ctx = open_store(confdir);
  struct expected {
    const char *name;
    int status;
    int line;
    const char *reason;
    int code;
  };
  for (const expected &e :
       {expected{"broken", UCI_ERR_PARSE, 3, "unterminated quote", UCI_FAILURE_MALFORMED},
        expected{"loose", UCI_ERR_PARSE, 2, "option outside any section", UCI_FAILURE_MALFORMED},
        expected{"absent", UCI_ERR_NOTFOUND, 0, "no such file", UCI_FAILURE_NO_FILE},
        expected{"adir", UCI_ERR_NOTFOUND, 0, "not a regular file", UCI_FAILURE_UNREADABLE},
        expected{"pipe", UCI_ERR_NOTFOUND, 0, "not a regular file", UCI_FAILURE_UNREADABLE},
        expected{"sock", UCI_ERR_NOTFOUND, 0, "not a regular file", UCI_FAILURE_UNREADABLE},
        expected{"device", UCI_ERR_NOTFOUND, 0, "not a regular file", UCI_FAILURE_UNREADABLE},
        expected{"growing", UCI_ERR_NOTFOUND, 0, "changed while read", UCI_FAILURE_UNREADABLE},
        expected{"large", UCI_ERR_NOTFOUND, 0, "larger than 16 MiB", UCI_FAILURE_UNREADABLE},
        expected{"../conf/network", UCI_ERR_NOTFOUND, 0, "bad package name", UCI_FAILURE_BAD_REQUEST},
        expected{"network", UCI_OK, 0, nullptr, UCI_FAILURE_NONE}}) {
    SCOPED_TRACE(e.name);
    for (int round = 0; round < 2; ++round) {  // the second from what the context kept
      uci_package *package = reinterpret_cast<uci_package *>(&package);
      uci_failure failure{-1, "unset", -1, -1};
      EXPECT_EQ(uci_read_package(ctx, e.name, &package, &failure), e.status);
      EXPECT_EQ(package != nullptr, e.status == UCI_OK);
      EXPECT_EQ(failure.line, e.line);
      EXPECT_EQ(failure.code, e.code);
      if (e.reason == nullptr)
        EXPECT_EQ(failure.reason, nullptr);
      else
        EXPECT_STREQ(failure.reason, e.reason);
      EXPECT_EQ(look_up(ctx, e.name).status, e.status);
    }
  }
  uci_package *package = nullptr;
  EXPECT_EQ(uci_read_package(ctx, "network", &package, nullptr), UCI_OK);
  EXPECT_EQ(package, look_up(ctx, "network").ptr.p) << "one package per context";
  EXPECT_EQ(uci_read_package(nullptr, "network", &package, nullptr), UCI_ERR_INVAL);
  EXPECT_EQ(package, nullptr);
  uci_failure failure{-1, "unset", -1, -1};
  EXPECT_EQ(uci_read_package(ctx, nullptr, &package, &failure), UCI_ERR_INVAL);
  EXPECT_EQ(failure.code, UCI_FAILURE_BAD_REQUEST);
}

}  // namespace

namespace {

// A context reading `dir` with links followed as `links` says.
uci_context *store_with_links(const std::string &dir, int links) {
  uci_context *ctx = uci_alloc_context();
  EXPECT_NE(ctx, nullptr);
  EXPECT_EQ(uci_set_confdir(ctx, dir.c_str()), UCI_OK);
  EXPECT_EQ(uci_set_links(ctx, links), UCI_OK);
  return ctx;
}

struct link_outcome {
  int status;
  int code;
  const char *reason;  // null when had
};

}  // namespace

// By default (the system's own directory, as dt_parse reads it) a link is
// followed wherever it leads; beneath, only while it stays in the
// directory, and nothing outside is looked at: a link out to nothing is
// told as a link out, not as missing.
TEST_F(StoreLookup, LinksBeneathTheDirectory) {
  tree.write("outside", "config t n\n");
  tree.dir("outdir");
  tree.dir("conf/sub");
  tree.write("conf/sub/inner", "config t n\n");
  tree.fifo("conf/sub/pipe");
  tree.link("../outside", "conf/up");
  tree.link(tree.path("outside"), "conf/absolute");
  tree.link("../outdir", "conf/todir");
  tree.link("sub/inner", "conf/inside");
  tree.link("inside", "conf/chain");
  tree.link("../../outside", "conf/sub/out");
  tree.link("sub/out", "conf/viaout");
  tree.link("sub/../../conf/sub/inner", "conf/outandback");
  tree.link("nowhere", "conf/dangling");
  tree.link("/nonexistent/x", "conf/danglingout");
  tree.link("loop_b", "conf/loop_a");
  tree.link("loop_a", "conf/loop_b");
  tree.link("sub/pipe", "conf/topipe");
  tree.link("sub", "conf/todirinside");
  const char *const outside = UCI_OUTSIDE_LINK_REASON;
  const link_outcome had{UCI_OK, UCI_FAILURE_NONE, nullptr};
  const link_outcome out{UCI_ERR_NOTFOUND, UCI_FAILURE_OUTSIDE_LINK, outside};
  const link_outcome loop{UCI_ERR_NOTFOUND, UCI_FAILURE_UNREADABLE, "too many levels of symbolic links"};
  const link_outcome not_regular{UCI_ERR_NOTFOUND, UCI_FAILURE_UNREADABLE, "not a regular file"};
  const link_outcome missing{UCI_ERR_NOTFOUND, UCI_FAILURE_NO_FILE, "no such file"};
  const struct {
    const char *name;
    link_outcome following, beneath;
  } cases[] = {
      {"network", had, had},
      {"up", had, out},
      {"absolute", had, out},
      {"todir", not_regular, out},
      {"inside", had, had},
      {"chain", had, had},
      {"viaout", had, out},
      {"outandback", had, out},
      {"dangling", missing, {UCI_ERR_NOTFOUND, UCI_FAILURE_NO_FILE, "a symbolic link to nothing"}},
      {"danglingout", missing, out},
      {"loop_a", loop, loop},
      {"topipe", not_regular, not_regular},
      {"todirinside", not_regular, not_regular},
  };
  uci_context *following = open_store(confdir);
  uci_context *beneath = store_with_links(confdir, UCI_LINKS_BENEATH);
  contexts.push_back(beneath);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto &[ctx, wanted] : {std::pair{following, c.following}, std::pair{beneath, c.beneath}}) {
      uci_package *package = nullptr;
      uci_failure failure{-1, "unset", -1, -1};
      EXPECT_EQ(uci_read_package(ctx, c.name, &package, &failure), wanted.status);
      EXPECT_EQ(package != nullptr, wanted.status == UCI_OK);
      EXPECT_EQ(failure.code, wanted.code);
      if (wanted.reason == nullptr)
        EXPECT_EQ(failure.reason, nullptr);
      else
        EXPECT_STREQ(failure.reason, wanted.reason);
    }
  }
  // Set before the first lookup only, and to one of the two.
  EXPECT_EQ(uci_set_links(beneath, UCI_LINKS_FOLLOW), UCI_ERR_INVAL);
  uci_context *fresh = uci_alloc_context();
  ASSERT_NE(fresh, nullptr);
  contexts.push_back(fresh);
  EXPECT_EQ(uci_set_links(fresh, 2), UCI_ERR_INVAL);
  EXPECT_EQ(uci_set_links(nullptr, UCI_LINKS_BENEATH), UCI_ERR_INVAL);
  EXPECT_EQ(uci_set_links(fresh, UCI_LINKS_BENEATH), UCI_OK);
}

// Every record of a package as text, lines included.
std::string package_text(const uci_package *package) {
  std::string out;
  for (const uci_element *e = package->sections.first; e != nullptr; e = e->next) {
    const uci_section *s = reinterpret_cast<const uci_section *>(e);
    out += "section " + std::string(s->type) + " " + e->name + (s->anonymous ? " anonymous" : "") + " @" +
           std::to_string(e->line) + "\n";
    for (const uci_element *o = s->options.first; o != nullptr; o = o->next) {
      const uci_option *option = reinterpret_cast<const uci_option *>(o);
      out += "  " + std::string(o->name) + " @" + std::to_string(o->line);
      if (option->type == UCI_TYPE_STRING) {
        out += " = " + std::string(option->v.string) + "\n";
        continue;
      }
      for (const uci_element *i = option->v.list.first; i != nullptr; i = i->next)
        out += " [" + std::string(i->name) + " @" + std::to_string(i->line) + "]";
      out += "\n";
    }
  }
  return out;
}

// What a context answers of `names` in `dir`, the typed index asked twice.
std::string answers(uci_context *ctx, const std::vector<std::string> &names) {
  std::string out;
  for (const std::string &name : names) {
    uci_package *package = nullptr;
    uci_failure failure{};
    const int status = uci_read_package(ctx, name.c_str(), &package, &failure);
    out += name + ": " + std::to_string(status) + " " + std::to_string(failure.code) + " " +
           std::to_string(failure.line) + " " + (failure.reason != nullptr ? failure.reason : "-") + "\n";
    if (package == nullptr) continue;
    out += package_text(package);
    for (int ask = 0; ask < 3; ++ask)
      for (const char *value : {"v1", "v7", "s3", "nothing"})
        out += uci_typed_lookup(package, "t1", "o1", value) ? "1" : "0";
    out += uci_typed_lookup(package, "t0", nullptr, "s3") ? " s3\n" : " -\n";
  }
  return out;
}

// A context that keeps memory, forgetting its packages between trees of
// many sizes, reads each as a new context does: it never shows a record of
// a package it forgot, nor of the directory it read before.
TEST_F(StoreLookup, AContextKeepingMemoryReadsAsANewOne) {
  uci_context *kept = uci_alloc_context();
  ASSERT_NE(kept, nullptr);
  contexts.push_back(kept);
  EXPECT_EQ(uci_keep_memory(kept), UCI_OK);
  EXPECT_EQ(uci_keep_memory(kept), UCI_OK);
  EXPECT_EQ(uci_keep_memory(nullptr), UCI_ERR_INVAL);
  uci_context *late = uci_alloc_context();
  ASSERT_NE(late, nullptr);
  contexts.push_back(late);
  ASSERT_EQ(uci_set_confdir(late, confdir.c_str()), UCI_OK);
  EXPECT_EQ(uci_keep_memory(late), UCI_ERR_INVAL);  // its directory is malloc's already
  uci_forget_packages(nullptr);

  splitmix rng{0x6b6570ull};
  std::vector<std::string> names;
  for (int p = 0; p < 12; ++p) names.push_back("p" + std::to_string(p));  // more than a context's first slots
  for (int round = 0; round < 40; ++round) {
    const std::string dir = "r" + std::to_string(round % 3);
    if (round < 3) tree.dir(dir);
    const int most = round % 4 == 0 ? 3000 : static_cast<int>(rng.below(60));
    for (const std::string &name : names) {
      const std::string file = dir + "/" + name;
      unlink(tree.path(file).c_str());
      if (rng.chance(10)) continue;
      std::string text;
      if (rng.chance(8)) text = "config t0\n\toption o1 'open\n";
      const int sections = static_cast<int>(rng.below(static_cast<uint32_t>(most) + 1));
      for (int s = 0; s < sections; ++s) {
        text += "config t" + std::to_string(rng.below(2)) + (rng.chance(30) ? " 's" + std::to_string(s) + "'" : "") + "\n";
        text += "\toption o1 'v" + std::to_string(rng.below(9)) + "'\n";
        if (rng.chance(30)) text += "\tlist o2 'a'\n\tlist o2 'b" + std::to_string(s) + "'\n";
      }
      tree.write(file, text);
    }
    ASSERT_EQ(uci_set_confdir(kept, tree.path(dir).c_str()), UCI_OK);
    ASSERT_EQ(uci_set_links(kept, round % 2 == 0 ? UCI_LINKS_FOLLOW : UCI_LINKS_BENEATH), UCI_OK);
    uci_context *fresh = uci_alloc_context();
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(uci_set_confdir(fresh, tree.path(dir).c_str()), UCI_OK);
    const std::string expected = answers(fresh, names);
    uci_free_context(fresh);
    ASSERT_EQ(answers(kept, names), expected) << "round " << round;
    // Its packages are held until they are forgotten.
    EXPECT_EQ(uci_set_confdir(kept, confdir.c_str()), UCI_ERR_INVAL);
    uci_forget_packages(kept);
  }
}
