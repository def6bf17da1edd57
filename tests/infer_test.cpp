// Before editing anything here, read CONTRIBUTING.md at the project root.
// dtcheck --infer: the rule each kind of evidence gives, the files it
// skips, the same schema whatever the order of trees and files, and a
// schema that its own trees satisfy.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <dtcheck-schema.h>

#include "engine/datatypes.h"
#include "engine/entry.h"
#include "engine/vocabulary.h"
#include "infer/infer.h"
#include "infer/type_order.h"
#include "platform/uci/uci.h"
#include "tests/device_trees.h"
#include "tests/review_table.h"
#include "tests/scratch.h"
#include "tests/splitmix.h"

namespace {

struct inferred {
  std::string schema;
  std::string errors;
  infer_status status;
};

inferred run_infer(const std::vector<std::string> &dirs, int64_t min_sections = infer_default_min_sections,
                   const std::vector<std::string> &packages = {}, bool json = false, int64_t *outliers = nullptr) {
  std::vector<const char *> d, p;
  for (const std::string &dir : dirs) d.push_back(dir.c_str());
  for (const std::string &name : packages) p.push_back(name.c_str());
  char *out_text = nullptr, *error_text = nullptr;
  size_t out_length = 0, error_length = 0;
  FILE *out = open_memstream(&out_text, &out_length);
  FILE *errors = open_memstream(&error_text, &error_length);
  infer_request request{d.data(), static_cast<int32_t>(d.size()), p.data(), static_cast<int32_t>(p.size()),
                        min_sections, out, errors};
  request.json = json;
  request.outliers = outliers;
  const infer_status status = infer_schema(request);
  fclose(out);
  fclose(errors);
  inferred result{std::string(out_text, out_length), std::string(error_text, error_length), status};
  free(out_text);
  free(error_text);
  return result;
}

// The rule line of `path` ("package.@type.option"), or "" when none.
std::string rule_of(const std::string &schema, const std::string &path) {
  size_t at = 0;
  while (at < schema.size()) {
    const size_t end = schema.find('\n', at);
    const std::string line = schema.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.compare(0, path.size() + 1, path + " ") == 0) return line;
    at = end == std::string::npos ? schema.size() : end + 1;
  }
  return "";
}

// The expression of the rule of `path`, "" when there is none.
std::string expression_of(const std::string &schema, const std::string &path) {
  const std::string line = rule_of(schema, path);
  if (line.empty()) return "";
  size_t at = line.find_first_not_of(' ', path.size());
  if (line.compare(at, 9, "required ") == 0) at = line.find_first_not_of(' ', at + 8);
  return line.substr(at);
}

bool is_required(const std::string &schema, const std::string &path) {
  return rule_of(schema, path).find(" required ") != std::string::npos;
}

// The comment line just above the rule of `path`.
std::string evidence_of(const std::string &schema, const std::string &path) {
  const size_t at = schema.find("\n" + path + " ");
  if (at == std::string::npos) return "";
  const size_t start = schema.rfind('\n', at - 1);
  return schema.substr(start + 1, at - start - 1);
}

// Sections of type `type`, each with one option `option` of one value.
std::string sections_of(const std::string &type, const std::string &option, const std::vector<std::string> &values) {
  std::string text;
  for (const std::string &v : values) text += "config " + type + "\n\toption " + option + " '" + v + "'\n";
  return text;
}

void write_tree(const scratch_dir &root, const std::string &name,
                const std::vector<std::pair<std::string, std::string>> &files) {
  root.mkdir(name);
  for (const auto &[package, text] : files) root.write(name + "/" + package, text);
}

// Violations of the tree in `dir` against the schema text; -1 when the
// schema does not load or the check fails.
long violations(const std::string &schema_text, const std::string &dir) {
  dts_schema *rules = nullptr;
  if (dts_load_buffer("inferred", schema_text.data(), schema_text.size(), &rules, nullptr, nullptr) != DTS_OK) return -1;
  size_t found = 0;
  const int status = dts_check(rules, dir.c_str(), nullptr, 0, 0, [](void *, const dts_violation *) { return 0; },
                               nullptr, &found, nullptr);
  dts_free(rules);
  return status == DTS_OK ? static_cast<long>(found) : -1;
}

// The order: every datatype is placed or left out with a reason, and each
// set of values gets the first row that takes all of them.
TEST(InferTypeOrder, EveryDatatypeIsPlacedOrLeftOutOnce) {
  for (int32_t row = 0; row < DT_CHECKER_COUNT; ++row) {
    const char *name = dt_vocabulary[row].name;
    int placed = type_order_find(name) >= 0 ? 1 : 0;
    int left_out = 0;
    for (int32_t i = 0; i < type_order_left_out_count; ++i)
      if (strcmp(type_order_left_out[i].name, name) == 0) {
        ++left_out;
        EXPECT_NE(*type_order_left_out[i].reason, '\0');
      }
    EXPECT_EQ(placed + left_out, 1) << name;
    // A combinator cannot be a value's type.
    if (dt_row_combinator(row) != DT_CHECKS_VALUE) {
      EXPECT_EQ(left_out, 1) << name;
    }
  }
  for (int32_t row = 0; row < type_order_count; ++row) {
    dt_program program;
    dt_compile_notes notes;
    notes.quiet = true;
    EXPECT_TRUE(dt_prepare(&program, type_order[row].name, &notes)) << type_order[row].name;
    EXPECT_NE(*type_order[row].reason, '\0');
  }
  EXPECT_STREQ(type_order[type_order_count - 1].name, "string");
}

TEST(InferTypeOrder, EachSetOfValuesGetsTheFirstRowThatTakesThemAll) {
  const std::string long_name(300, 'x');  // a uciname, too long for a hostname
  struct row_case {
    std::vector<std::string> values;  // each seen once, so that no enumeration is made
    const char *expected;
    const char *option;  // a port's rows need an option named for one
  } cases[] = {
      {{"1", "0", "yes"}, "bool", "value"},
      {{"80", "443", "0"}, "port", "dest_port"},
      {{"80", "70000"}, "uinteger", "dest_port"},
      {{"-1", "5"}, "integer", "value"},
      {{"1.5", "2"}, "ufloat", "value"},
      {{"-1.5", "3"}, "float", "value"},
      {{"8000-8080", "1-2"}, "portrange", "src_port"},
      {{"22", "8000-8080"}, "or(port, portrange)", "dest_port"},
      {{"00:11:22:33:44:55", "0a:0b:0c:0d:0e:0f"}, "macaddr", "value"},
      {{"255.255.255.0", "255.0.0.0"}, "netmask4", "value"},
      {{"10.0.0.1", "255.255.255.0"}, "ip4addr", "value"},
      {{"ffff:ffff::", "ffff::"}, "netmask6", "value"},
      {{"::1", "fd00::1"}, "ip6addr", "value"},
      {{"10.0.0.1", "::1"}, "ipaddr", "value"},
      {{"10.0.0.0/8", "10.1.1.1"}, "cidr4", "value"},
      {{"fd00::/8", "::1"}, "cidr6", "value"},
      {{"10.0.0.0/8", "fd00::/8"}, "cidr", "value"},
      {{"10.0.0.0/255.0.0.0", "10.1.1.1"}, "ipmask4", "value"},
      {{"deadbeef", "00ff00ff", "0123456789", "abcdef0123", "11223344", "aabbccdd", "99887766", "cafebabe00"},
       "hexstring", "value"},
      {{"*99#", "123*"}, "phonedigit", "value"},
      {{"lan_1", "wan_2", "guest", "iot_a", "dmz", "vpn_x"}, "uciname", "value"},
      {{"a.example", "b-c", "d.e.f", "gw", "my-nas", "x1.example"}, "hostname", "value"},
      {{"a.example", "::1", "b-c", "d.e.f", "gw", "my-nas", "x1.example"}, "host", "value"},
      {{long_name, "a.b", "c-d", "e.f", "gw", "my-nas"}, "network", "value"},
      {{"correct horse", "battery staple"}, "string", "value"},
  };
  for (const row_case &c : cases) {
    scratch_dir root;
    write_tree(root, "t", {{"pkg", sections_of("kind", c.option, c.values)}});
    const inferred got = run_infer({root.at("t")});
    EXPECT_EQ(got.status, INFER_DONE);
    EXPECT_EQ(expression_of(got.schema, std::string("pkg.@kind.") + c.option), c.expected) << c.values[0];
    // The row before the chosen one rejects a value: the choice is the
    // tightest, not merely one that fits.
    const int32_t row = type_order_find(c.expected);
    ASSERT_GE(row, 0) << c.expected;
    if (row > 0) {
      dt_program before;
      ASSERT_TRUE(dt_prepare(&before, type_order[row - 1].name));
      bool one_rejected = false;
      for (const std::string &v : c.values) one_rejected = one_rejected || dt_run(&before, v.c_str()) == DTR_NONE;
      EXPECT_TRUE(one_rejected) << c.expected << " after " << type_order[row - 1].name;
    }
  }
}

