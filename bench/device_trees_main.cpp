// Before editing anything here, read CONTRIBUTING.md at the project root.
// Writes generated device trees: DIR/device-01 ... DIR/device-COUNT, one
// store directory each, the same for the same seed.
//
//   device_trees COUNT DIR [SEED]
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "tests/device_trees.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    fputs("usage: device_trees COUNT DIR [SEED]\n", stderr);
    return 2;
  }
  const int count = atoi(argv[1]);
  const uint64_t seed = argc > 3 ? strtoull(argv[3], nullptr, 10) : 1;
  mkdir(argv[2], 0755);
  for (int i = 1; i <= count; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/device-%02d", i);
    const std::string dir = argv[2] + std::string(name);
    mkdir(dir.c_str(), 0755);
    make_device_tree(seed * 1000 + static_cast<uint64_t>(i)).write(dir);
  }
  return 0;
}
