// Before editing anything here, read CONTRIBUTING.md at the project root.
// The one table of datatypes. Every row gives a name, its handler, the kind
// it records, whether it reads the configuration store, what it does with
// its arguments, the call as written and what it accepts. The registry
// (checkers/registry.cpp), the row counts and special rows below, the tool's
// --list and its trace all expand this list; no other file writes a row
// number. A new datatype is its handler, its row here and its entry in the
// manual page (a test compares the page with this table).
#pragma once

#include <stdint.h>

#include <dtcheck.h>

// What a call does with its arguments. Only combinators evaluate them.
enum dt_combinator : int8_t {
  // Every row from "min" on carries this value and names an explainer, while the five rows before
  // them are combinators and give null there. Because so many rows share it, only_row would answer
  // -1 for it, so it can't be used to pick out one row. Arguments of such a call are literals,
  // which a handler gets through dt_arg_int or dt_arg_text; both return false for a nested call in
  // that place.
  DT_CHECKS_VALUE = 0,  // a checker: reads the value and literal arguments
  // Exactly one row may carry this value: DT_OR_ROW is found by searching for it, and install_root
  // makes that row the root of each compiled expression. With a single argument the "or" adds
  // nothing to the answer, which is why evaluate_in may start at node 1 instead of the root when
  // the root's count is 1.
  DT_ANY,               // the first argument that matches decides
  // No row constant is derived from this value or the ones after it, so unlike DT_ANY the build
  // doesn't require that just one row has it.
  DT_EVERY,             // every argument matches
  // The row's recorded kind is DTR_NONE, which in a dt_checker means that accepting records
  // nothing, so a match of "not" adds no kind to the result by itself.
  DT_INVERTS,           // the argument does not match
  // By the row's text just one "!" goes, with the white space after it: "! 80" is matched as "80",
  // and "!!80" as "!80". The argument reads its text from the context's value pointer, so a
  // handler that moves that pointer must put it back before it returns, or the calls after it
  // would see the shortened text.
  DT_NEGATES,           // the argument matches the value without a leading "!"
  // For example, list(port) on "80 443" asks the argument about "80" and then about "443". The
  // rule of restoring the context's value pointer holds here too, since the argument sees one
  // piece at a time while later calls need the whole value.
  DT_EACH_PIECE,        // every piece of the value matches the argument
};

