// Before editing anything here, read CONTRIBUTING.md at the project root.
#include "tests/device_trees.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "tests/splitmix.h"

// Builds made-up router configurations from a seed, prints them as UCI text and plants known
// mistakes in them. make_device_tree runs one generator per group of packages; they share a random
// stream and a network_plan, so a later package can name interfaces and hosts an earlier one made.
// Because the stream is shared, the order of the generators and of the draws inside them decides
// the result. plant damages a finished tree in place and records what it did, and make_fleet joins
// both into a list of devices, some broken. The small tree methods come first and everything else
// is built on them.
tree_section &tree_section::set(const std::string &option, const std::string &value) {
  if (tree_option *o = find(option)) {
    *o = tree_option{option, {value}, false};
  } else {
    options.push_back(tree_option{option, {value}, false});
  }
  return *this;
}

// Appends without looking for an option of that name, unlike set. After a second add under one
// name both entries are printed, but find sees only the first.
tree_section &tree_section::add(const std::string &option, const std::vector<std::string> &items) {
  options.push_back(tree_option{option, items, true});
  return *this;
}

// The pointer goes into the options vector, so it holds only until an option is added or erased.
tree_option *tree_section::find(const std::string &option) {
  for (tree_option &o : options)
    if (o.name == option) return &o;
  return nullptr;
}

// Appends even when the name is taken. The generators finish with one section before they open the
// next, so none of them relies on the returned reference outliving another append; keep to that
// when adding code.
tree_section &tree_package::section(const std::string &type, const std::string &section_name) {
  sections.push_back(tree_section{type, section_name, {}});
  return sections.back();
}

// Compares names only, not types, and takes the first match. An empty name would match the first
// anonymous section.
tree_section *tree_package::named(const std::string &section_name) {
  for (tree_section &s : sections)
    if (s.name == section_name) return &s;
  return nullptr;
}

// Returns nullptr when the tree has no such package, which is normal for those make_services adds
// by chance.
tree_package *device_tree::package(const std::string &package_name) {
  for (tree_package &p : packages)
    if (p.name == package_name) return &p;
  return nullptr;
}

namespace {

// Single quotes hold every byte but a single quote.
std::string quoted(const std::string &text) { return "'" + text + "'"; }

}  // namespace

// Each section starts with a blank line and options are indented by a tab. An interface section
// named lan with proto set to static gives "config interface 'lan'" and below it "option proto
// 'static'".
std::string device_tree::text(const tree_package &package) const {
  std::string out;
  for (const tree_section &s : package.sections) {
    out += "\nconfig " + s.type;
    if (!s.name.empty()) out += " " + quoted(s.name);
    out += "\n";
    for (const tree_option &o : s.options) {
      if (o.list) {
        // A list becomes one line per item, so an empty list prints nothing at all.
        for (const std::string &item : o.values) out += "\tlist " + o.name + " " + quoted(item) + "\n";
      } else {
        // Reads values[0] unchecked: an option that is not a list must hold a value, as set sees
        // to.
        out += "\toption " + o.name + " " + quoted(o.values[0]) + "\n";
      }
    }
  }
  return out;
}

// Writes one file per package, named after it, replacing what was there. The directory must exist,
// since fopen does not create it; a failure ends the process rather than leaving a test to run on
// half a configuration.
void device_tree::write(const std::string &dir) const {
  for (const tree_package &p : packages) {
    const std::string path = dir + "/" + p.name;
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
      perror(path.c_str());
      abort();
    }
    const std::string body = text(p);
    // fclose is checked too, because buffered bytes may reach the disk only then and a full disk
    // may show up no earlier.
    if (fwrite(body.data(), 1, body.size(), f) != body.size() || fclose(f) != 0) {
      perror(path.c_str());
      abort();
    }
  }
}

// Counts values, not options: a plain option adds one, a list of three adds three.
size_t device_tree::value_count() const {
  size_t n = 0;
  for (const tree_package &p : packages)
    for (const tree_section &s : p.sections)
      for (const tree_option &o : s.options) n += o.values.size();
  return n;
}

