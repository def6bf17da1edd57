// Before editing anything here, read CONTRIBUTING.md at the project root.
// Scratch directories and environment settings that undo themselves: the
// fixture stores of the stress and hostile tests and of the dt_parse fuzzer.
// Needs no test framework, so the fuzz targets can use it too.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

class scratch_dir {
 public:
  scratch_dir() {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dtcheck.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      perror("mkdtemp");
      abort();
    }
    path_ = pattern;
  }
  ~scratch_dir() {
    // Restore search permission first, so that a tree made unreadable on
    // purpose can still be removed.
    chmod(path_.c_str(), 0700);
    nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  }
  scratch_dir(const scratch_dir &) = delete;
  scratch_dir &operator=(const scratch_dir &) = delete;

  const std::string &path() const { return path_; }
  std::string at(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Writes `content` to the file `name` (a path below the directory).
  std::string write(std::string_view name, std::string_view content) const {
    const std::string file = at(name);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
      perror(file.c_str());
      abort();
    }
    size_t done = 0;
    while (done < content.size()) {
      const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n <= 0) {
        perror(file.c_str());
        abort();
      }
      done += static_cast<size_t>(n);
    }
    close(fd);
    return file;
  }

  std::string mkdir(std::string_view name, mode_t mode = 0755) const {
    const std::string dir = at(name);
    if (::mkdir(dir.c_str(), mode) != 0) {
      perror(dir.c_str());
      abort();
    }
    return dir;
  }

 private:
  static int remove_entry(const char *file, const struct stat *, int flag, struct FTW *) {
    if (flag == FTW_DP || flag == FTW_DNR) {
      rmdir(file);
    } else {
      unlink(file);
    }
    return 0;  // go on whatever failed: removal is best effort
  }
  std::string path_;
};

// Sets an environment variable for the life of the object and then puts the
// old value back. Only while no other thread reads the environment.
class scoped_env {
 public:
  scoped_env(const char *name, const std::string &value) : name_(name) {
    const char *old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~scoped_env() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  scoped_env(const scoped_env &) = delete;
  scoped_env &operator=(const scoped_env &) = delete;

 private:
  const char *name_;
  bool had_ = false;
  std::string old_;
};
