// What each datatype name means, for the tool's --list and its manual page:
// one row per registry row, in the registry's order (registry.cpp checks the
// names at compile time). Included by the tool only, so the library carries
// none of this text.
#pragma once

#include "engine/context.h"

struct dt_description {
  const char *name;
  const char *arguments;  // the call as written, optional parts in brackets
  const char *meaning;
};

inline constexpr dt_description dt_vocabulary[DT_CHECKER_COUNT] = {
    {"or", "or(type, ...)", "any argument matches; tried in order, the first that matches decides"},
    {"and", "and(type, ...)", "every argument matches; tried in order up to the first that fails"},
    {"not", "not(type)", "the argument does not match; records no kind of its own"},
    {"neg", "neg(type)",
     "the argument matches the value without one leading \"!\" and the white space after it"},
    {"list", "list(type)", "every piece of the value, split at spaces and tabs, matches the argument"},
    {"min", "min(minimum)", "a whole integer (0x hexadecimal, leading 0 octal) not below minimum"},
    {"max", "max(maximum)", "a whole integer (0x hexadecimal, leading 0 octal) not above maximum"},
    {"range", "range(min, max)", "a whole integer (0x hexadecimal, leading 0 octal) from min to max"},
    {"minlength", "minlength(minimum)", "a text of at least minimum bytes"},
    {"maxlength", "maxlength(maximum)", "a text of at most maximum bytes"},
    {"rangelength", "rangelength(min, max)", "a text of min to max bytes"},
    {"integer", "integer[(base)]",
     "a whole integer in base (default: 0x hexadecimal, leading 0 octal, else decimal), "
     "starting with a digit or \"-\""},
    {"uinteger", "uinteger[(base)]", "a whole integer in base as for integer, starting with a digit"},
    {"float", "float", "a number as strtod reads it: sign, fraction, exponent, hexadecimal, inf, nan"},
    {"ufloat", "ufloat", "a number as for float whose integer part is not negative"},
    {"bool", "bool", "0, off, false, no, disabled, 1, on, true, yes or enabled, in any letter case"},
    {"string", "string[(min[, max])]", "any text, of min to max bytes when they are given"},
    {"hexstring", "hexstring[(min[, max])]",
     "an even number of hexadecimal digits, min to max of them when given"},
    {"ip4addr", "ip4addr", "an IPv4 address in dotted-decimal form"},
    {"ip6addr", "ip6addr", "an IPv6 address in text form, without zone or prefix length"},
    {"ipaddr", "ipaddr", "an IPv4 or an IPv6 address"},
    {"cidr4", "cidr4", "an IPv4 address, optionally with \"/\" and a prefix length up to 32"},
    {"cidr6", "cidr6", "an IPv6 address, optionally with \"/\" and a prefix length up to 128"},
    {"cidr", "cidr", "what cidr4 or cidr6 accepts"},
    {"netmask4", "netmask4", "an IPv4 netmask: ones, then only zeros"},
    {"netmask6", "netmask6", "an IPv6 netmask: ones, then only zeros"},
    {"ipmask4", "ipmask4", "an IPv4 address, optionally with \"/\" and an IPv4 netmask"},
    {"ipmask6", "ipmask6", "an IPv6 address, optionally with \"/\" and an IPv6 netmask"},
    {"ipmask", "ipmask", "what ipmask4 or ipmask6 accepts"},
    {"port", "port", "a decimal port number from 0 to 65535"},
    {"portrange", "portrange", "two port numbers joined by \"-\", the first not above the second"},
    {"macaddr", "macaddr", "an Ethernet address: six groups of 1 or 2 hexadecimal digits and \":\""},
    {"uciname", "uciname", "letters, digits and \"_\" only"},
    {"wpakey", "wpakey", "a WPA key: 64 hexadecimal digits, or a pass phrase of 8 to 63 bytes"},
    {"wepkey", "wepkey",
     "a WEP key, after an optional \"s:\": 10 or 26 hexadecimal digits, or 5 or 13 bytes"},
    {"hostname", "hostname",
     "labels of letters, digits, \"-\" and \"_\" joined by \".\"; each up to 63 bytes, the last "
     "up to 255"},
    {"host", "host", "a hostname, or an IPv4 or IPv6 address"},
    {"network", "network", "a uciname or a host"},
    {"phonedigit", "phonedigit", "the digits 0 to 9 and \"*\", \"#\", \"!\" and \".\" only"},
    {"directory", "directory", "the path of an existing directory"},
    {"device", "device", "the path of an existing character or block device"},
    {"file", "file", "the path of an existing regular file"},
    {"regex", "regex(pattern)",
     "a text the POSIX extended pattern matches, with \"^\" put before it and \"$\" after it"},
    {"uci", "uci(package, section[, option])",
     "in the configuration store: the option's value or one of its list items; with "
     "\"@type\" as section, a section name of that type, or its option's value"},
};