// Trees of one package "pkg", each with sections "kind" holding one value
// of `option` each: tree i gets values[i].
std::vector<std::string> write_fleet(const scratch_dir &root, const std::string &option,
                                     const std::vector<std::vector<std::string>> &values) {
  std::vector<std::string> dirs;
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string name = "t" + std::to_string(i);
    write_tree(root, name, {{"pkg", sections_of("kind", option, values[i])}});
    dirs.push_back(root.at(name));
  }
  return dirs;
}

// The same values in each of `trees` trees.
std::vector<std::vector<std::string>> in_trees(int trees, const std::vector<std::string> &values) {
  return std::vector<std::vector<std::string>>(static_cast<size_t>(trees), values);
}

// A type that fits by chance is none: each row says what evidence it
// needs beyond values that fit it.
TEST(InferCoincidence, NoTypeFromValuesThatFitItByChance) {
  struct coincidence_case {
    const char *what;
    const char *option;
    std::vector<std::vector<std::string>> trees;
    const char *expected;
  } cases[] = {
      // Any text of 8 to 63 bytes is a passphrase: no evidence of a key.
      {"texts of key lengths", "zonename", {{"Europe/Berlin", "America/New York", "Asia/Tokyo", "Europe/London"}},
       "string"},
      {"a file path", "leasefile", {{"/tmp/dhcp.leases", "/tmp/hosts/odhcpd"}}, "string"},
      // A word list that happens to be hexadecimal.
      {"a country code of hexadecimal letters", "country", in_trees(3, {"DE", "DE"}), "'DE'"},
      {"short hexadecimal words", "name", {{"cafe", "beef", "dead", "face", "fade", "bead", "deaf", "abbe"}},
       "uciname"},
      {"a few long hexadecimal words", "name", {{"deadbeef", "cafebabe", "00ff00ff"}}, "string"},
      // Small numbers fit a port and a count alike.
      {"an MTU", "mtu", {{"1500", "1492", "9000", "1280"}}, "uinteger"},
      {"a metric", "metric", {{"0", "10", "20"}}, "uinteger"},
      {"a pool's limit", "limit", {{"150", "100", "250"}}, "uinteger"},
      {"numbers of an option named for a port", "listen_port", {{"51820", "1194", "22"}}, "port"},
      // One value 1 is as much a number as a flag, until many trees hold it.
      {"a channel of one value 1", "channel", {{"1"}}, "uinteger"},
      {"a flag always 1 in 3 trees", "syn_flood", in_trees(3, {"1"}), "bool"},
      {"a flag always 1 in 2 trees", "syn_flood", in_trees(2, {"1"}), "uinteger"},
      {"a flag of 0 and 1", "enabled", {{"0", "1"}}, "bool"},
      // Letters and digits are no name when they are codes or numbers.
      {"channels and auto", "channel", {{"1", "auto"}, {"6", "11"}, {"auto", "36"}}, "or(uinteger, 'auto')"},
      {"modes of one tree", "htmode", {{"HT20", "HT40", "VHT80", "HE20", "HE40", "HE80"}}, "string"},
      {"lease times of one tree", "leasetime", {{"12h", "1d", "30m", "2h", "7d", "24h"}}, "string"},
      {"country codes of one tree", "country", {{"DE", "US", "GB", "FR", "NL", "SE"}}, "string"},
      {"names", "name", {{"lan", "wan", "guest", "iot", "dmz", "vpn"}}, "uciname"},
  };
  for (const coincidence_case &c : cases) {
    scratch_dir root;
    const inferred got = run_infer(write_fleet(root, c.option, c.trees));
    EXPECT_EQ(expression_of(got.schema, std::string("pkg.@kind.") + c.option), c.expected) << c.what;
  }
}

// Words seen often become an enumeration; typed values never do, nor words
// seen too rarely, too many words, or texts that are no words.
TEST(InferEnumeration, FewWordsSeenOftenOnlyWhenTheyAreNoTypedValues) {
  const auto times = [](std::vector<std::string> words, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), words.begin(), words.end());
    return out;
  };
  struct enum_case {
    std::vector<std::vector<std::string>> trees;
    const char *expected;
  } cases[] = {
      // A word twice in a tree: no key, whose values are names.
      {in_trees(3, {"static", "dhcp", "none", "static"}), "or('dhcp', 'none', 'static')"},
      {in_trees(3, {"bridge", "bridge"}), "'bridge'"},
      {in_trees(4, {"ACCEPT", "REJECT", "DROP", "DROP"}), "or('ACCEPT', 'DROP', 'REJECT')"},
      // Once each in each tree: a key, names; of capitals, codes, no name type.
      {in_trees(4, {"ACCEPT", "REJECT", "DROP"}), "string"},
      // Two trees cannot tell a vocabulary from names.
      {in_trees(2, times({"static", "dhcp", "none"}, 3)), "string"},
      {in_trees(4, {"22", "80", "443"}), "uinteger"},
      {in_trees(5, {"on", "off"}), "bool"},
      {in_trees(5, {"10.0.0.1", "10.0.0.2"}), "ip4addr"},
      // At most sqrt(values) words: 5 words of 30 values are a vocabulary,
      // 5 of 13 are not.
      {in_trees(5, {"wax", "web", "wick", "wood", "wool", "wax"}), "or('wax', 'web', 'wick', 'wood', 'wool')"},
      {{{"wax", "web", "wick", "wood", "wool", "wax"}, {"wax", "web", "wick", "wood", "wool"}, {"wax"}, {"web"}},
       "string"},
      // Plain values of several words: a list when each word is a value too.
      {in_trees(5, {"tcp udp", "tcp", "udp"}), "list(or('tcp', 'udp'))"},
      {in_trees(5, {"tcp udp", "tcp"}), "string"},
      {in_trees(5, {"Le Wifi", "Home"}), "string"},
  };
  for (const enum_case &c : cases) {
    scratch_dir root;
    const inferred got = run_infer(write_fleet(root, "value", c.trees));
    EXPECT_EQ(expression_of(got.schema, "pkg.@kind.value"), c.expected) << c.trees[0][0];
  }
}