// ROW(name, handler, explainer (why the handler rejected, for an observer;
// null for a combinator), kind recorded, reads the store, combinator, call as
// written (optional parts in brackets), meaning)
#define DT_DATATYPES(ROW)                                                                           \
  ROW("or", check_or, nullptr, DTR_NONE, false, DT_ANY, "or(type, ...)",                            \
      "any argument matches; tried in order, the first that matches decides")                       \
  ROW("and", check_and, nullptr, DTR_NONE, false, DT_EVERY, "and(type, ...)",                       \
      "every argument matches; tried in order up to the first that fails")                          \
  ROW("not", check_not, nullptr, DTR_NONE, false, DT_INVERTS, "not(type)",                          \
      "the argument does not match; records no kind of its own")                                    \
  ROW("neg", check_neg, nullptr, DTR_NONE, false, DT_NEGATES, "neg(type)",                          \
      "the argument matches the value without one leading \"!\" and the white space after it")      \
  ROW("list", check_list, nullptr, DTR_NONE, false, DT_EACH_PIECE, "list(type)",                    \
      "every piece of the value, split at spaces and tabs, matches the argument")                   \
  ROW("min", check_min, explain_min, DTR_NUMBER, false, DT_CHECKS_VALUE, "min(minimum)",            \
      "a whole integer (0x hexadecimal, leading 0 octal) not below minimum")                        \
  ROW("max", check_max, explain_max, DTR_NUMBER, false, DT_CHECKS_VALUE, "max(maximum)",            \
      "a whole integer (0x hexadecimal, leading 0 octal) not above maximum")                        \
  ROW("range", check_range, explain_range, DTR_NUMBER, false, DT_CHECKS_VALUE, "range(min, max)",   \
      "a whole integer (0x hexadecimal, leading 0 octal) from min to max")                          \
  ROW("minlength", check_minlength, explain_minlength, DTR_STRING, false, DT_CHECKS_VALUE,          \
      "minlength(minimum)",                                                                         \
      "a text of at least minimum bytes")                                                           \
  ROW("maxlength", check_maxlength, explain_maxlength, DTR_STRING, false, DT_CHECKS_VALUE,          \
      "maxlength(maximum)",                                                                         \
      "a text of at most maximum bytes")                                                            \
  ROW("rangelength", check_rangelength, explain_rangelength, DTR_STRING, false, DT_CHECKS_VALUE,    \
      "rangelength(min, max)",                                                                      \
      "a text of min to max bytes")                                                                 \
  ROW("integer", check_integer, explain_integer, DTR_NUMBER, false, DT_CHECKS_VALUE,                \
      "integer[(base)]",                                                                            \
      "a whole integer in base (default: 0x hexadecimal, leading 0 octal, else decimal), "          \
      "starting with a digit or \"-\"")                                                             \
  ROW("uinteger", check_uinteger, explain_uinteger, DTR_NUMBER, false, DT_CHECKS_VALUE,             \
      "uinteger[(base)]",                                                                           \
      "a whole integer in base as for integer, starting with a digit")                              \
  ROW("float", check_float, explain_float, DTR_NUMBER, false, DT_CHECKS_VALUE, "float",             \
      "a number as strtod reads it: sign, fraction, exponent, hexadecimal, inf, nan")               \
  ROW("ufloat", check_ufloat, explain_ufloat, DTR_NUMBER, false, DT_CHECKS_VALUE, "ufloat",         \
      "a number as for float that, truncated toward zero, is not negative: passes \"-0.5\" and "        \
      "\"-0.999\" (they truncate to 0), fails \"-1\"")                                   \
  ROW("bool", check_bool, explain_bool, DTR_BOOL, false, DT_CHECKS_VALUE, "bool",                   \
      "0, off, false, no, disabled, 1, on, true, yes or enabled, in any letter case")               \
  ROW("string", check_string, explain_string, DTR_STRING, false, DT_CHECKS_VALUE,                   \
      "string[(min[, max])]",                                                                       \
      "any text, of min to max bytes when they are given")                                          \
  ROW("hexstring", check_hexstring, explain_hexstring, DTR_STRING, false, DT_CHECKS_VALUE,          \
      "hexstring[(min[, max])]",                                                                    \
      "an even number of hexadecimal digits, min to max of them when given")                        \
  ROW("ip4addr", check_ip4addr, explain_ip4addr, DTR_STRING, false, DT_CHECKS_VALUE, "ip4addr",     \
      "an IPv4 address in dotted-decimal form")                                                     \
  ROW("ip6addr", check_ip6addr, explain_ip6addr, DTR_STRING, false, DT_CHECKS_VALUE, "ip6addr",     \
      "an IPv6 address in text form, without zone or prefix length")                                \
  ROW("ipaddr", check_ipaddr, explain_ipaddr, DTR_STRING, false, DT_CHECKS_VALUE, "ipaddr",         \
      "an IPv4 or an IPv6 address")                                                                 \
  ROW("cidr4", check_cidr4, explain_cidr4, DTR_STRING, false, DT_CHECKS_VALUE, "cidr4",             \
      "an IPv4 address, optionally with \"/\" and a prefix length up to 32 as strtoul reads it "      \
      "(white space and a sign before it, or nothing at all): passes \"10.0.0.0/\", "                 \
      "\"10.0.0.0/ 8\" and \"10.0.0.0/+08\", fails \"10.0.0.0/33\" and \"10.0.0.0/8 \"")                        \
  ROW("cidr6", check_cidr6, explain_cidr6, DTR_STRING, false, DT_CHECKS_VALUE, "cidr6",             \
      "an IPv6 address, optionally with \"/\" and a prefix length up to 128 read as for cidr4: "     \
      "passes \"::/\" and \"::/ 64\", fails \"::/129\"")                       \
  ROW("cidr", check_cidr, explain_cidr, DTR_STRING, false, DT_CHECKS_VALUE,                         \
      "cidr", "what cidr4 or cidr6 accepts")                                                        \
  ROW("netmask4", check_netmask4, explain_netmask4, DTR_STRING, false, DT_CHECKS_VALUE, "netmask4", \
      "an IPv4 netmask: ones, then only zeros")                                                     \
  ROW("netmask6", check_netmask6, explain_netmask6, DTR_STRING, false, DT_CHECKS_VALUE, "netmask6", \
      "an IPv6 netmask: ones, then only zeros")                                                     \
  ROW("ipmask4", check_ipmask4, explain_ipmask4, DTR_STRING, false, DT_CHECKS_VALUE, "ipmask4",     \
      "an IPv4 address, optionally with \"/\" and an IPv4 netmask")                                 \
  ROW("ipmask6", check_ipmask6, explain_ipmask6, DTR_STRING, false, DT_CHECKS_VALUE, "ipmask6",     \
      "an IPv6 address, optionally with \"/\" and an IPv6 netmask")                                 \
  ROW("ipmask", check_ipmask, explain_ipmask, DTR_STRING, false, DT_CHECKS_VALUE, "ipmask",         \
      "what ipmask4 or ipmask6 accepts")                                                            \
  ROW("port", check_port, explain_port, DTR_NUMBER, false, DT_CHECKS_VALUE, "port",                 \
      "a decimal port number from 0 to 65535")                                                      \
  ROW("portrange", check_portrange, explain_portrange, DTR_STRING, false, DT_CHECKS_VALUE,          \
      "portrange",                                                                                  \
      "two port numbers joined by \"-\", the first not above the second")                           \
  ROW("macaddr", check_macaddr, explain_macaddr, DTR_STRING, false, DT_CHECKS_VALUE, "macaddr",     \
      "an Ethernet address as ether_aton reads it: six groups of 1 or 2 hexadecimal digits joined "  \
      "by \":\", and nothing after the sixth group's second digit is read: passes "                    \
      "\"00:11:22:33:44:55:66\", \"00:11:22:33:44:55xyz\" and \"00:11:22:33:44:55 \", fails "        \
      "\"00:11:22:33:44:5g\" and \"00-11-22-33-44-55\"")                     \
  ROW("uciname", check_uciname, explain_uciname, DTR_STRING, false, DT_CHECKS_VALUE, "uciname",     \
      "letters, digits and \"_\" only")                                                             \
  ROW("wpakey", check_wpakey, explain_wpakey, DTR_STRING, false, DT_CHECKS_VALUE, "wpakey",         \
      "a WPA key: 64 hexadecimal digits, or a pass phrase of 8 to 63 bytes")                        \
  ROW("wepkey", check_wepkey, explain_wepkey, DTR_STRING, false, DT_CHECKS_VALUE, "wepkey",         \
      "a WEP key, after an optional \"s:\": 10 or 26 hexadecimal digits, or 5 or 13 bytes")         \
  ROW("hostname", check_hostname, explain_hostname, DTR_STRING, false, DT_CHECKS_VALUE, "hostname", \
      "labels of letters, digits, \"-\" and \"_\" joined by \".\"; each up to 63 bytes, the last "  \
      "up to 255; digits alone make a label, so passes \"192.168.1.300\", which is no IPv4 address")                                                                                  \
  ROW("host", check_host, explain_host, DTR_STRING, false, DT_CHECKS_VALUE, "host",                 \
      "a hostname, or an IPv4 or IPv6 address: passes \"192.168.1.300\", a hostname")                                                     \
  ROW("network", check_network, explain_network, DTR_STRING, false, DT_CHECKS_VALUE,                \
      "network", "a uciname or a host")                                                             \
  ROW("phonedigit", check_phonedigit, explain_phonedigit, DTR_STRING, false, DT_CHECKS_VALUE,       \
      "phonedigit",                                                                                 \
      "the digits 0 to 9 and \"*\", \"#\", \"!\" and \".\" only")                                   \
  ROW("directory", check_directory, explain_directory, DTR_STRING, false, DT_CHECKS_VALUE,          \
      "directory",                                                                                  \
      "the path of an existing directory")                                                          \
  ROW("device", check_device, explain_device, DTR_STRING, false, DT_CHECKS_VALUE, "device",         \
      "the path of an existing character or block device")                                          \
  ROW("file", check_file, explain_file, DTR_STRING, false, DT_CHECKS_VALUE, "file",                 \
      "the path of an existing regular file")                                                       \
  ROW("regex", check_regex, explain_regex, DTR_STRING, false, DT_CHECKS_VALUE, "regex(pattern)",    \
      "a text the POSIX extended pattern matches, with \"^\" put before it and \"$\" after it")     \
  ROW("uci", check_uci, explain_uci, DTR_STRING, true, DT_CHECKS_VALUE,                             \
      "uci(package, section[, option])",                                                            \
      "in the configuration store: the option's value or one of its list items; with "              \
      "\"@type\" as section, a section name of that type, or its option's value")

