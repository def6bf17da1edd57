// Before editing anything here, read CONTRIBUTING.md at the project root.
// A plain main for a fuzz target: runs every file named on the command line,
// or found in a directory named there, through the target once. This is how
// the seed corpora run in ctest with any compiler, sanitizers or valgrind.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

bool read_file(const std::string &path, std::string *out) {
  FILE *in = fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  out->clear();
  char chunk[65536];
  size_t n = 0;
  while ((n = fread(chunk, 1, sizeof chunk, in)) > 0) out->append(chunk, n);
  const bool ok = ferror(in) == 0;
  fclose(in);
  return ok;
}

// The files of `path`, a file or a directory (not recursive), sorted.
bool collect(const std::string &path, std::vector<std::string> *files) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  if (!S_ISDIR(status.st_mode)) {
    files->push_back(path);
    return true;
  }
  DIR *dir = opendir(path.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> found;
  while (const dirent *entry = readdir(dir)) {
    const std::string child = path + "/" + entry->d_name;
    if (entry->d_name[0] != '.' && stat(child.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      found.push_back(child);
    }
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  files->insert(files->end(), found.begin(), found.end());
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE...\n", argv[0]);
    return 2;
  }
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!collect(argv[i], &files)) {
      fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
      return 2;
    }
  }
  if (files.empty()) {
    fprintf(stderr, "%s: no input files\n", argv[0]);
    return 2;
  }
  LLVMFuzzerInitialize(&argc, &argv);
  std::string data;
  for (const std::string &file : files) {
    if (!read_file(file, &data)) {
      fprintf(stderr, "%s: cannot read %s\n", argv[0], file.c_str());
      return 2;
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.data()), data.size());
  }
  fprintf(stderr, "%s: %zu inputs replayed\n", argv[0], files.size());
  return 0;
}