// Free text recurs too (a host name everyone keeps, an SSID): it is never
// enumerated, nor names of a numbered family; a word of one tree joins the
// vocabulary unless it misspells one of its words, which is an outlier.
TEST(InferEnumeration, VocabulariesAgainstFreeText) {
  struct free_case {
    const char *what;
    std::vector<std::vector<std::string>> trees;
    const char *expected;
  } cases[] = {
      {"names with capitals", in_trees(6, {"OpenWrt", "Home", "Casa", "Home"}), "string"},
      {"texts of spaces", in_trees(6, {"Le Wifi", "My Net", "My Net"}), "string"},
      {"paths", in_trees(6, {"/etc/a", "/etc/b", "/etc/a"}), "string"},
      {"a numbered family", in_trees(6, {"lan1", "lan2", "lan3", "lan4", "eth0", "eth1", "lan1"}), "uciname"},
      {"numbers with a letter are no family", in_trees(6, {"2g", "5g", "6g", "5g"}), "or('2g', '5g', '6g')"},
      {"a vocabulary", in_trees(6, {"psk2", "sae", "sae-mixed", "sae"}), "or('psk2', 'sae', 'sae-mixed')"},
      {"a rare word of the vocabulary", {{"ap", "ap"}, {"ap"}, {"ap", "sta"}, {"ap"}}, "or('ap', 'sta')"},
      {"a rare word of two bytes",
       {{"2g", "5g", "2g"}, {"2g", "5g", "6g"}, {"2g", "5g", "5g"}, {"2g", "5g", "2g"}},
       "or('2g', '5g', '6g')"},
  };
  for (const free_case &c : cases) {
    scratch_dir root;
    const inferred got = run_infer(write_fleet(root, "value", c.trees));
    EXPECT_EQ(expression_of(got.schema, "pkg.@kind.value"), c.expected) << c.what;
  }
  // A misspelling in one tree of six, 1 of 24 values: an outlier; 2 edits
  // from a long word (ACPET) or 1 from a short one (DRP) too, while a word
  // 3 edits from each joins the vocabulary.
  struct typo_case {
    const char *word;
    bool outlier;
    const char *joined;  // the enumeration when it joins
  } typos[] = {{"ACCPET", true, ""},
               {"ACPET", true, ""},
               {"DRP", true, ""},
               {"QUEUE", false, "or('ACCEPT', 'DROP', 'QUEUE', 'REJECT')"},
               {"DR", false, "or('ACCEPT', 'DR', 'DROP', 'REJECT')"}};
  for (const typo_case &c : typos) {
    scratch_dir root;
    std::vector<std::vector<std::string>> trees = in_trees(6, {"ACCEPT", "REJECT", "ACCEPT", "DROP"});
    trees[4][2] = c.word;
    const inferred got = run_infer(write_fleet(root, "value", trees));
    const std::string words = c.outlier ? "or('ACCEPT', 'DROP', 'REJECT')" : c.joined;
    EXPECT_EQ(expression_of(got.schema, "pkg.@kind.value"), words) << c.word;
    EXPECT_EQ(got.errors.find("'" + std::string(c.word) + "' is not " + words + ": 1 of 24 values in 1 of 6 trees") !=
                  std::string::npos,
              c.outlier)
        << c.word << ": " << got.errors;
  }
}

// Numbers beside a few recurring words: or(type, 'word'); a word of one
// tree among numbers is an outlier instead.
TEST(InferEnumeration, MixedForms) {
  struct mixed_case {
    std::vector<std::vector<std::string>> trees;
    const char *expected;
  } cases[] = {
      {{{"1", "auto"}, {"6", "11"}, {"auto", "36"}, {"auto", "1"}}, "or(uinteger, 'auto')"},
      {{{"1", "auto", "off", "3"}, {"6", "off", "9"}, {"auto", "36"}, {"auto", "1"}}, "or(uinteger, 'auto', 'off')"},
      {{{"1.5", "auto"}, {"2", "0.5"}, {"auto", "3"}}, "or(ufloat, 'auto')"},
      // More words than numbers: no number type; a number of one tree joins
      // the vocabulary then.
      {{{"auto", "auto", "1"}, {"auto", "auto"}, {"auto"}}, "or('1', 'auto')"},
      // Two trees: too few to call a word part of the vocabulary.
      {{{"1", "auto"}, {"6", "auto"}}, "string"},
  };
  for (const mixed_case &c : cases) {
    scratch_dir root;
    const inferred got = run_infer(write_fleet(root, "value", c.trees));
    EXPECT_EQ(expression_of(got.schema, "pkg.@kind.value"), c.expected) << c.trees[0][0];
  }
  // "auto" in one tree only among 24 channels: an outlier of uinteger.
  scratch_dir root;
  std::vector<std::vector<std::string>> trees = in_trees(6, {"1", "6", "11", "36"});
  trees[2][1] = "auto";
  const inferred got = run_infer(write_fleet(root, "value", trees));
  EXPECT_EQ(expression_of(got.schema, "pkg.@kind.value"), "uinteger");
  EXPECT_NE(got.errors.find("'auto' is not uinteger: 1 of 24 values in 1 of 6 trees"), std::string::npos) << got.errors;
}

// Free text whose values share a shape: codes of fixed letters and numbers
// with a unit become a regex, private values of a secret's length a
// string(min[, max]); never from few values, never tighter than they are.
TEST(InferShape, SharedShapesBecomeRegexOrLength) {
  std::vector<std::string> keys, base64, names;
  for (int i = 0; i < 24; ++i) {
    keys.push_back(std::string(8 + static_cast<size_t>(i % 10), static_cast<char>('a' + i)) + " x");
    base64.push_back(std::string(43, static_cast<char>('A' + i)) + "=");
    names.push_back(std::string(8 + static_cast<size_t>(i % 10), static_cast<char>('a' + i)) + " x");
  }
  const auto one_each = [](const std::vector<std::string> &values) {
    std::vector<std::vector<std::string>> trees;
    for (const std::string &v : values) trees.push_back({v});
    return trees;
  };
  const auto two_each = [](const std::vector<std::string> &values) {
    std::vector<std::vector<std::string>> trees;
    for (const std::string &v : values) trees.push_back({v}), trees.push_back({v});
    return trees;
  };
  struct shape_case {
    const char *what;
    const char *option;
    std::vector<std::vector<std::string>> trees;
    const char *expected;
  } cases[] = {
      {"country codes", "country", {{"DE", "US", "GB"}, {"FR", "NL", "DE"}, {"SE", "JP", "AT"}}, "regex('^[A-Z][A-Z]$')"},
      {"lease times", "leasetime", {{"12h", "1d"}, {"30m", "2h"}, {"7d", "12h"}}, "regex('^[0-9]+[a-z]$')"},
      // Four codes are too few for a shape, and too many words for six values.
      {"four codes only", "country", {{"DE", "US"}, {"FR", "DE"}, {"SE", "US"}}, "string"},
      {"codes of three tongues", "code", {{"deu", "fra"}, {"ita", "spa"}, {"nld", "deu"}}, "regex('^[a-z][a-z][a-z]$')"},
      {"words of four letters are no code", "code", {{"abcd", "efgh"}, {"ijkl", "mnop"}, {"qrst", "abcd"}}, "string"},
      {"keys of one length", "public_key", one_each(base64), "string(44, 44)"},
      {"passphrases", "key", one_each(keys), "string(10)"},
      {"private texts of no secret", "username", one_each(names), "string"},
      {"passphrases each in two trees", "key", two_each(keys), "string"},
  };
  for (const shape_case &c : cases) {
    scratch_dir root;
    const inferred got = run_infer(write_fleet(root, c.option, c.trees));
    EXPECT_EQ(expression_of(got.schema, std::string("pkg.@kind.") + c.option), c.expected) << c.what;
    EXPECT_EQ(got.errors, "") << c.what;
  }
  // A passphrase far below the others is an outlier of the floor; one just
  // below them lowers it.
  for (const char *lone : {"abc123", "abcdefghi"}) {
    scratch_dir floor;
    std::vector<std::vector<std::string>> trees = one_each(keys);
    trees[7][0] = lone;
    const inferred got = run_infer(write_fleet(floor, "key", trees));
    const bool far = strlen(lone) < 8;
    EXPECT_EQ(expression_of(got.schema, "pkg.@kind.key"), far ? "string(10)" : "string(9)") << lone;
    EXPECT_EQ(got.errors.find("'abc123' is not string(10)") != std::string::npos, far) << got.errors;
  }
  // A lower-case code among 24 values of the shape is its outlier.
  scratch_dir root;
  std::vector<std::vector<std::string>> trees = in_trees(6, {"DE", "US", "GB", "FR"});
  trees[3][0] = "de";
  trees[5][2] = "NL";
  const inferred got = run_infer(write_fleet(root, "country", trees));
  EXPECT_EQ(expression_of(got.schema, "pkg.@kind.country"), "regex('^[A-Z][A-Z]$')");
  EXPECT_NE(got.errors.find("'de' is not regex('^[A-Z][A-Z]$')"), std::string::npos) << got.errors;
}

