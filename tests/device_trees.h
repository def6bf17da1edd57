// Before editing anything here, read CONTRIBUTING.md at the project root.
// Generated store trees of home routers: the five usual packages (network,
// wireless, dhcp, firewall, system) and a few services, varied per device
// (interfaces, zones, rules, redirects, hosts, radios) with realistic value
// distributions, the same for the same seed. The inference benchmark and
// the inference tests draw them, and plant faults in them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct tree_option {
  std::string name;
  std::vector<std::string> values;  // one for a plain option
  bool list = false;
};

struct tree_section {
  std::string type;
  std::string name;  // empty: anonymous
  std::vector<tree_option> options;

  tree_section &set(const std::string &option, const std::string &value);
  tree_section &add(const std::string &option, const std::vector<std::string> &items);
  tree_option *find(const std::string &option);
};

struct tree_package {
  std::string name;
  std::vector<tree_section> sections;

  tree_section &section(const std::string &type, const std::string &section_name = "");
  tree_section *named(const std::string &section_name);
};

struct device_tree {
  std::vector<tree_package> packages;

  tree_package *package(const std::string &package_name);
  // The package files as the store reads them.
  std::string text(const tree_package &package) const;
  // Writes one file per package into `dir` (which must exist).
  void write(const std::string &dir) const;
  // Option values and list items in all.
  size_t value_count() const;
};

// The device of `seed`; `extra_hosts` more static leases make it bigger.
device_tree make_device_tree(uint64_t seed, int extra_hosts = 0);

// The faults planted to measure what a schema catches, one per kind of
// option: each changes a tree so that a schema that knows the option's type
// should report it.
enum tree_fault {
  FAULT_BAD_ADDRESS,         // lan's address gets a part above 255
  FAULT_NUMBER_OUT_OF_RANGE, // a redirect's port above 65535
  FAULT_ENUMERATION_TYPO,    // a zone's input policy misspelt
  FAULT_RENAMED_SECTION,     // the lan interface renamed where the others still name it
  FAULT_MISSING_REQUIRED,    // an interface without its protocol
  FAULT_WRONG_LIST_ITEM,     // a DNS server list with a name among its addresses
  FAULT_BAD_MASK,            // lan's netmask with a hole in its ones
  FAULT_BACKWARD_RANGE,      // a rule's port range written high to low
  FAULT_LOWER_COUNTRY,       // a radio's country code in small letters
  FAULT_LONG_SSID,           // an SSID over the 32 bytes one holds
  FAULT_MISSING_SECTION,     // a wireless network naming no interface
  FAULT_SHORT_KEY,           // a WPA passphrase under 8 bytes
  FAULT_BAD_MAC,             // a static lease's MAC of five groups
  FAULT_COUNT,
};

const char *fault_name(tree_fault fault);

// Where a planted fault is: a check that reports a violation there found
// it. An empty field matches anything (a renamed section is reported
// wherever its old name is used).
struct planted_fault {
  tree_fault kind;
  std::string package, option, value;
  bool missing = false;  // the option removed: a missing option is reported
};

// Plants `fault` into `tree`; false when the tree has nothing it applies
// to (no redirect, no radio), leaving the tree as it was.
bool plant(device_tree &tree, tree_fault fault, planted_fault *where);

// The tree with `fault` planted.
device_tree plant_fault(device_tree tree, tree_fault fault);

// A fleet of `count` devices from `seed`. Faulty, 1 device in 20 (at least
// one) holds two planted faults of different kinds, the kinds taken in
// turn so that rare options are hit as well as common ones; `planted`
// gets them, by device.
struct fleet_device {
  device_tree tree;
  std::vector<planted_fault> faults;
};
std::vector<fleet_device> make_fleet(int count, uint64_t seed, bool faulty);
