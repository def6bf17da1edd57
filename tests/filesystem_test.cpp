// "file", "device" and "directory" on a tree made for the test: every kind
// of node, links to them, and paths that stat refuses.
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/fixture_tree.h"
#include "tests/support.h"

namespace {

// Which of file, device and directory accept a path.
struct path_case {
  std::string path;
  bool file, device, directory;
};

void expect_paths(const std::vector<path_case> &cases) {
  for (const path_case &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(dt_parse("file", c.path.c_str()), c.file ? DTR_STRING : DTR_NONE);
    EXPECT_EQ(dt_parse("device", c.path.c_str()), c.device ? DTR_STRING : DTR_NONE);
    EXPECT_EQ(dt_parse("directory", c.path.c_str()), c.directory ? DTR_STRING : DTR_NONE);
  }
}

// A block device node somewhere under /dev, or "" when there is none.
std::string some_block_device() {
  DIR *dev = opendir("/dev");
  if (dev == nullptr) return "";
  std::string found;
  while (const dirent *entry = readdir(dev)) {
    const std::string path = std::string("/dev/") + entry->d_name;
    struct stat status;
    if (lstat(path.c_str(), &status) == 0 && S_ISBLK(status.st_mode)) {
      found = path;
      break;
    }
  }
  closedir(dev);
  return found;
}

TEST(Filesystem, KindsOfNodes) {
  fixture_tree tree;
  tree.write("plain", "x");
  tree.write("with space ", "x");
  tree.dir("dir");
  tree.dir("dir with\ttab");
  tree.fifo("pipe");
  tree.socket("sock");
  tree.link(tree.path("plain"), "to_plain");
  tree.link("dir", "to_dir");
  tree.link("to_dir", "to_to_dir");
  tree.link("nowhere", "dangling");
  tree.link("/dev/null", "to_null");
  tree.link("loop", "loop");
  expect_paths({
      {"/", false, false, true},
      {"/tmp/", false, false, true},
      {"/dev/null", false, true, false},
      {tree.path("plain"), true, false, false},
      {tree.path("plain/"), false, false, false},
      {tree.path("plain/."), false, false, false},
      {tree.path("with space "), true, false, false},
      {tree.path("with space"), false, false, false},
      {tree.path(" with space "), false, false, false},
      {tree.path("dir"), false, false, true},
      {tree.path("dir/"), false, false, true},
      {tree.path("dir/.."), false, false, true},
      {tree.path("dir with\ttab"), false, false, true},
      {tree.path("pipe"), false, false, false},
      {tree.path("sock"), false, false, false},
      {tree.path("to_plain"), true, false, false},
      {tree.path("to_dir"), false, false, true},
      {tree.path("to_to_dir"), false, false, true},
      {tree.path("dangling"), false, false, false},
      {tree.path("to_null"), false, true, false},
      {tree.path("loop"), false, false, false},
      {tree.path("missing"), false, false, false},
      {"~", false, false, false},
      {"$HOME", false, false, false},
      {std::string(PATH_MAX + 10, '/'), false, false, false},
  });
}

TEST(Filesystem, BlockDevice) {
  const std::string disk = some_block_device();
  if (disk.empty()) GTEST_SKIP() << "no block device under /dev";
  expect_paths({{disk, false, true, false}});
}

TEST(Filesystem, RelativeToTheWorkingDirectory) {
  fixture_tree tree;
  tree.write("plain", "x");
  tree.dir("dir");
  char here[PATH_MAX];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(tree.root().c_str()), 0);
  expect_paths({{"plain", true, false, false}, {"./dir", false, false, true}, {".", false, false, true}});
  ASSERT_EQ(chdir(here), 0);
  expect_paths({{"plain", false, false, false}});
}

// A sparse file over 4 GiB: without 64-bit file offsets stat fails on it
// on a 32-bit target (EOVERFLOW), and a size cut to 32 bits would pass it
// for a small one. Its first bytes are a whole package, which the store must
// still refuse, as it reads no file over 16 MiB.
TEST(Filesystem, SparseFileOver4GiB) {
  fixture_tree tree;
  constexpr std::string_view package = "config block 'main'\n\toption mode 'auto'\n";
  tree.write("big", package);
  tree.write("small", package);
  const off_t size = (off_t{1} << 32) + static_cast<off_t>(package.size());
  if (truncate(tree.path("big").c_str(), size) != 0) {
    GTEST_SKIP() << "the file system here makes no sparse file of 4 GiB: " << strerror(errno);
  }
  struct stat status;
  ASSERT_EQ(stat(tree.path("big").c_str(), &status), 0) << strerror(errno);
  ASSERT_EQ(status.st_size, size);
  expect_paths({{tree.path("big"), true, false, false}, {tree.root(), false, false, true}});
  scoped_confdir confdir(tree.root());
  EXPECT_EQ(dt_parse("uci('big', 'main', 'mode')", "auto"), DTR_NONE);
  EXPECT_EQ(dt_parse("uci('small', 'main', 'mode')", "auto"), DTR_STRING);
}

const check_case neg_cases[] = {
    // An empty path reaches the checkers only through neg.
    {"neg(file)", "!", DTR_NONE},
    {"neg(device)", "!", DTR_NONE},
    {"neg(directory)", "!", DTR_NONE},
    {"neg(directory)", "!/", DTR_STRING},
    {"neg(device)", "! /dev/null", DTR_STRING},
    {"list(directory)", "/ /tmp", DTR_STRING},
    {"list(directory)", "/ /dev/null", DTR_NONE},
    {"file(5, 'x')", "/", DTR_NONE},
    {"directory(5, 'x')", "/", DTR_STRING},
};

TEST(Filesystem, InsideExpressions) { expect_cases(neg_cases); }

}  // namespace