// Ten trees of three static leases, one MAC of five groups among them: the
// rule stays macaddr, and the bad value is reported, counted in the comment,
// and the only violation of the fleet against its schema.
TEST(InferOutlier, KeptOutOfTheRuleAndReported) {
  scratch_dir root;
  std::vector<std::string> dirs;
  for (int t = 0; t < 10; ++t) {
    std::string text;
    for (int h = 0; h < 3; ++h) {
      char mac[32];
      snprintf(mac, sizeof mac, "02:00:00:00:%02x:%02x", t, h);
      text += std::string("config host\n\toption mac '") + (t == 6 && h == 1 ? "02:00:00:00:06" : mac) + "'\n";
    }
    write_tree(root, "d" + std::to_string(t), {{"dhcp", text}});
    dirs.push_back(root.at("d" + std::to_string(t)));
  }
  int64_t outliers = -1;
  const inferred got = run_infer(dirs, infer_default_min_sections, {}, false, &outliers);
  EXPECT_EQ(got.status, INFER_DONE);
  EXPECT_EQ(expression_of(got.schema, "dhcp.@host.mac"), "macaddr");
  EXPECT_NE(evidence_of(got.schema, "dhcp.@host.mac").find("; outliers: 1 of 30 in 1 of 10 trees; decided: outlier share"),
            std::string::npos)
      << evidence_of(got.schema, "dhcp.@host.mac");
  EXPECT_EQ(got.errors, "dtcheck: outlier: " + dirs[6] +
                            "/dhcp:4: dhcp.@host[1].mac: '02:00:00:00:06' is not macaddr: 1 of 30 values in 1 of 10 trees\n");
  EXPECT_EQ(outliers, 1);
  for (size_t t = 0; t < dirs.size(); ++t) EXPECT_EQ(violations(got.schema, dirs[t]), t == 6 ? 1 : 0) << t;
  // As JSON, one object a line.
  const inferred json = run_infer(dirs, infer_default_min_sections, {}, true);
  EXPECT_EQ(json.schema, got.schema);
  EXPECT_EQ(json.errors, "{\"file\":\"" + dirs[6] +
                             "/dhcp\",\"line\":4,\"package\":\"dhcp\",\"section\":null,\"type\":\"host\",\"index\":1,"
                             "\"option\":\"mac\",\"value\":\"02:00:00:00:06\",\"rule\":\"macaddr\",\"outliers\":1,"
                             "\"values\":30,\"outlier_trees\":1,\"trees\":10}\n");
  // Two misfits of 30 values are more than 1 in 20: evidence too.
  scratch_dir twice;
  std::vector<std::string> two_bad;
  for (int t = 0; t < 10; ++t) {
    std::string text;
    for (int h = 0; h < 3; ++h)
      text += "config host\n\toption mac '" + std::string(t < 2 && h == 0 ? "02:00:00:00:00" : "02:00:00:00:00:0" + std::to_string(h)) + "'\n";
    write_tree(twice, "d" + std::to_string(t), {{"dhcp", text}});
    two_bad.push_back(twice.at("d" + std::to_string(t)));
  }
  EXPECT_EQ(expression_of(run_infer(two_bad).schema, "dhcp.@host.mac"), "string");
  // Two of 40 in one tree: outliers of one tree.
  scratch_dir one_tree;
  std::vector<std::string> one_dirs;
  for (int t = 0; t < 10; ++t) {
    std::string text;
    for (int h = 0; h < 4; ++h)
      text += "config host\n\toption mac '" + std::string(t == 3 && h < 2 ? "02:00:00:00:00" : "02:00:00:00:00:0" + std::to_string(h)) + "'\n";
    write_tree(one_tree, "d" + std::to_string(t), {{"dhcp", text}});
    one_dirs.push_back(one_tree.at("d" + std::to_string(t)));
  }
  const inferred one = run_infer(one_dirs);
  EXPECT_EQ(expression_of(one.schema, "dhcp.@host.mac"), "macaddr");
  EXPECT_NE(one.errors.find("is not macaddr: 2 of 40 values in 1 of 10 trees\n"), std::string::npos) << one.errors;
  // Below 20 values one misfit is evidence: the rule takes it.
  const inferred few = run_infer({dirs.begin(), dirs.begin() + 6});
  const inferred with_bad = run_infer({dirs.begin() + 1, dirs.begin() + 7});
  EXPECT_EQ(expression_of(few.schema, "dhcp.@host.mac"), "macaddr");
  EXPECT_EQ(expression_of(with_bad.schema, "dhcp.@host.mac"), "string");
  EXPECT_EQ(with_bad.errors, "");
}

// A required option that 1 section in 100 lacks stays required, and the
// section without it is reported; below 100 sections none may lack it.
TEST(InferOutlier, AMissingRequiredOption) {
  scratch_dir root;
  std::vector<std::string> dirs;
  for (int t = 0; t < 50; ++t) {
    std::string text = "config interface 'lan'\n\toption proto 'static'\nconfig interface 'wan'\n";
    if (t != 17) text += "\toption proto 'dhcp'\n";
    write_tree(root, "d" + std::to_string(t), {{"network", text}});
    dirs.push_back(root.at("d" + std::to_string(t)));
  }
  const inferred got = run_infer(dirs);
  EXPECT_TRUE(is_required(got.schema, "network.@interface.proto")) << got.schema;
  EXPECT_NE(evidence_of(got.schema, "network.@interface.proto").find("missing from 1 of 100 sections"),
            std::string::npos);
  EXPECT_NE(got.errors.find(dirs[17] + "/network:3: network.wan.proto missing; required by or('dhcp', 'static'): "
                                       "missing from 1 of 100 sections\n"),
            std::string::npos)
      << got.errors;
  const inferred fewer = run_infer({dirs.begin(), dirs.begin() + 49});
  EXPECT_FALSE(is_required(fewer.schema, "network.@interface.proto"));
}

// A network package of two trees whose interfaces differ.
void write_networks(const scratch_dir &root) {
  write_tree(root, "a", {{"network", "config interface 'lan'\nconfig interface 'wan'\nconfig interface 'guest'\n"}});
  write_tree(root, "b", {{"network", "config interface 'lan'\nconfig interface 'wan'\nconfig interface 'iot'\n"}});
}

