// Before editing anything here, read CONTRIBUTING.md at the project root.
// Writes generated device trees: DIR/device-01 ... DIR/device-COUNT, one
// store directory each, the same for the same seed. With --faulty, 1 device
// in 20 (at least one) holds two planted faults, each told on standard
// output as "device-NN: kind: package option 'value'".
//
//   device_trees COUNT DIR [SEED] [--faulty]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/device_trees.h"

int main(int argc, char **argv) {
  bool faulty = false;
  std::vector<const char *> operands;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--faulty") == 0) {
      faulty = true;
    } else {
      operands.push_back(argv[i]);
    }
  }
  if (operands.size() < 2) {
    fputs("usage: device_trees COUNT DIR [SEED] [--faulty]\n", stderr);
    return 2;
  }
  const int count = atoi(operands[0]);
  const uint64_t seed = operands.size() > 2 ? strtoull(operands[2], nullptr, 10) : 1;
  mkdir(operands[1], 0755);
  const std::vector<fleet_device> fleet = make_fleet(count, seed, faulty);
  for (int i = 1; i <= count; ++i) {
    char name[32];
    snprintf(name, sizeof name, "device-%02d", i);
    const std::string dir = operands[1] + std::string("/") + name;
    mkdir(dir.c_str(), 0755);
    const fleet_device &device = fleet[static_cast<size_t>(i - 1)];
    device.tree.write(dir);
    for (const planted_fault &f : device.faults)
      printf("%s: %s: %s %s '%s'\n", name, fault_name(f.kind), f.package.c_str(), f.option.c_str(), f.value.c_str());
  }
  return 0;
}
