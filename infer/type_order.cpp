/*
 * Holds the constant tables that rank datatypes for inference and proves them consistent while
 * compiling. One table lists the rows in the order they are tried, the other the names kept out of
 * it, each with its reason. The helpers run inside the static_asserts: the names of both tables
 * are looked up in the vocabulary, so a misspelt one stops the build instead of going unnoticed at
 * run time. At run time there is only a linear lookup from a name to its row number. Position is
 * the ranking, so moving a row changes both that number and which type is preferred.
 */
#include "infer/type_order.h"

#include <string.h>

#include "engine/vocabulary.h"

// The evidence column lets a value fall through: 80 fits port, but unless the option is named for
// a port the search goes on to uinteger. The extern declarations in the header give these
// constexpr tables external linkage, which they would lack without that include.
constexpr type_order_row type_order[] = {
    {"bool", false, "ten words and 0 and 1, which every number type also takes", NEEDS_BOOL_WORDS},
    {"port", false, "a uinteger of at most 65535, written in decimal", NEEDS_PORT_NAME},
    {"uinteger", false, "an integer without a sign", NEEDS_FIT},
    {"integer", false, "a whole number, which float also takes", NEEDS_FIT},
    {"ufloat", false, "a float that is not negative", NEEDS_FIT},
    {"float", false, "any number; before the name types, which take digits too", NEEDS_FIT},
    {"portrange", false, "two ports and a dash, which hostname also takes", NEEDS_PORT_NAME},
    {"or(port, portrange)", false, "a port or a range of them, as firewall rules take either", NEEDS_PORT_NAME},
    {"macaddr", false, "six hexadecimal pairs: taken by no other row, so first of the addresses", NEEDS_FIT},
    {"netmask4", false, "an ip4addr of leading ones", NEEDS_FIT},
    {"ip4addr", false, "a cidr4, ipmask4 and host without a prefix", NEEDS_FIT},
    {"netmask6", false, "an ip6addr of leading ones", NEEDS_FIT},
    {"ip6addr", false, "a cidr6, ipmask6 and host without a prefix", NEEDS_FIT},
    {"ipaddr", false, "either family, before the forms with a prefix", NEEDS_FIT},
    {"cidr4", false, "an IPv4 address with an optional prefix length", NEEDS_FIT},
    {"cidr6", false, "an IPv6 address with an optional prefix length", NEEDS_FIT},
    {"cidr", false, "either family with a prefix length", NEEDS_FIT},
    {"ipmask4", false, "an IPv4 address with an optional netmask", NEEDS_FIT},
    {"ipmask6", false, "an IPv6 address with an optional netmask", NEEDS_FIT},
    {"ipmask", false, "either family with a netmask", NEEDS_FIT},
    {"hexstring", false, "pairs of hexadecimal digits, which uciname also takes", NEEDS_HEX_DATA},
    {"phonedigit", false, "digits and * # ! . only", NEEDS_FIT},
    {"uciname", true, "letters, digits and _, which hostname and network also take", NEEDS_NAMES},
    {"hostname", true, "labels joined by dots: a host that is no address", NEEDS_NAMES},
    {"host", true, "a hostname or an address, which network also takes", NEEDS_NAMES},
    {"network", true, "a uciname or a host", NEEDS_NAMES},
    {"string", true, "any text: the last row, taken by every value that is not empty", NEEDS_FIT},
};
constexpr int32_t type_order_count = sizeof type_order / sizeof type_order[0];

constexpr left_out_row type_order_left_out[] = {
    {"or", "a combinator: enumerations are written with it"},
    {"and", "a combinator"},
    {"not", "a combinator"},
    {"neg", "a combinator"},
    {"list", "a combinator: list options are written with it"},
    {"min", "needs a bound, which a few values cannot fix"},
    {"max", "needs a bound, which a few values cannot fix"},
    {"range", "needs bounds, which a few values cannot fix"},
    {"minlength", "needs a bound, which a few values cannot fix"},
    {"maxlength", "needs a bound, which a few values cannot fix"},
    {"rangelength", "needs bounds, which a few values cannot fix"},
    {"regex", "needs a pattern"},
    {"wpakey", "any text of 8 to 63 bytes is one: a length that fits is no evidence of a key (string(min, max) says it)"},
    {"wepkey", "any text of 5 or 13 bytes is one, so short names would match by chance"},
    {"directory", "asks this machine's file system, not the tree's"},
    {"device", "asks this machine's file system, not the tree's"},
    {"file", "asks this machine's file system, not the tree's"},
    {"uci", "references are found from the trees themselves"},
};
constexpr int32_t type_order_left_out_count = sizeof type_order_left_out / sizeof type_order_left_out[0];

namespace {

// A loop because strcmp is not a constant expression by the standard. It stops at the first
// difference or at the end of a: "min" against "minlength" stops with '\0' against 'l' and answers
// false.
constexpr bool same(const char *a, const char *b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// A bare name, or a union of rows before it (whose names are checked there).
constexpr bool in_vocabulary(const char *name) {
  // A parenthesis marks a union, and just one spelling is accepted: another union row fails the
  // build until it is added here.
  for (const char *at = name; *at != '\0'; ++at)
    if (*at == '(') return same(name, "or(port, portrange)");
  for (const dt_description &d : dt_vocabulary)
    if (same(d.name, name)) return true;
  return false;
}

// Every name is the vocabulary's; the test holds that every vocabulary row
// is in one table or the other.
constexpr bool all_known() {
  for (const type_order_row &r : type_order)
    if (!in_vocabulary(r.name)) return false;
  for (const left_out_row &r : type_order_left_out)
    if (!in_vocabulary(r.name)) return false;
  return true;
}
static_assert(all_known(), "every datatype of the order is in the vocabulary");
// The 27 rows take bits 0 to 26 of such a mask.
static_assert(type_order_count <= 64, "a row is a bit of a 64-bit mask");
// string needs no evidence beyond the fit, so a row behind it could win only where string itself
// does not fit.
static_assert(same(type_order[type_order_count - 1].name, "string"), "string takes any value: last");

}  // namespace

// Compares whole names, so a union is found only in its exact spelling. Left-out names such as
// "list" answer -1 just as unknown ones do, so test the result before indexing with it.
int32_t type_order_find(const char *name) {
  for (int32_t row = 0; row < type_order_count; ++row)
    if (strcmp(type_order[row].name, name) == 0) return row;
  return -1;
}