TEST(InferReference, ValuesThatNameSectionsOfAnotherTypeInTheirOwnTree) {
  scratch_dir root;
  write_networks(root);
  root.write("a/wireless", sections_of("wifi-iface", "network", {"lan", "guest"}));
  root.write("b/wireless", sections_of("wifi-iface", "network", {"lan", "iot"}));
  const inferred got = run_infer({root.at("a"), root.at("b")});
  EXPECT_EQ(expression_of(got.schema, "wireless.@wifi-iface.network"), "uci('network', '@interface')");
  EXPECT_NE(evidence_of(got.schema, "wireless.@wifi-iface.network").find("names a section"), std::string::npos);
}

TEST(InferReference, AValueThatNamesASectionOfAnotherTreeOnlyIsNone) {
  scratch_dir root;
  write_networks(root);
  root.write("a/wireless", sections_of("wifi-iface", "network", {"lan", "guest"}));
  // "guest" is an interface of tree a, not of b.
  root.write("b/wireless", sections_of("wifi-iface", "network", {"lan", "guest"}));
  const inferred got = run_infer({root.at("a"), root.at("b")});
  EXPECT_EQ(expression_of(got.schema, "wireless.@wifi-iface.network"), "string");
}

TEST(InferReference, ValuesOfAnOptionThatNamesItsSections) {
  scratch_dir root;
  // Zones are anonymous and named by an option; their names are no
  // interface's.
  const std::string zones = sections_of("zone", "name", {"inside", "outside", "dmz"});
  const std::string forwardings = "config forwarding\n\toption src 'inside'\n\toption dest 'outside'\n"
                                  "config forwarding\n\toption src 'dmz'\n\toption dest 'inside'\n";
  write_tree(root, "a", {{"firewall", zones + forwardings}});
  write_tree(root, "b", {{"firewall", zones + forwardings}});
  const inferred got = run_infer({root.at("a"), root.at("b")});
  EXPECT_EQ(expression_of(got.schema, "firewall.@forwarding.src"), "uci('firewall', '@zone', 'name')");
  EXPECT_EQ(expression_of(got.schema, "firewall.@forwarding.dest"), "uci('firewall', '@zone', 'name')");
  EXPECT_NE(evidence_of(got.schema, "firewall.@forwarding.src").find("a value of the option"), std::string::npos);
  // The names themselves refer to nothing.
  EXPECT_EQ(expression_of(got.schema, "firewall.@zone.name"), "string");
}

TEST(InferReference, AnOptionRepeatedAmongItsSectionsNamesNothing) {
  scratch_dir root;
  // "policy" is in every zone but two zones share a value: it is no name.
  const std::string zones = "config zone\n\toption name 'inside'\n\toption policy 'ACCEPT'\n"
                            "config zone\n\toption name 'outside'\n\toption policy 'ACCEPT'\n";
  const std::string rules = sections_of("rule", "target", {"ACCEPT", "ACCEPT"});
  write_tree(root, "a", {{"firewall", zones + rules}});
  write_tree(root, "b", {{"firewall", zones + rules}});
  const inferred got = run_infer({root.at("a"), root.at("b")});
  EXPECT_EQ(expression_of(got.schema, "firewall.@rule.target").find("uci("), std::string::npos);
}

// Options of one section per tree are unique by chance: no key.
TEST(InferReference, AnOptionOfOneSectionPerTreeNamesNothing) {
  scratch_dir root;
  const std::string text = "config defaults\n\toption policy 'ACCEPT'\n" + sections_of("rule", "target", {"ACCEPT", "ACCEPT"});
  write_tree(root, "a", {{"firewall", text}});
  write_tree(root, "b", {{"firewall", text}});
  const inferred got = run_infer({root.at("a"), root.at("b")});
  EXPECT_EQ(expression_of(got.schema, "firewall.@rule.target").find("uci("), std::string::npos) << got.schema;
}

// A policy word that a key happens to hold (a zone's forward, in trees
// where every zone forwards differently) is no reference: the key's values
// are mostly those of another option of its type (the input policy) that
// names nothing. A zone's name is, and a name of no zone is its outlier.
TEST(InferReference, APolicyWordIsNoReference) {
  scratch_dir root;
  std::vector<std::string> dirs;
  for (int t = 0; t < 8; ++t) {
    std::string text = "config defaults\n\toption input '" + std::string(t % 3 == 0 ? "ACCEPT" : "REJECT") + "'\n"
                       "config zone\n\toption name 'lan'\n\toption input 'ACCEPT'\n\toption forward 'ACCEPT'\n"
                       "config zone\n\toption name 'wan'\n\toption input 'REJECT'\n\toption forward 'REJECT'\n";
    for (int f = 0; f < 3; ++f)
      text += std::string("config forwarding\n\toption src '") + (f == 1 ? "wan" : "lan") + "'\n\toption dest '" +
              (t == 5 && f == 2 ? "wlan" : f == 1 ? "lan" : "wan") + "'\n";
    write_tree(root, "d" + std::to_string(t), {{"firewall", text}});
    dirs.push_back(root.at("d" + std::to_string(t)));
  }
  const inferred got = run_infer(dirs);
  EXPECT_EQ(expression_of(got.schema, "firewall.@defaults.input").find("uci("), std::string::npos) << got.schema;
  EXPECT_EQ(expression_of(got.schema, "firewall.@forwarding.src"), "uci('firewall', '@zone', 'name')");
  EXPECT_EQ(expression_of(got.schema, "firewall.@forwarding.dest"), "uci('firewall', '@zone', 'name')");
  EXPECT_NE(got.errors.find("'wlan' is not uci('firewall', '@zone', 'name'): 1 of 24 values in 1 of 8 trees"),
            std::string::npos)
      << got.errors;
  // Without the input policy beside it, the forward policy is a key whose
  // values the defaults' input names.
  scratch_dir bare;
  std::vector<std::string> plain;
  for (int t = 0; t < 8; ++t) {
    write_tree(bare, "d" + std::to_string(t),
               {{"firewall", "config defaults\n\toption input '" + std::string(t % 3 == 0 ? "ACCEPT" : "REJECT") +
                                 "'\nconfig zone\n\toption forward 'ACCEPT'\nconfig zone\n\toption forward 'REJECT'\n"}});
    plain.push_back(bare.at("d" + std::to_string(t)));
  }
  EXPECT_EQ(expression_of(run_infer(plain).schema, "firewall.@defaults.input"), "uci('firewall', '@zone', 'forward')");
}

// A vocabulary shared by options of a package: a default policy seen only
// as REJECT takes the words of the zones' policies, which hold it.
TEST(InferEnumeration, AVocabularySharedByOptionsOfAPackage) {
  scratch_dir root;
  std::vector<std::string> dirs;
  for (int t = 0; t < 6; ++t) {
    write_tree(root, "d" + std::to_string(t),
               {{"firewall", "config defaults\n\toption forward 'REJECT'\n" +
                                 sections_of("rule", "target", {"ACCEPT", "DROP", "REJECT", "ACCEPT"}) +
                                 sections_of("redirect", "target", {"DNAT", "DNAT"})}});
    dirs.push_back(root.at("d" + std::to_string(t)));
  }
  const inferred got = run_infer(dirs);
  EXPECT_EQ(expression_of(got.schema, "firewall.@defaults.forward"), "or('ACCEPT', 'DROP', 'REJECT')");
  EXPECT_NE(evidence_of(got.schema, "firewall.@defaults.forward").find("decided: vocabulary shared"), std::string::npos);
  // DNAT is in no other vocabulary.
  EXPECT_EQ(expression_of(got.schema, "firewall.@redirect.target"), "'DNAT'");
}