namespace {

// Two draws never meet in one expression's operands (a + b, f(a, b)): their
// order is the compiler's, and a tree must be the same from gcc and clang.
struct draw {
  // Each draw moves this state on, so adding, dropping or reordering a draw changes what all later
  // draws on the same stream return.
  splitmix rng;
  uint32_t below(uint32_t n) { return rng.below(n); }
  bool chance(uint32_t percent) { return rng.chance(percent); }
  // Entries are equally likely, so a table repeats an entry to favour it: subnets in
  // make_device_tree holds 1 three times in ten, which gives 192.168.1.x to about 30 percent of
  // devices.
  template <typename T, size_t N>
  const T &pick(const T (&from)[N]) { return from[rng.below(N)]; }
  // Weighted: `weights` in percent, summing to 100.
  template <size_t N>
  const char *weighted(const char *const (&from)[N], const int (&weights)[N]) {
    // Each weight that does not cover the number is taken off it before the next is tried. With
    // weights 62, 20, 15, 3 a draw of 70 fails the first, becomes 8 and falls under 20, so the
    // second entry is returned.
    int at = static_cast<int>(rng.below(100));
    for (size_t i = 0; i < N; ++i) {
      if (at < weights[i]) return from[i];
      at -= weights[i];
    }
    // Reached only if the weights sum to less than 100; the last entry then takes the rest.
    return from[N - 1];
  }
  // Only formats and draws nothing, so it may stand beside a draw in one expression.
  std::string digits(int n) { return std::to_string(n); }
  std::string hex(int digits) {
    std::string out;
    for (int i = 0; i < digits; ++i) out += rng.pick("0123456789abcdef");
    return out;
  }
  std::string mac() {
    std::string out;
    // The colon goes before each group but the first, giving six groups and 17 characters. Only
    // hex draws here, so the order of the operands does not matter.
    for (int i = 0; i < 6; ++i) out += (i ? ":" : "") + hex(2);
    return out;
  }
  // Both bounds are included: word(3, 8) draws 0 to 5 and adds 3. `most` must not be below
  // `least`, or the count passed to below is zero or wraps to a huge number.
  std::string word(int least, int most) {
    const int n = least + static_cast<int>(rng.below(static_cast<uint32_t>(most - least + 1)));
    std::string out;
    for (int i = 0; i < n; ++i) out += rng.pick("abcdefghijklmnopqrstuvwxyz");
    return out;
  }
  // Strings two to four words together and pads the result to 8 characters, the least WPA accepts,
  // so a generated key is not itself a fault: "blue" and "42" joined bare become "blue42!!". The
  // longest result is 35 characters, well under WPA's limit of 63.
  std::string passphrase() {
    static const char *const words[] = {"correct", "horse", "battery", "staple", "blue", "river",
                                        "Sunny",   "42",    "garden",  "Otter",  "maple", "tiger"};
    std::string out;
    const int n = 2 + static_cast<int>(rng.below(3));
    for (int i = 0; i < n; ++i) {
      // The second chance is drawn only when the first fails, so about 30 percent of the joints
      // are spaces, 35 hyphens and 35 nothing. The conditional operator fixes the order of the two
      // draws.
      if (i > 0) out += chance(30) ? " " : chance(50) ? "-" : "";
      out += pick(words);
    }
    if (chance(40)) out += digits(static_cast<int>(below(10000)));
    while (out.size() < 8) out += "!";
    return out;
  }
  // Draws the characters directly instead of encoding bytes. The callers ask for 44, the length of
  // a 32-byte WireGuard key in base64: 43 characters and one "=".
  std::string base64(int length) {
    std::string out;
    for (int i = 0; i < length - 1; ++i)
      out += rng.pick("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    return out + "=";
  }
};

const char *const policies[] = {"ACCEPT", "REJECT", "DROP"};

// What the packages must agree on. make_device_tree sets lan_subnet, make_network decides the rest
// except hosts, and make_dhcp fills hosts for the firewall's redirects.
struct network_plan {
  int lan_subnet;  // 192.168.N.0/24
  bool guest, iot, vpn, wan6;
  std::string wan_proto;
  // wg0 is not entered here, so the VPN gets no DHCP pool and no static route picks it.
  std::vector<std::string> interfaces;  // lan-side, for dhcp and zones
  std::vector<std::string> hosts;       // lan addresses handed out
};

// Must run first: it reads only lan_subnet from the plan and settles the flags and interfaces that
// the wireless, DHCP and firewall generators go by.
void make_network(device_tree &t, draw &d, network_plan &plan) {
  tree_package &p = t.packages.emplace_back(tree_package{"network", {}});
  p.section("interface", "loopback").set("device", "lo").set("proto", "static").set("ipaddr", "127.0.0.1").set("netmask", "255.0.0.0");
  tree_section &globals = p.section("globals", "globals");
  // Declarators are initialised left to right, so these three draws have a fixed order. Their 10
  // hex digits are 40 bits, which with the leading fd make up the 48 bits of the prefix.
  const std::string ula_low = d.hex(4), ula_mid = d.hex(4), ula_high = d.hex(2);
  globals.set("ula_prefix", "fd" + ula_high + ":" + ula_mid + ":" + ula_low + "::/48");
  if (d.chance(40)) globals.set("packet_steering", "1");
  tree_section &bridge = p.section("device");
  bridge.set("name", "br-lan").set("type", "bridge");
  std::vector<std::string> ports;
  const int port_count = 1 + static_cast<int>(d.below(4));
  // Switch ports are named lan1, lan2 and so on, or at times eth0.1 in the older VLAN manner; each
  // port draws for itself, so one bridge can mix both.
  for (int i = 1; i <= port_count; ++i) ports.push_back(d.chance(80) ? "lan" + d.digits(i) : "eth0." + d.digits(i));
  bridge.add("ports", ports);
  static const char *const masks[] = {"255.255.255.0", "255.255.255.0", "255.255.255.0", "255.255.0.0", "255.255.255.128"};
  tree_section &lan = p.section("interface", "lan");
  lan.set("device", "br-lan").set("proto", "static").set("ipaddr", "192.168." + d.digits(plan.lan_subnet) + ".1");
  lan.set("netmask", d.pick(masks));
  if (d.chance(80)) lan.set("ip6assign", d.chance(80) ? "60" : "64");
  if (d.chance(25)) lan.add("dns", {"192.168." + d.digits(plan.lan_subnet) + ".2"});
  // With lan always entered, plan.interfaces is never empty, which the route loop below needs to
  // pick from it.
  plan.interfaces.push_back("lan");
  static const char *const protos[] = {"dhcp", "pppoe", "static", "dhcpv6"};
  static const int proto_weights[] = {62, 20, 15, 3};
  plan.wan_proto = d.weighted(protos, proto_weights);
  static const char *const wan_devices[] = {"wan", "eth1", "eth0.2", "eth0"};
  tree_section &wan = p.section("interface", "wan");
  wan.set("device", d.pick(wan_devices)).set("proto", plan.wan_proto);
  if (plan.wan_proto == "pppoe") {
    // One draw a statement: the order of an expression's operands is the
    // compiler's, and MIPS's gcc takes them otherwise than x86-64's.
    const std::string domain = d.word(3, 8);
    const std::string user = d.word(4, 10);
    wan.set("username", user + "@" + domain + ".net").set("password", d.passphrase());
    if (d.chance(50)) wan.set("ipv6", "auto");
  } else if (plan.wan_proto == "static") {
    // The octets are drawn last to first, in statements of their own. The first one runs from 20
    // to 219 and so stays below the multicast range that starts at 224.
    const std::string third = d.digits(static_cast<int>(d.below(256)));
    const std::string second = d.digits(static_cast<int>(d.below(256)));
    const std::string first = d.digits(static_cast<int>(20 + d.below(200)));
    const std::string net = first + "." + second + "." + third + ".";
    // The host part is 2 to 251, so it meets neither the gateway at .1 nor the broadcast address
    // at .255.
    wan.set("ipaddr", net + d.digits(static_cast<int>(2 + d.below(250)))).set("netmask", "255.255.255.0").set("gateway", net + "1");
  }
  // A static uplink has no DHCP or PPP server to learn resolvers from, so it always gets a list.
  // The chance is not drawn in that case, as || stops at the first true operand.
  if (plan.wan_proto == "static" || d.chance(20)) {
    static const char *const resolvers[] = {"1.1.1.1", "9.9.9.9", "8.8.8.8", "1.0.0.1", "149.112.112.112", "8.8.4.4"};
    std::vector<std::string> dns;
    const int n = 1 + static_cast<int>(d.below(3));
    for (int i = 0; i < n; ++i) dns.push_back(d.pick(resolvers));
    // Without this the resolvers handed out by the provider would be used along with the listed
    // ones.
    if (plan.wan_proto != "static") wan.set("peerdns", "0");
    wan.add("dns", dns);
  }
  if (d.chance(15)) wan.set("metric", d.digits(static_cast<int>(d.below(3)) * 10));
  // If wan itself speaks DHCPv6, a wan6 on the same device would be a second client for one link,
  // so none is made and no chance is drawn.
  plan.wan6 = plan.wan_proto != "dhcpv6" && d.chance(75);
  if (plan.wan6) p.section("interface", "wan6").set("device", "@wan").set("proto", "dhcpv6");
  plan.guest = d.chance(40);
  plan.iot = d.chance(20);
  plan.vpn = d.chance(20);
  // Starts at the LAN's number and moves up for each extra network, so that no two get the same
  // 192.168.N.
  int subnet = plan.lan_subnet;
  for (const char *extra : {"guest", "iot"}) {
    if ((std::string(extra) == "guest" && !plan.guest) || (std::string(extra) == "iot" && !plan.iot)) continue;
    // Each step climbs by 2 to 21: from 1, a draw of 4 gives (1 + 1 + 4) % 250 + 1 = 7. The
    // largest LAN number offered is 178, so two steps end at 220 at most and the modulo does not
    // wrap. A larger starting number could wrap and come round to a used one.
    subnet = (subnet + 1 + static_cast<int>(d.below(20))) % 250 + 1;
    p.section("device").set("name", std::string("br-") + extra).set("type", "bridge");
    p.section("interface", extra).set("device", std::string("br-") + extra).set("proto", "static")
        .set("ipaddr", "192.168." + d.digits(subnet) + ".1").set("netmask", "255.255.255.0");
    plan.interfaces.push_back(extra);
  }
  if (plan.vpn) {
    tree_section &wg = p.section("interface", "wg0");
    // Two draws in one chain are in order here: C++17, which the use of emplace_back's result
    // already needs, evaluates an earlier call in a chain before the arguments of a later one. The
    // drawn port is 1024 to 61023.
    wg.set("proto", "wireguard").set("private_key", d.base64(44)).set("listen_port", d.chance(70) ? "51820" : d.digits(static_cast<int>(1024 + d.below(60000))));
    wg.add("addresses", {"10." + d.digits(static_cast<int>(d.below(256))) + ".0.1/24"});
    const int peers = 1 + static_cast<int>(d.below(3));
    for (int i = 0; i < peers; ++i) {
      tree_section &peer = p.section("wireguard_wg0");
      peer.set("description", d.chance(50) ? "phone" + d.digits(i) : "laptop-" + d.word(3, 6));
      peer.set("public_key", d.base64(44));
      // The index gives each peer its own address: .2 for the first, .4 for a third.
      peer.add("allowed_ips", {"10.0.0." + d.digits(2 + i) + "/32"});
      if (d.chance(40)) peer.set("endpoint_host", d.word(4, 9) + ".example.org").set("endpoint_port", "51820");
      if (d.chance(60)) peer.set("persistent_keepalive", "25");
      if (d.chance(50)) peer.set("route_allowed_ips", "1");
    }
  }
  const int routes = static_cast<int>(d.below(4));
  for (int i = 0; i < routes; ++i) {
    tree_section &r = p.section("route");
    r.set("interface", plan.interfaces[d.below(static_cast<uint32_t>(plan.interfaces.size()))]);
    // Prefix lengths run from 8 to 24. Prefix and octet are drawn apart because both end up in the
    // one concatenation below.
    const std::string prefix = d.digits(static_cast<int>(8 + d.below(17)));
    const std::string octet = d.digits(static_cast<int>(d.below(256)));
    r.set("target", "10." + octet + ".0.0/" + prefix);
    r.set("gateway", "192.168." + d.digits(plan.lan_subnet) + "." + d.digits(static_cast<int>(2 + d.below(250))));
    if (d.chance(30)) r.set("metric", d.digits(static_cast<int>(d.below(100))));
  }
}

// Free text as people write it: a name of its own, capitalised, of 3 to
// `most` bytes, with a space in some.
std::string own_name(draw &tail, int most) {
  // `most` must be at least 3, the shortest word drawn here.
  std::string out = tail.word(3, most > 12 ? 12 : most);
  // word yields only a to z, so the shift always lands on a capital.
  out[0] = static_cast<char>(out[0] - 'a' + 'A');
  // Goes on only while a space and three letters still fit. With `most` 14 and 10 bytes so far,
  // the space makes 11 and the next word may have 2 or 3 letters; at 11 bytes the loop ends.
  while (static_cast<int>(out.size()) + 4 <= most && tail.chance(40)) {
    out += " ";
    const std::string more = tail.word(2, most - static_cast<int>(out.size()) < 8 ? most - static_cast<int>(out.size()) : 8);
    out += more;
  }
  return out;
}

// Takes two streams: whatever is drawn from `tail` leaves `d` where it was, so the free text can
// vary without shifting the rest of the tree.
void make_wireless(device_tree &t, draw &d, draw &tail, const network_plan &plan) {
  tree_package &p = t.packages.emplace_back(tree_package{"wireless", {}});
  // The second draw happens only if the first is 15 or more: 15 percent of devices have one radio,
  // about 72 percent two and about 13 percent three.
  const int radios = 1 + static_cast<int>(d.below(100) < 15 ? 0 : d.below(100) < 85 ? 1 : 2);
  static const char *const countries[] = {"DE", "US", "GB", "FR", "NL", "SE", "JP"};
  static const char *const paths[] = {"platform/soc/18000000.wifi", "platform/ahb/18100000.wmac",
                                      "pci0000:00/0000:00:00.0", "platform/soc/a000000.wifi",
                                      "1e140000.pcie/pci0000:00/0000:00:01.0/0000:02:00.0"};
  std::vector<std::string> names;
  for (int r = 0; r < radios; ++r) {
    const std::string name = "radio" + d.digits(r);
    names.push_back(name);
    tree_section &radio = p.section("wifi-device", name);
    // Radio 0 is 2.4 GHz, radio 1 is 5 GHz, and a third is one or the other of 5 and 6 GHz. The
    // chance is drawn for the third radio alone.
    const bool five = r == 1 || (r == 2 && d.chance(50));
    const bool six = r == 2 && !five;
    radio.set("type", "mac80211").set("path", d.pick(paths));
    static const char *const channels24[] = {"1", "6", "11", "auto", "auto", "3", "13"};
    static const char *const channels5[] = {"36", "40", "44", "48", "100", "149", "auto", "auto", "52"};
    static const char *const channels6[] = {"37", "69", "auto"};
    radio.set("channel", six ? d.pick(channels6) : five ? d.pick(channels5) : d.pick(channels24));
    radio.set("band", six ? "6g" : five ? "5g" : "2g");
    static const char *const modes24[] = {"HT20", "HT40", "HE20", "HE40"};
    static const char *const modes5[] = {"VHT80", "HE80", "VHT40", "HE160"};
    radio.set("htmode", five || six ? d.pick(modes5) : d.pick(modes24));
    static const char *const more_countries[] = {"AT", "CH", "IT", "ES", "PL", "CZ", "DK", "NO", "FI", "BE", "PT",
                                                 "IE", "CA", "AU", "NZ", "BR"};
    if (d.chance(70)) {
      // Drawn from `d` even when `tail` replaces it on the next line; drawing it only when needed
      // would shift everything after it.
      const char *country = d.pick(countries);
      radio.set("country", tail.chance(30) ? tail.pick(more_countries) : country);
    }
    if (d.chance(40)) radio.set("cell_density", "0");
    if (d.chance(20)) radio.set("disabled", d.chance(70) ? "0" : "1");
    if (d.chance(10)) radio.set("txpower", d.digits(static_cast<int>(10 + d.below(14))));
  }
  static const char *const encryptions[] = {"psk2", "sae-mixed", "sae", "psk-mixed", "none"};
  static const int encryption_weights[] = {55, 20, 12, 8, 5};
  static const char *const ssids[] = {"OpenWrt", "Home", "FRITZ!Box 7590", "Vodafone-", "Casa", "Le Wifi", "TP-Link_"};
  // Even the longest stock name stays within an SSID: 14 bytes, 4 hex digits and "-Guest" make 24.
  const std::string ssid_tail = d.chance(50) ? d.hex(4) : "";
  const std::string common_ssid = std::string(d.pick(ssids)) + ssid_tail;
  // A quarter name their network themselves, up to the 32 bytes an SSID holds
  // ("-Guest" is added to some).
  const std::string ssid = tail.chance(25) ? own_name(tail, tail.chance(20) ? 32 - 6 : 14) : common_ssid;
  // Drawn once, so the main network has one SSID and one key on all radios, as a client needs to
  // roam between them. Guest interfaces draw a key each.
  const std::string key = d.passphrase();
  for (size_t r = 0; r < names.size(); ++r) {
    // A second interface appears only where the plan has a guest network, so the "guest" it refers
    // to exists.
    const int ifaces = plan.guest && d.chance(60) ? 2 : 1;
    for (int i = 0; i < ifaces; ++i) {
      tree_section &iface = d.chance(70) ? p.section("wifi-iface", "default_" + names[r]) : p.section("wifi-iface");
      // Both interfaces of a radio would otherwise be called default_radioN. An anonymous one
      // stays anonymous.
      if (i == 1) iface.name = iface.name.empty() ? "" : "guest_" + names[r];
      iface.set("device", names[r]).set("network", i == 0 ? "lan" : "guest").set("mode", d.chance(96) ? "ap" : "sta");
      iface.set("ssid", i == 0 ? ssid : ssid + "-Guest");
      const char *encryption = d.weighted(encryptions, encryption_weights);
      iface.set("encryption", encryption);
      // An open network gets no key at all. That is why the short-key fault searches for an
      // interface that has one.
      if (std::string(encryption) != "none") iface.set("key", i == 0 ? key : d.passphrase());
      if (i == 1 && d.chance(70)) iface.set("isolate", "1");
      if (d.chance(15)) iface.set("ieee80211r", "1");
      if (d.chance(10)) iface.set("disabled", "0");
    }
  }
}

// Must run after make_network, whose interfaces get a pool each, and before make_firewall, which
// aims its redirects at the hosts entered here.
void make_dhcp(device_tree &t, draw &d, network_plan &plan, int extra_hosts) {
  tree_package &p = t.packages.emplace_back(tree_package{"dhcp", {}});
  tree_section &dns = p.section("dnsmasq");
  dns.set("domainneeded", "1").set("boguspriv", "1").set("localise_queries", "1").set("rebind_protection", "1");
  dns.set("rebind_localhost", "1").set("local", "/lan/").set("domain", d.chance(80) ? "lan" : "home.arpa");
  dns.set("expandhosts", "1").set("authoritative", "1").set("readethers", "1").set("leasefile", "/tmp/dhcp.leases");
  dns.set("resolvfile", "/tmp/resolv.conf.d/resolv.conf.auto").set("localservice", "1");
  if (d.chance(50)) dns.set("ednspacket_max", "1232");
  if (d.chance(15)) dns.add("server", {"/" + d.word(4, 8) + ".internal/10.0.0.53"});
  if (d.chance(10)) dns.set("cachesize", d.chance(50) ? "1000" : "150");
  static const char *const leasetimes[] = {"12h", "12h", "12h", "24h", "1h", "2h", "7d", "30m"};
  for (const std::string &name : plan.interfaces) {
    tree_section &pool = p.section("dhcp", name);
    pool.set("interface", name);
    static const char *const starts[] = {"100", "100", "100", "50", "10", "2", "150"};
    static const char *const limits[] = {"150", "150", "150", "100", "200", "50", "250", "20"};
    pool.set("start", d.pick(starts)).set("limit", d.pick(limits)).set("leasetime", d.pick(leasetimes));
    if (name == "lan") {
      pool.set("dhcpv4", "server");
      if (d.chance(80)) pool.set("dhcpv6", "server").set("ra", "server").add("ra_flags", {"managed-config", "other-config"});
    }
    if (d.chance(10)) pool.set("force", "1");
  }
  // The uplink gets a section only to switch DHCP off there; it is not in plan.interfaces, so the
  // loop above passes it by.
  p.section("dhcp", "wan").set("interface", "wan").set("ignore", "1");
  tree_section &odhcpd = p.section("odhcpd", "odhcpd");
  odhcpd.set("maindhcp", "0").set("leasefile", "/tmp/hosts/odhcpd").set("leasetrigger", "/usr/sbin/odhcpd-update");
  odhcpd.set("loglevel", d.chance(80) ? "4" : "6");
  if (d.chance(50)) odhcpd.set("piofolder", "/tmp/odhcpd-piofolder");
  static const char *const host_names[] = {"nas", "printer", "desktop", "laptop", "tv", "pi", "camera", "phone", "Xbox", "media_center"};
  // Zero to eight hosts plus those asked for. Each host draws from `d`, so two trees of one seed
  // but different extra_hosts part ways from here on, firewall and system included.
  const int hosts = static_cast<int>(d.below(9)) + extra_hosts;
  for (int i = 0; i < hosts; ++i) {
    tree_section &host = p.section("host");
    // The index keeps names apart when the same base is picked twice: nas0 and nas-3.
    const std::string host_tail = d.chance(50) ? "-" + d.digits(i) : d.digits(i);
    host.set("name", std::string(d.pick(host_names)) + host_tail);
    host.set("mac", d.mac());
    // The last octet runs from 10 to 249. Host 240 is back at .10, so addresses repeat once there
    // are more than 240 hosts.
    const std::string ip = "192.168." + d.digits(plan.lan_subnet) + "." + d.digits(10 + (i % 240));
    host.set("ip", ip);
    plan.hosts.push_back(ip);
    if (d.chance(20)) host.set("leasetime", d.pick(leasetimes));
    if (d.chance(30)) host.set("dns", "1");
  }
  if (d.chance(30)) p.section("domain").set("name", "router." + std::string("lan")).set("ip", "192.168." + d.digits(plan.lan_subnet) + ".1");
}

// Reads the finished plan: its flags decide which zones exist and its hosts whether there can be
// redirects.
void make_firewall(device_tree &t, draw &d, const network_plan &plan) {
  tree_package &p = t.packages.emplace_back(tree_package{"firewall", {}});
  tree_section &defaults = p.section("defaults");
  defaults.set("syn_flood", "1").set("input", d.chance(85) ? "REJECT" : "ACCEPT").set("output", "ACCEPT").set("forward", "REJECT");
  if (d.chance(40)) defaults.set("flow_offloading", "1");
  if (d.chance(20)) defaults.set("drop_invalid", "1");
  // Drawn once per device, so all its zones use the same spelling: either two list lines, wan and
  // wan6, or one option holding 'wan wan6'.
  const bool as_list = d.chance(70);
  auto zone = [&](const std::string &name, const std::vector<std::string> &networks, const char *input, const char *forward) {
    tree_section &z = p.section("zone");
    // Has to stay the first option set: the loop that collects zone names reads options[0].
    z.set("name", name);
    if (as_list) {
      z.add("network", networks);
    } else {
      std::string joined;
      for (const std::string &n : networks) joined += (joined.empty() ? "" : " ") + n;
      z.set("network", joined);
    }
    z.set("input", input).set("output", "ACCEPT").set("forward", forward);
    return &z;
  };
  zone("lan", {"lan"}, "ACCEPT", "ACCEPT");
  std::vector<std::string> wan_networks = {"wan"};
  if (plan.wan6) wan_networks.push_back("wan6");
  // The pointer is used on the next line, before another zone is appended to the same container.
  tree_section *wan = zone("wan", wan_networks, "REJECT", d.chance(80) ? "REJECT" : "DROP");
  wan->set("masq", "1").set("mtu_fix", "1");
  if (plan.guest) zone("guest", {"guest"}, "REJECT", "REJECT");
  if (plan.iot) zone(d.chance(50) ? "iot" : "things", {"iot"}, "REJECT", "REJECT");
  if (plan.vpn) zone("vpn", {"wg0"}, "ACCEPT", "ACCEPT");
  // Names are read back from the sections because a zone need not be called after its network: iot
  // may sit in a zone named "things".
  std::vector<std::string> zones;
  for (const tree_section &s : p.sections)
    if (s.type == "zone") zones.push_back(s.options[0].values[0]);
  for (const std::string &z : zones) {
    // Every other zone may reach the uplink; nothing is forwarded from wan to itself.
    if (z == "wan") continue;
    tree_section &f = p.section("forwarding");
    f.set("src", z).set("dest", "wan");
  }
  if (plan.vpn) p.section("forwarding").set("src", "vpn").set("dest", "lan");
  struct default_rule {
    const char *name, *proto, *port, *family;
  };
  static const default_rule rules[] = {
      {"Allow-DHCP-Renew", "udp", "68", "ipv4"}, {"Allow-Ping", "icmp", "", "ipv4"},
      {"Allow-IGMP", "igmp", "", "ipv4"},        {"Allow-DHCPv6", "udp", "546", "ipv6"},
      {"Allow-MLD", "icmp", "", "ipv6"},         {"Allow-ICMPv6-Input", "icmp", "", "ipv6"},
      {"Allow-IPSec-ESP", "esp", "", ""},        {"Allow-ISAKMP", "udp", "500", ""},
  };
  for (const default_rule &r : rules) {
    // Each stock rule is missing from about 8 percent of devices, so no code may count on finding
    // a given one.
    if (d.chance(8)) continue;  // trimmed by the user
    tree_section &rule = p.section("rule");
    rule.set("name", r.name).set("src", "wan").set("proto", r.proto);
    // An empty string in the table stands for an option to leave out, here and for the family.
    if (*r.port != '\0') rule.set("dest_port", r.port);
    if (std::string(r.name) == "Allow-Ping") rule.set("icmp_type", "echo-request");
    if (std::string(r.name) == "Allow-ICMPv6-Input")
      rule.add("icmp_type", {"echo-request", "echo-reply", "destination-unreachable", "packet-too-big", "time-exceeded"});
    // With a dest zone the rule covers traffic passing through to the LAN; without one it covers
    // traffic to the router itself.
    if (std::string(r.name) == "Allow-IPSec-ESP" || std::string(r.name) == "Allow-ISAKMP") rule.set("dest", "lan");
    if (*r.family != '\0') rule.set("family", r.family);
    rule.set("target", "ACCEPT");
  }
  static const char *const services[] = {"SSH", "HTTPS", "WireGuard", "Plex", "Game", "VNC", "FTP"};
  static const char *const ports[] = {"22", "443", "51820", "32400", "27015", "5900", "21", "2222", "8443"};
  static const char *const rule_protos[] = {"tcp", "udp", "tcp udp", "tcp", "tcp"};
  const int custom = static_cast<int>(d.below(5));
  for (int i = 0; i < custom; ++i) {
    tree_section &rule = p.section("rule");
    const char *service = d.pick(services);
    rule.set("name", std::string(d.chance(70) ? "Allow-" : "Block-") + service);
    // lan and wan are always among the zones, so the count passed to below is at least 2.
    rule.set("src", zones[d.below(static_cast<uint32_t>(zones.size()))]);
    if (d.chance(40)) rule.set("dest", zones[d.below(static_cast<uint32_t>(zones.size()))]);
    rule.set("proto", d.pick(rule_protos)).set("dest_port", d.chance(85) ? d.pick(ports) : "6000-6100");
    if (d.chance(25)) rule.set("src_ip", "203.0." + d.digits(static_cast<int>(d.below(256))) + ".0/24");
    // Drawn apart from the name, so a rule called Allow-SSH may well carry DROP; nothing should
    // infer the target from the name.
    rule.set("target", d.pick(policies));
    if (d.chance(15)) rule.set("enabled", "0");
  }
  // Every redirect needs a host to point at. With none there are no redirects, and below is not
  // called with an empty range.
  const int redirects = plan.hosts.empty() ? 0 : static_cast<int>(d.below(5));
  for (int i = 0; i < redirects; ++i) {
    tree_section &r = p.section("redirect");
    r.set("name", std::string(d.pick(services)) + "-" + d.digits(i)).set("src", "wan").set("dest", "lan");
    // Kept in a variable because the outer and the inner port are the same unless the outer one is
    // a range.
    const std::string port = d.pick(ports);
    r.set("src_dport", d.chance(80) ? port : "27015-27030").set("dest_ip", plan.hosts[d.below(static_cast<uint32_t>(plan.hosts.size()))]);
    r.set("dest_port", port).set("proto", d.pick(rule_protos)).set("target", "DNAT");
    if (d.chance(20)) r.set("reflection", "0");
  }
  if (d.chance(30)) p.section("include").set("path", "/etc/firewall.user").set("fw4_compatible", "1");
}

void make_system(device_tree &t, draw &d, draw &tail) {
  tree_package &p = t.packages.emplace_back(tree_package{"system", {}});
  tree_section &s = p.section("system");
  static const char *const hostnames[] = {"OpenWrt", "OpenWrt", "router", "gw", "home-router", "ap-attic", "edge01"};
  // Drawn from `d` in either case, so the choice made from `tail` does not shift the later draws.
  const char *hostname = d.pick(hostnames);
  if (tail.chance(30)) {
    std::string own = tail.word(3, 9);
    if (tail.chance(50)) own[0] = static_cast<char>(own[0] - 'a' + 'A');
    s.set("hostname", tail.chance(50) ? own + "-" + tail.digits(static_cast<int>(tail.below(100))) : own);
  } else {
    s.set("hostname", hostname);
  }
  // The POSIX rule and the zone name must describe the same place, so they are picked as a pair.
  // POSIX counts west of Greenwich as positive: JST-9 is nine hours ahead of UTC, and M3.5.0 means
  // the last Sunday in March.
  struct zone_pair {
    const char *zone, *name;
  };
  static const zone_pair zones[] = {{"UTC", "UTC"},
                                    {"CET-1CEST,M3.5.0,M10.5.0/3", "Europe/Berlin"},
                                    {"CET-1CEST,M3.5.0,M10.5.0/3", "Europe/Amsterdam"},
                                    {"GMT0BST,M3.5.0/1,M10.5.0", "Europe/London"},
                                    {"EST5EDT,M3.2.0,M11.1.0", "America/New York"},
                                    {"JST-9", "Asia/Tokyo"}};
  const zone_pair &z = d.pick(zones);
  s.set("timezone", z.zone).set("zonename", z.name).set("ttylogin", "0");
  s.set("log_size", d.chance(70) ? "64" : "128").set("urandom_seed", "0");
  if (d.chance(60)) s.set("compat_version", d.chance(50) ? "1.0" : "1.1");
  if (d.chance(20)) s.set("log_ip", "192.168.1." + d.digits(static_cast<int>(2 + d.below(250)))).set("log_proto", d.chance(50) ? "udp" : "tcp");
  tree_section &ntp = p.section("timeserver", "ntp");
  ntp.set("enabled", "1").set("enable_server", d.chance(80) ? "0" : "1");
  std::vector<std::string> servers;
  const int n = 1 + static_cast<int>(d.below(4));
  // The index numbers the pool servers, 0 to 3 at most, so no two entries in the list are equal.
  for (int i = 0; i < n; ++i) servers.push_back(d.digits(i) + (d.chance(80) ? ".openwrt.pool.ntp.org" : ".de.pool.ntp.org"));
  ntp.add("server", servers);
  const int leds = static_cast<int>(d.below(3));
  static const char *const triggers[] = {"netdev", "phy0tpt", "default-on", "heartbeat"};
  for (int i = 0; i < leds; ++i) {
    tree_section &led = p.section("led", "led_" + d.word(3, 5));
    led.set("name", d.chance(50) ? "WAN" : "WLAN");
    // Drawn ahead of the colour, in its own statement, since both are operands of the sum below.
    const std::string colour_tail = d.word(3, 6);
    led.set("sysfs", std::string(d.chance(50) ? "green" : "blue") + ":" + colour_tail);
    const char *trigger = d.pick(triggers);
    led.set("trigger", trigger);
    // dev and mode belong to the netdev trigger, so other triggers go without them and without the
    // draw.
    if (std::string(trigger) == "netdev") led.set("dev", "wan").set("mode", d.chance(50) ? "link tx rx" : "link");
  }
}

// Each package here is present only by chance, so a lookup by name has to expect nullptr. A
// package left out also skips its draws, which moves those of the packages after it.
void make_services(device_tree &t, draw &d) {
  if (d.chance(85)) {
    tree_package &p = t.packages.emplace_back(tree_package{"dropbear", {}});
    tree_section &s = p.section("dropbear");
    s.set("PasswordAuth", d.chance(70) ? "on" : "off").set("RootPasswordAuth", d.chance(70) ? "on" : "off");
    s.set("Port", d.chance(80) ? "22" : "2222");
    if (d.chance(40)) s.set("Interface", "lan");
  }
  if (d.chance(70)) {
    tree_package &p = t.packages.emplace_back(tree_package{"uhttpd", {}});
    tree_section &m = p.section("uhttpd", "main");
    m.add("listen_http", {"0.0.0.0:80", "[::]:80"}).add("listen_https", {"0.0.0.0:443", "[::]:443"});
    m.set("redirect_https", d.chance(60) ? "1" : "0").set("home", "/www").set("rfc1918_filter", "1");
    m.set("max_requests", "3").set("max_connections", "100").set("cert", "/etc/uhttpd.crt").set("key", "/etc/uhttpd.key");
    m.set("cgi_prefix", "/cgi-bin").set("script_timeout", "60").set("network_timeout", "30");
    m.set("http_keepalive", "20").set("tcp_keepalive", "1");
    tree_section &c = p.section("cert", "defaults");
    c.set("days", d.chance(80) ? "730" : "397").set("key_type", d.chance(70) ? "ec" : "rsa").set("bits", "2048");
    c.set("ec_curve", "P-256").set("country", "ZZ").set("state", "Somewhere").set("location", "Unknown");
    c.set("commonname", "OpenWrt");
  }
  if (d.chance(25)) {
    tree_package &p = t.packages.emplace_back(tree_package{"sqm", {}});
    tree_section &q = p.section("queue", "eth1");
    q.set("enabled", "1").set("interface", d.chance(50) ? "eth1" : "pppoe-wan");
    // Download lies between 10000 and 909999, upload between 1000 and 100999.
    q.set("download", d.digits(static_cast<int>(10000 + d.below(900000)))).set("upload", d.digits(static_cast<int>(1000 + d.below(100000))));
    q.set("qdisc", "cake").set("script", d.chance(70) ? "piece_of_cake.qos" : "layer_cake.qos");
    q.set("linklayer", d.chance(60) ? "ethernet" : "atm").set("overhead", d.chance(50) ? "44" : "22");
  }
  if (d.chance(20)) {
    tree_package &p = t.packages.emplace_back(tree_package{"ddns", {}});
    p.section("ddns", "global").set("ddns_dateformat", "%F %R").set("ddns_loglines", "250");
    tree_section &s = p.section("service", "myddns_ipv4");
    const char *zone = d.chance(50) ? ".duckdns.org" : ".dynv6.net";
    // Stored because domain and lookup_host must be the same name.
    const std::string domain = d.word(4, 10) + zone;
    s.set("enabled", "1").set("service_name", d.chance(50) ? "duckdns.org" : "dynv6.com").set("domain", domain);
    s.set("lookup_host", domain).set("username", d.word(5, 9)).set("password", d.hex(32));
    s.set("interface", "wan").set("ip_source", "network").set("ip_network", "wan").set("use_ipv6", "0");
  }
}

}  // namespace

// The same seed and extra_hosts always give the same tree, as nothing but these two streams is
// drawn from.
device_tree make_device_tree(uint64_t seed, int extra_hosts) {
  // The multiplication wraps modulo 2^64, which is well defined for unsigned numbers. For seed 0
  // the products vanish, and the added 1 here and 7 below still keep the two streams apart.
  draw d{splitmix{seed * 0x2545f4914f6cdd1dull + 1}};
  // The tails of free text come from a stream of their own.
  draw tail{splitmix{seed * 0x9e3779b97f4a7c15ull + 7}};
  device_tree t;
  network_plan plan{};
  static const int subnets[] = {1, 1, 1, 0, 0, 8, 10, 100, 178, 2};
  plan.lan_subnet = d.pick(subnets);
  // The order is fixed: wireless, DHCP and firewall read the plan filled here, and the firewall
  // also needs the hosts from DHCP.
  make_network(t, d, plan);
  make_wireless(t, d, tail, plan);
  make_dhcp(t, d, plan, extra_hosts);
  make_firewall(t, d, plan);
  make_system(t, d, tail);
  make_services(t, d);
  return t;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points out a new
// fault without a name. FAULT_COUNT and values outside the enumeration end at "?".
const char *fault_name(tree_fault fault) {
  switch (fault) {
    case FAULT_BAD_ADDRESS: return "bad address";
    case FAULT_NUMBER_OUT_OF_RANGE: return "number out of range";
    case FAULT_ENUMERATION_TYPO: return "typo in an enumerated word";
    case FAULT_RENAMED_SECTION: return "reference to a renamed section";
    case FAULT_MISSING_REQUIRED: return "missing required option";
    case FAULT_WRONG_LIST_ITEM: return "list item of the wrong type";
    case FAULT_BAD_MASK: return "bad netmask";
    case FAULT_BACKWARD_RANGE: return "range written backwards";
    case FAULT_LOWER_COUNTRY: return "lower-case country code";
    case FAULT_LONG_SSID: return "SSID over 32 bytes";
    case FAULT_MISSING_SECTION: return "reference to a missing section";
    case FAULT_SHORT_KEY: return "passphrase too short";
    case FAULT_BAD_MAC: return "MAC of five groups";
    case FAULT_COUNT: break;
  }
  return "?";
}

namespace {

// Finds the first section of the type, and if `option` is given, the first that also has it. A
// missing package and a missing section both give nullptr, which set_fault accepts.
tree_section *first_of(device_tree &tree, const char *package, const char *type, const char *option = nullptr) {
  tree_package *p = tree.package(package);
  if (p == nullptr) return nullptr;
  for (tree_section &s : p->sections)
    if (s.type == type && (option == nullptr || s.find(option) != nullptr)) return &s;
  return nullptr;
}

// Takes the null from a failed search, so the cases of plant can pass first_of straight in.
// `where` is filled only once the tree has been changed.
bool set_fault(tree_section *s, const char *package, const char *option, const std::string &value, planted_fault *where) {
  if (s == nullptr) return false;
  s->set(option, value);
  where->package = package;
  where->option = option;
  where->value = value;
  return true;
}

}  // namespace

// Changes the tree in place and returns true, or returns false and leaves it as it was when it has
// nothing this fault could apply to, such as no DHCP host for a bad MAC.
bool plant(device_tree &tree, tree_fault fault, planted_fault *where) {
  *where = planted_fault{fault, "", "", "", false};
  // Dereferenced unchecked: the tree must come from make_device_tree, which always adds the
  // network package and its lan interface.
  tree_package &network = *tree.package("network");
  // A tree that had its section renamed by an earlier fault now calls it lan0, so a second fault
  // on the same device still finds it.
  tree_section &lan = network.named("lan") != nullptr ? *network.named("lan") : *network.named("lan0");
  switch (fault) {
    case FAULT_BAD_ADDRESS:
      return set_fault(&lan, "network", "ipaddr", "192.168.1.300", where);
    case FAULT_NUMBER_OUT_OF_RANGE: {
      // A redirect's port, or a rule's where none is.
      tree_section *s = first_of(tree, "firewall", "redirect");
      // Both may be missing, as redirects need hosts and stock rules are dropped by chance;
      // set_fault then gets nullptr and reports false.
      if (s == nullptr) s = first_of(tree, "firewall", "rule", "dest_port");
      // Ports are 16 bits wide, so 65536 is the first number past the end.
      return set_fault(s, "firewall", "dest_port", "65536", where);
    }
    case FAULT_ENUMERATION_TYPO:
      return set_fault(first_of(tree, "firewall", "zone"), "firewall", "input", "ACCPET", where);
    case FAULT_RENAMED_SECTION:
      // The interface renamed in its own package only: the wireless, the
      // zone and the DHCP pool still name the old one.
      lan.name = "lan0";
      where->value = "lan";
      // package and option stay empty here; the record holds only the old name, which other
      // packages still use.
      return true;
    case FAULT_MISSING_REQUIRED: {
      std::vector<tree_option> &options = lan.options;
      for (size_t i = 0; i < options.size(); ++i)
        if (options[i].name == "proto") {
          // Erasing shifts the later options down, so the loop must stop here and not go on with
          // the same index. The cast is to the signed type that iterators are moved by.
          options.erase(options.begin() + static_cast<long>(i));
          break;
        }
      where->package = "network";
      where->option = "proto";
      where->missing = true;
      return true;
    }
    case FAULT_WRONG_LIST_ITEM:
      // Only some trees have a dns list on lan. Otherwise one is made with a good address first,
      // so in both cases the wrong item stands beside a right one.
      if (tree_option *dns = lan.find("dns")) {
        dns->values.push_back("resolver");
      } else {
        lan.add("dns", {"9.9.9.9", "resolver"});
      }
      where->package = "network";
      where->option = "dns";
      where->value = "resolver";
      return true;
    case FAULT_BAD_MASK:
      // A mask must be ones followed by zeros; here ones come back after the zero octet.
      return set_fault(&lan, "network", "netmask", "255.255.0.255", where);
    case FAULT_BACKWARD_RANGE: {
      tree_section *s = first_of(tree, "firewall", "rule", "dest_port");
      return set_fault(s, "firewall", "dest_port", "6100-6000", where);
    }
    case FAULT_LOWER_COUNTRY:
      // set adds the option if the radio had no country, so this works on any wireless section
      // found.
      return set_fault(first_of(tree, "wireless", "wifi-device"), "wireless", "country", "de", where);
    case FAULT_LONG_SSID:
      // 37 bytes, five more than an SSID may have.
      return set_fault(first_of(tree, "wireless", "wifi-iface"), "wireless", "ssid",
                       "Our Family Network Upstairs Floor Two", where);
    case FAULT_MISSING_SECTION:
      // No interface is ever named lan2, though a bridge port may be, so the reference leads
      // nowhere.
      return set_fault(first_of(tree, "wireless", "wifi-iface"), "wireless", "network", "lan2", where);
    case FAULT_SHORT_KEY:
      // Six characters, two short of WPA's minimum. Fails on a device where all networks are open.
      return set_fault(first_of(tree, "wireless", "wifi-iface", "key"), "wireless", "key", "abc123", where);
    case FAULT_BAD_MAC:
      return set_fault(first_of(tree, "dhcp", "host"), "dhcp", "mac", "00:11:22:33:44", where);
    case FAULT_COUNT:
      break;
  }
  return false;
}

// Works on its own copy, so the caller's tree is untouched. The result of plant is dropped: if the
// fault finds no place, the tree comes back unchanged, and a caller who must know should use
// plant.
device_tree plant_fault(device_tree tree, tree_fault fault) {
  planted_fault where;
  plant(tree, fault, &where);
  return tree;
}

// With `faulty` set, one device in each block of 20 is given up to two faults, listed beside its
// tree; the others have an empty list.
std::vector<fleet_device> make_fleet(int count, uint64_t seed, bool faulty) {
  std::vector<fleet_device> fleet;
  // Separate from the streams inside the trees, and drawn from whether or not `faulty` is set. A
  // fleet of the same seed and count therefore has the same devices either way, except for the
  // planted faults.
  splitmix choose{seed * 0x5851f42d4c957f2dull + 3};
  const int every = 20;
  // Only the first kind is random; after that they go round in turn, so a larger fleet covers them
  // evenly instead of by luck.
  int kind = static_cast<int>(choose.below(FAULT_COUNT));
  int broken_at = 0;
  for (int i = 0; i < count; ++i) {
    // Device seeds of neighbouring fleets meet beyond 1000 devices: index 1000 of seed 1 and index
    // 0 of seed 2 both use 2001.
    fleet.push_back(fleet_device{make_device_tree(seed * 1000 + static_cast<uint64_t>(i + 1)), {}});
    // One device of each 20, at a place of its own among them.
    if (i % every == 0) {
      // The last block may be short. With 45 devices it starts at 40 and has 5, so the broken one
      // is drawn from 40 to 44 and lies inside the fleet.
      const int block = count - i < every ? count - i : every;
      broken_at = i + static_cast<int>(choose.below(static_cast<uint32_t>(block)));
    }
    if (!faulty || i != broken_at) continue;
    // The limit on tries ends the search after each kind has been offered once, so a device cannot
    // get the same kind twice and the loop ends even if few kinds apply.
    for (int planted = 0, tries = 0; planted < 2 && tries < FAULT_COUNT; ++tries) {
      planted_fault where;
      const tree_fault k = static_cast<tree_fault>(kind);
      // Moves on before plant is tried, so a kind the device has no place for is skipped rather
      // than offered again.
      kind = (kind + 1) % FAULT_COUNT;
      if (!plant(fleet.back().tree, k, &where)) continue;
      fleet.back().faults.push_back(where);
      ++planted;
    }
  }
  return fleet;
}
