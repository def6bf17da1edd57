// Scratch trees in the file system for tests of the store and of paths,
// removed with all they hold when the test ends.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <string_view>

// Makes a fresh directory under TMPDIR, or /tmp when that is unset or empty, fills it through
// helpers that take paths relative to it, and deletes it in the destructor. The helpers report
// failure with ASSERT, which leaves only the helper, so the calling test runs on. scoped_confdir
// can point the store at such a tree; declare it after the tree, so that the variable is put back
// before the directory goes.
class fixture_tree {
 public:
  fixture_tree() {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dtcheck-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp " << pattern;
    root_ = pattern;
  }
  ~fixture_tree() {
    // FTW_DEPTH visits a directory after its contents, as remove needs it empty; FTW_PHYS removes
    // links themselves and never walks into their targets.
    nftw(root_.c_str(), [](const char *path, const struct stat *, int, FTW *) { return remove(path); },
         16, FTW_DEPTH | FTW_PHYS);
  }
  fixture_tree(const fixture_tree &) = delete;
  fixture_tree &operator=(const fixture_tree &) = delete;

  const std::string &root() const { return root_; }
  // Joined without tidying, so a trailing slash or "/." reaches stat as the test wrote it.
  std::string path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

  // Byte for byte, NULs included.
  void write(std::string_view relative, std::string_view content) const {
    const int fd = open(path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path(relative);
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
  }
  void dir(std::string_view relative) const { ASSERT_EQ(mkdir(path(relative).c_str(), 0755), 0); }
  // The target is stored as given: a relative one resolves from the link's own directory, and it
  // need not exist.
  void link(std::string_view target, std::string_view relative) const {
    ASSERT_EQ(symlink(std::string(target).c_str(), path(relative).c_str()), 0);
  }
  void fifo(std::string_view relative) const { ASSERT_EQ(mkfifo(path(relative).c_str(), 0644), 0); }
  // A socket's node stays in the tree after the socket is closed.
  void socket(std::string_view relative) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string where = path(relative);
    // Strictly less, so that the zeroed array keeps a final NUL; a long TMPDIR fails here.
    ASSERT_LT(where.size(), sizeof address.sun_path);
    where.copy(address.sun_path, where.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    close(fd);
  }

 private:
  std::string root_;
};

// UCI_CONFDIR set (or unset, with null) for a scope, then put back.
class scoped_confdir {
 public:
  explicit scoped_confdir(const char *dir) {
    const char *old = getenv("UCI_CONFDIR");
    had_ = old != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv; had_ tells an empty
    // value from an unset one.
    if (had_) old_ = old;
    if (dir != nullptr)
      setenv("UCI_CONFDIR", dir, 1);
    else
      unsetenv("UCI_CONFDIR");
  }
  explicit scoped_confdir(const std::string &dir) : scoped_confdir(dir.c_str()) {}
  ~scoped_confdir() {
    if (had_)
      setenv("UCI_CONFDIR", old_.c_str(), 1);
    else
      unsetenv("UCI_CONFDIR");
  }
  scoped_confdir(const scoped_confdir &) = delete;
  scoped_confdir &operator=(const scoped_confdir &) = delete;

 private:
  bool had_ = false;
  std::string old_;
};