// A device's name is the device of some interface; it is not a reference
// to that interface's device: an option called name names its own section.
TEST(InferReference, AnOptionCalledNameNamesItsOwnSection) {
  scratch_dir root;
  std::vector<std::string> dirs;
  for (int t = 0; t < 4; ++t) {
    write_tree(root, "d" + std::to_string(t),
               {{"network", "config device\n\toption name 'br-lan'\nconfig device\n\toption name 'br-guest'\n"
                            "config interface 'lan'\n\toption device 'br-lan'\n"
                            "config interface 'guest'\n\toption device 'br-guest'\n"
                            "config interface 'wan'\n\toption device 'eth" + std::to_string(t) + "'\n"
                            "config route\n\toption dev 'br-lan'\nconfig route\n\toption dev 'br-guest'\n"}});
    dirs.push_back(root.at("d" + std::to_string(t)));
  }
  const inferred got = run_infer(dirs);
  EXPECT_EQ(expression_of(got.schema, "network.@device.name").find("uci("), std::string::npos) << got.schema;
  // Another option of the same values is a reference (to the target with
  // more names, the interfaces' devices).
  EXPECT_EQ(expression_of(got.schema, "network.@route.dev"), "uci('network', '@interface', 'device')");
}

// References need several values, of more than one name.
TEST(InferReference, SeveralDistinctValues) {
  struct evidence_case {
    std::vector<std::string> a, b;  // wifi-iface networks of two trees
    bool reference;
  } cases[] = {
      {{"lan", "guest"}, {"lan"}, true},
      {{"lan"}, {"lan"}, false},                  // two values
      {{"lan", "lan"}, {"lan", "lan"}, false},    // one name
      {{"lan", "guest"}, {"lan", "iot"}, true},
      {{"lan", "guest"}, {"lan", "guest"}, false},  // b holds no guest
  };
  for (const evidence_case &c : cases) {
    scratch_dir root;
    write_networks(root);
    root.write("a/wireless", sections_of("wifi-iface", "network", c.a));
    root.write("b/wireless", sections_of("wifi-iface", "network", c.b));
    const inferred got = run_infer({root.at("a"), root.at("b")});
    EXPECT_EQ(expression_of(got.schema, "wireless.@wifi-iface.network") == "uci('network', '@interface')", c.reference)
        << c.a.size() << " " << c.b.size() << ": " << expression_of(got.schema, "wireless.@wifi-iface.network");
  }
}


// interfaces of the same names; an option whose value repeats within a
// tree is no target, even in the option's own package.
TEST(InferReference, TheOwnPackageFirst) {
  scratch_dir root;
  for (const char *t : {"a", "b"}) {
    write_tree(root, t, {{"network", "config interface 'lan'\nconfig interface 'wan'\nconfig interface 'guest'\n"},
                         {"firewall", sections_of("zone", "name", {"lan", "wan"}) +
                                          sections_of("rule", "src", {"lan", "wan", "wan"})},
                         {"wireless", sections_of("wifi-iface", "network", {"lan", "guest", "lan"}) +
                                          sections_of("wifi-vlan", "network", {"guest", "lan"})}});
  }
  const inferred got = run_infer({root.at("a"), root.at("b")});
  EXPECT_EQ(expression_of(got.schema, "firewall.@rule.src"), "uci('firewall', '@zone', 'name')");
  EXPECT_EQ(expression_of(got.schema, "wireless.@wifi-vlan.network"), "uci('network', '@interface')");
}

TEST(InferReference, ListsAndPlainValuesOfSeveralNames) {
  scratch_dir root;
  write_networks(root);
  root.write("a/firewall", "config zone\n\tlist network 'lan'\n\tlist network 'guest'\nconfig zone\n\tlist network 'wan'\n");
  root.write("b/firewall", "config zone\n\toption network 'lan iot'\nconfig zone\n\toption network 'wan'\n");
  root.write("a/dhcp", "config pool\n\toption interfaces 'lan guest'\n");
  root.write("b/dhcp", "config pool\n\toption interfaces 'lan'\n");
  const inferred got = run_infer({root.at("a"), root.at("b")});
  EXPECT_EQ(expression_of(got.schema, "firewall.@zone.network"), "list(uci('network', '@interface'))");
  EXPECT_NE(evidence_of(got.schema, "firewall.@zone.network").find("a list in 2 sections, a plain value in 2"),
            std::string::npos);
  EXPECT_EQ(expression_of(got.schema, "dhcp.@pool.interfaces"), "list(uci('network', '@interface'))");
  EXPECT_NE(evidence_of(got.schema, "dhcp.@pool.interfaces").find("plain values of several words"), std::string::npos);
}

TEST(InferList, ItemsGetListOfTheirTypeAndABlankItemGetsNoRule) {
  scratch_dir root;
  write_tree(root, "t", {{"network", "config interface 'lan'\n\tlist dns '1.1.1.1'\n\tlist dns '9.9.9.9'\n"
                                     "config interface 'wan'\n\toption dns '8.8.8.8'\n"
                                     "config interface 'vpn'\n\tlist dns '10.0.0.1'\n"
                                     "\tlist route '10.0.0.0/8'\n\tlist route '  '\n"}});
  const inferred got = run_infer({root.at("t")});
  EXPECT_EQ(expression_of(got.schema, "network.@interface.dns"), "list(ip4addr)");
  EXPECT_NE(evidence_of(got.schema, "network.@interface.dns").find("a list in 2 sections, a plain value in 1"),
            std::string::npos);
  // An item of blanks has no piece, which no list() takes.
  EXPECT_EQ(rule_of(got.schema, "network.@interface.route"), "");
  EXPECT_NE(got.schema.find("# route: "), std::string::npos);
  EXPECT_EQ(violations(got.schema, root.at("t")), 0);
}

TEST(InferList, AnEmptyValueGetsNoRuleAndTheTreeStillPasses) {
  scratch_dir root;
  write_tree(root, "t", {{"system", sections_of("system", "hostname", {"a", "", "b"})}});
  const inferred got = run_infer({root.at("t")}, 1);
  EXPECT_EQ(rule_of(got.schema, "system.@system.hostname"), "");
  EXPECT_NE(got.schema.find("an empty value"), std::string::npos);
  EXPECT_EQ(violations(got.schema, root.at("t")), 0);
}

TEST(InferRequired, InEverySectionOfItsTypeOverAtLeastTheMinimum) {
  scratch_dir root;
  write_tree(root, "t", {{"dhcp", "config host\n\toption mac '00:11:22:33:44:55'\n\toption name 'a'\n"
                                  "config host\n\toption mac '00:11:22:33:44:56'\n"
                                  "config host\n\toption mac '00:11:22:33:44:57'\n\toption name 'c'\n"
                                  "config pool\n\toption start '100'\n"
                                  "config pool\n\toption start '50'\n"}});
  const inferred got = run_infer({root.at("t")});
  EXPECT_TRUE(is_required(got.schema, "dhcp.@host.mac"));
  EXPECT_FALSE(is_required(got.schema, "dhcp.@host.name"));  // one host lacks it
  EXPECT_FALSE(is_required(got.schema, "dhcp.@pool.start"));  // two sections only
  const inferred lower = run_infer({root.at("t")}, 2);
  EXPECT_TRUE(is_required(lower.schema, "dhcp.@pool.start"));
  EXPECT_NE(lower.schema.find("over at least 2 sections"), std::string::npos);
  // Over trees: three sections in all, one per tree, is enough.
  scratch_dir fleet;
  for (const char *t : {"a", "b", "c"}) write_tree(fleet, t, {{"system", sections_of("system", "hostname", {t})}});
  const inferred over = run_infer({fleet.at("a"), fleet.at("b"), fleet.at("c")});
  EXPECT_TRUE(is_required(over.schema, "system.@system.hostname"));
}