namespace dt_datatype_rows {

// The parameters must match the eight columns of ROW in number and order; a column added to the
// table has to be added here and in each other expansion. Only one column survives, so the handler
// and explainer names vanish before the compiler sees them and this header needs no declarations
// for them. The comma at the end separates the array elements, and an initializer list allows the
// one left after the last row.
#define DT_ROW_COMBINATOR(name, handler, explainer, result, store, combinator, arguments, meaning) combinator,
// The store column must be a plain true or false, since it lands unchanged in an array of bool.
#define DT_ROW_READS_STORE(name, handler, explainer, result, store, combinator, arguments, meaning) store,
// An element's index is its row number, the same one dt_combinator_of gets by subtracting
// dt_checkers from a row pointer: "or" is 0, "and" 1, "min" 5. That holds only while the registry
// keeps the order of this list. The closing all-empty row has no element here, so a pointer to it
// must not be passed to dt_combinator_of, which would index one past the end.
inline constexpr dt_combinator combinator[] = {DT_DATATYPES(DT_ROW_COMBINATOR)};
// Expanded from the same list, so it has as many elements as the combinator array; only_row relies
// on that, as its parameter binds only to an array of exactly COUNT elements.
inline constexpr bool reads_store[] = {DT_DATATYPES(DT_ROW_READS_STORE)};
#undef DT_ROW_COMBINATOR
#undef DT_ROW_READS_STORE

// Taken from the array's size, so a new row changes it without an edit here. It leaves out the
// closing empty row of the registry: valid row numbers run from 0 to COUNT - 1, and COUNT itself
// is the index of that closing row.
constexpr int32_t COUNT = static_cast<int32_t>(sizeof combinator / sizeof combinator[0]);

// The one row whose `column` holds `value`, or -1 when none or more do.
template <typename Field>
constexpr int32_t only_row(const Field (&column)[COUNT], Field value) {
  // Row 0 is a real answer, as "or" stands there, so "nothing found yet" has to be a negative
  // number and the tests on it compare with 0 by sign, not by truth.
  int32_t found = -1;
  // The scan goes on after a match instead of returning at once, because a later row with the same
  // value must turn the answer into -1.
  for (int32_t row = 0; row < COUNT; ++row) {
    if (column[row] != value) continue;
    // A second match. If "and" were also marked DT_ANY, row 0 would set found to 0 and row 1 would
    // return -1 here, and the assertion on DT_OR_ROW would stop the build rather than let the
    // first row win silently.
    if (found >= 0) return -1;
    found = row;
  }
  // With the table as it stands, DT_ANY gives 0, and true in the store column gives COUNT - 1,
  // since "uci" is the last row.
  return found;
}

}  // namespace dt_datatype_rows

// How many rows the registry has (an all-empty row closes it).
constexpr int32_t DT_CHECKER_COUNT = dt_datatype_rows::COUNT;
// The root of every compiled expression is a call of "or".
constexpr int32_t DT_OR_ROW = dt_datatype_rows::only_row(dt_datatype_rows::combinator, DT_ANY);
// Only "uci" reads the store, so only an expression that calls it opens a
// store context.
constexpr int32_t DT_UCI_ROW = dt_datatype_rows::only_row(dt_datatype_rows::reads_store, true);
// install_root takes the address of dt_checkers[DT_OR_ROW] without a check of its own, so -1 would
// point before the registry. This fails both when no row is marked DT_ANY and when two are.
static_assert(DT_OR_ROW >= 0, "one row combines its arguments as \"or\" does");
// calls_store and run_bare_name decide whether to open a store context by comparing a row with
// this single one. A second row that reads the store would run with a null config whenever "uci"
// is not called as well, so marking one stops the build here until those two tests can recognize
// more than one row.
static_assert(DT_UCI_ROW >= 0, "one row reads the store");

// What the call of row `row` does with its arguments.
constexpr dt_combinator dt_row_combinator(int32_t row) { return dt_datatype_rows::combinator[row]; }