TEST(InferInput, MalformedAndUnreadableFilesAreReportedAndSkipped) {
  scratch_dir root;
  write_tree(root, "t", {{"network", "config interface 'lan'\n\toption proto 'static\n"},
                         {"system", sections_of("system", "hostname", {"gw"})},
                         {"notes.bak", "not a package"}});
  ASSERT_EQ(symlink("/etc/passwd", root.at("t/passwd").c_str()), 0);
  const inferred got = run_infer({root.at("t"), root.at("missing")});
  EXPECT_EQ(got.status, INFER_SKIPPED);
  EXPECT_NE(got.errors.find(root.at("t") + "/network:2: unterminated quote"), std::string::npos) << got.errors;
  EXPECT_NE(got.errors.find(root.at("t") + "/passwd: a symbolic link, not followed"), std::string::npos) << got.errors;
  EXPECT_NE(got.errors.find(root.at("missing") + ": "), std::string::npos) << got.errors;
  EXPECT_EQ(got.errors.find("notes.bak"), std::string::npos);
  // What could be read is still inferred.
  EXPECT_EQ(expression_of(got.schema, "system.@system.hostname"), "string");
  EXPECT_EQ(got.schema.find("network."), std::string::npos);
  EXPECT_EQ(got.schema.find("passwd"), std::string::npos);
}

// Only the rules of the packages asked are written; the others are still
// read, as what their references name.
TEST(InferInput, OnlyThePackagesAsked) {
  scratch_dir root;
  write_tree(root, "t", {{"network", "config interface 'lan'\n\toption proto 'static'\nconfig interface 'wan'\n"},
                         {"system", sections_of("system", "hostname", {"gw"})},
                         {"wireless", sections_of("wifi-iface", "network", {"lan", "wan", "lan"})}});
  const inferred got = run_infer({root.at("t")}, 3, {"wireless", "system", "absent"});
  EXPECT_EQ(got.status, INFER_DONE) << got.errors;
  EXPECT_EQ(got.schema.find("network."), std::string::npos);
  EXPECT_NE(rule_of(got.schema, "system.@system.hostname"), "");
  EXPECT_EQ(expression_of(got.schema, "wireless.@wifi-iface.network"), "uci('network', '@interface')");
}

TEST(InferInput, PackagesSomeTreesLackAreWrittenAsComments) {
  scratch_dir root;
  write_tree(root, "a", {{"system", sections_of("system", "hostname", {"a"})},
                         {"sqm", sections_of("queue", "download", {"85000"})}});
  write_tree(root, "b", {{"system", sections_of("system", "hostname", {"b"})}});
  const inferred got = run_infer({root.at("a"), root.at("b")});
  EXPECT_NE(got.schema.find("\n# sqm.@queue.download "), std::string::npos) << got.schema;
  EXPECT_NE(got.schema.find("sqm: in 1 of 2 trees"), std::string::npos);
  EXPECT_EQ(violations(got.schema, root.at("b")), 0);
}

// Trees in another order, and files written in another order, give the
// same schema byte for byte.
TEST(InferDeterminism, TheSameSchemaWhateverTheOrderOfTreesAndFiles) {
  scratch_dir root;
  std::vector<std::string> forward, backward, rewritten;
  for (int i = 0; i < 6; ++i) {
    const device_tree t = make_device_tree(100 + static_cast<uint64_t>(i));
    const std::string name = "t" + std::to_string(i);
    root.mkdir(name);
    t.write(root.at(name));
    forward.push_back(root.at(name));
    // The same files created last first, so that a listing meets them in
    // another order.
    const std::string again = "r" + std::to_string(i);
    root.mkdir(again);
    for (auto p = t.packages.rbegin(); p != t.packages.rend(); ++p) root.write(again + "/" + p->name, t.text(*p));
    rewritten.insert(rewritten.begin(), root.at(again));
  }
  backward.assign(forward.rbegin(), forward.rend());
  const inferred a = run_infer(forward), b = run_infer(backward), c = run_infer(rewritten);
  EXPECT_EQ(a.status, INFER_DONE);
  EXPECT_GT(a.schema.size(), 1000u);
  EXPECT_EQ(a.schema, b.schema);
  EXPECT_EQ(a.schema, c.schema);
}

// A faulty fleet in any order: the same schema, outliers counted alike,
// and the same outliers reported (in the order of the trees given).
TEST(InferDeterminism, AFaultyFleetInAnyOrder) {
  scratch_dir root;
  std::vector<std::string> forward;
  const std::vector<fleet_device> fleet = make_fleet(40, 5, true);
  for (size_t i = 0; i < fleet.size(); ++i) {
    root.mkdir("t" + std::to_string(i));
    fleet[i].tree.write(root.at("t" + std::to_string(i)));
    forward.push_back(root.at("t" + std::to_string(i)));
  }
  std::vector<std::string> shuffled = forward;
  splitmix order{11};
  for (size_t i = shuffled.size() - 1; i > 0; --i)
    std::swap(shuffled[i], shuffled[order.below(static_cast<uint32_t>(i + 1))]);
  const inferred a = run_infer(forward), b = run_infer(shuffled);
  EXPECT_EQ(a.schema, b.schema);
  EXPECT_NE(a.schema.find("; outliers: "), std::string::npos);
  const auto lines = [](const std::string &text) {
    std::vector<std::string> out;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      out.push_back(text.substr(at, end - at));
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(lines(a.errors), lines(b.errors));
  EXPECT_FALSE(a.errors.empty());
}

// The output is sorted by package, section type and option.
TEST(InferDeterminism, RulesAreSortedByPackageTypeAndOption) {
  scratch_dir root;
  write_tree(root, "t", {{"zz", sections_of("b", "y", {"1"}) + sections_of("a", "z", {"1"}) + sections_of("a", "x", {"1"})},
                         {"aa", sections_of("a-b", "o", {"1"}) + sections_of("a", "o", {"1"})}});
  const inferred got = run_infer({root.at("t")});
  std::vector<std::string> paths;
  size_t at = 0;
  while ((at = got.schema.find('\n', at)) != std::string::npos) {
    ++at;
    if (at < got.schema.size() && got.schema[at] != '#' && got.schema[at] != '\n')
      paths.push_back(got.schema.substr(at, got.schema.find(' ', at) - at));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"aa.@a.o", "aa.@a-b.o", "zz.@a.x", "zz.@a.z", "zz.@b.y"}));
}

// The outlier lines of the report for the tree in `dir`.
long outliers_of(const std::string &errors, const std::string &dir) {
  long n = 0;
  for (size_t at = 0; (at = errors.find("dtcheck: outlier: " + dir + "/", at)) != std::string::npos; ++at) ++n;
  return n;
}

// Every inferred schema reads back and its own trees satisfy it, but for
// the values the inference reported as outliers, each of them.
TEST(InferRoundTrip, GeneratedTreesSatisfyTheSchemaInferredFromThemButTheOutliers) {
  scratch_dir root;
  std::vector<std::string> dirs;
  const std::vector<fleet_device> fleet = make_fleet(40, 3, true);
  for (size_t i = 0; i < fleet.size(); ++i) {
    const std::string name = "t" + std::to_string(i);
    root.mkdir(name);
    fleet[i].tree.write(root.at(name));
    dirs.push_back(root.at(name));
  }
  long reported = 0;
  for (size_t n : {size_t{1}, size_t{3}, size_t{8}, dirs.size()}) {
    const std::vector<std::string> from(dirs.begin(), dirs.begin() + static_cast<long>(n));
    const inferred got = run_infer(from);
    ASSERT_EQ(got.status, INFER_DONE) << got.errors;
    for (const std::string &dir : from) {
      EXPECT_EQ(violations(got.schema, dir), outliers_of(got.errors, dir)) << n << " trees, " << dir;
      if (n == dirs.size()) reported += outliers_of(got.errors, dir);
    }
  }
  // The fleet of 40 holds four planted faults, and they are among the outliers.
  EXPECT_GE(reported, 3);
}

// Every rule line is the schema library's own writing of the rule its
// reader takes from it: inference writes through that one writer.
TEST(InferWrite, EveryRuleLineIsTheSchemaWritersLine) {
  scratch_dir root;
  std::vector<std::string> dirs;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "t" + std::to_string(i);
    root.mkdir(name);
    make_device_tree(300 + static_cast<uint64_t>(i)).write(root.at(name));
    dirs.push_back(root.at(name));
  }
  const inferred got = run_infer(dirs);
  dts_schema *rules = nullptr;
  ASSERT_EQ(dts_load_buffer("inferred", got.schema.data(), got.schema.size(), &rules, nullptr, nullptr), DTS_OK);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < got.schema.size()) {
    const size_t end = got.schema.find('\n', at);
    lines.push_back(got.schema.substr(at, end - at));
    at = end + 1;
  }
  size_t sections = 0;
  ASSERT_GT(dts_rule_count(rules), 50u);
  for (size_t i = 0; i < dts_rule_count(rules); ++i) {
    dts_rule r;
    ASSERT_EQ(dts_rule_at(rules, i, &r), DTS_OK);
    char line[1024];
    ASSERT_LT(dts_format_rule(&r, line, sizeof line), sizeof line);
    EXPECT_EQ(lines[static_cast<size_t>(r.line - 1)], line);
    // The line before is its evidence.
    EXPECT_EQ(lines[static_cast<size_t>(r.line - 2)].compare(0, 2, "# "), 0) << line;
    if (r.option == nullptr) ++sections;
  }
  EXPECT_GT(sections, 3u);
  dts_free(rules);
}

// A named section in every tree, and a type in every tree, over at least
// the minimum of trees, are required sections.
TEST(InferRequired, SectionsInEveryTree) {
  scratch_dir root;
  for (const char *t : {"a", "b", "c"})
    write_tree(root, t, {{"network", std::string("config interface 'lan'\nconfig interface '") + t +
                                         "'\nconfig route\n\toption target '10.0.0.0/8'\n"}});
  root.write("c/network", "config interface 'lan'\nconfig interface 'c'\n");
  const inferred got = run_infer({root.at("a"), root.at("b"), root.at("c")});
  EXPECT_NE(got.schema.find("\nnetwork.lan required\n"), std::string::npos) << got.schema;
  EXPECT_NE(got.schema.find("\nnetwork.@interface required\n"), std::string::npos);
  EXPECT_EQ(got.schema.find("network.a required"), std::string::npos);
  EXPECT_EQ(got.schema.find("network.@route required"), std::string::npos);  // c has none
  const inferred two = run_infer({root.at("a"), root.at("b")});
  EXPECT_EQ(two.schema.find("network.lan required"), std::string::npos);  // fewer than 3 trees
  for (const char *t : {"a", "b", "c"}) EXPECT_EQ(violations(got.schema, root.at(t)), 0) << t;
  // The rule catches a tree without it.
  write_tree(root, "d", {{"network", "config interface 'wan'\n"}});
  EXPECT_GT(violations(got.schema, root.at("d")), 0);
}

}  // namespace

namespace {

// The committed fixture trees are the generator's faulty fleet of six
// devices of seed 7 (bench/device_trees 6 DIR 7 --faulty; device-04 holds
// the faults): a change to the generator shows here.
TEST(InferFixtures, TheCommittedTreesAreTheGeneratorsOwn) {
  const std::vector<fleet_device> fleet = make_fleet(6, 7, true);
  for (int i = 1; i <= 6; ++i) {
    const device_tree &t = fleet[static_cast<size_t>(i - 1)].tree;
    EXPECT_EQ(fleet[static_cast<size_t>(i - 1)].faults.size(), i == 4 ? 2u : 0u) << i;
    const std::string dir = std::string(DTCHECK_FIXTURES) + "/infer/device-0" + std::to_string(i);
    for (const tree_package &p : t.packages) {
      const std::string path = dir + "/" + p.name;
      FILE *f = fopen(path.c_str(), "rb");
      ASSERT_NE(f, nullptr) << path;
      std::string text;
      char buffer[4096];
      size_t got;
      while ((got = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
      fclose(f);
      EXPECT_EQ(text, t.text(p)) << path;
    }
  }
}

}  // namespace

namespace {

// The reviewer's table (tests/fixtures/infer/review.tsv) on the schema of
// 200 generated devices, 10 of them broken: most rules good, the planted
// faults reported as outliers, few others. The benchmark gives the figures.
TEST(InferQuality, AFleetOf200AgainstTheReviewersTable) {
  const std::map<std::string, review_row> review = read_review(std::string(DTCHECK_FIXTURES) + "/infer/review.tsv");
  ASSERT_GT(review.size(), 150u);
  scratch_dir root;
  std::vector<std::string> dirs;
  const std::vector<fleet_device> fleet = make_fleet(200, 1, true);
  size_t planted = 0;
  for (size_t i = 0; i < fleet.size(); ++i) {
    root.mkdir("t" + std::to_string(i));
    fleet[i].tree.write(root.at("t" + std::to_string(i)));
    dirs.push_back(root.at("t" + std::to_string(i)));
    planted += fleet[i].faults.size();
  }
  const inferred got = run_infer(dirs);
  int judged = 0, good = 0;
  for (const auto &[path, rule] : rules_of_text(got.schema)) {
    ASSERT_EQ(review.count(path), 1u) << path << " is not in the review table";
    ++judged;
    if (judge_rule(review.at(path), rule) == REVIEW_GOOD) ++good;
  }
  EXPECT_GE(judged, 180);
  EXPECT_GE(good * 100, judged * 80) << good << " of " << judged;
  // Each planted fault's value is among the outliers, but the SSID's,
  // which no length bound the trees give takes.
  size_t named = 0, lines = 0;
  for (size_t i = 0; i < fleet.size(); ++i)
    for (const planted_fault &f : fleet[i].faults) {
      const std::string where = "dtcheck: outlier: " + dirs[i] + "/" + (f.package.empty() ? "" : f.package + ":");
      const std::string what = f.missing ? "." + f.option + " missing" : "'" + f.value + "' is not";
      bool found = false;
      for (size_t at = 0; !found && (at = got.errors.find(where, at)) != std::string::npos; ++at)
        found = got.errors.substr(at, got.errors.find('\n', at) - at).find(what) != std::string::npos;
      if (found) ++named;
    }
  for (size_t at = 0; (at = got.errors.find('\n', at)) != std::string::npos; ++at) ++lines;
  EXPECT_GE(named * 100, planted * 80) << named << " of " << planted << "\n" << got.errors;
  // Each fault is one line or a few (a renamed section's old name in each
  // place that used it); others are false alarms: at most 1 per 20 devices.
  EXPECT_LE(lines, planted * 2 + fleet.size() / 20) << got.errors;
}

}  // namespace
