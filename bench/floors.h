// Before editing anything here, read CONTRIBUTING.md at the project root.
// The floor of each datatype: the bare libc primitive that any checker of it
// has to do at least, with nothing around it.
#pragma once

bool floor_ip4addr(const char *value);
bool floor_ip6addr(const char *value);
bool floor_macaddr(const char *value);
bool floor_port(const char *value);
bool floor_portrange(const char *value);
bool floor_port_or_range(const char *value);
bool floor_integer(const char *value);
bool floor_float(const char *value);
bool floor_hostname(const char *value);
bool floor_cidr4(const char *value);
bool floor_bool(const char *value);
bool floor_bounded(const char *value);
bool floor_ip4_list(const char *value);
// What "regex" did before it had a matcher of its own: regcomp, regexec and
// regfree of the anchored pattern, per value, in the C locale.
bool floor_regex_setting_name(const char *value);
bool floor_regex_version(const char *value);
bool floor_regex_macaddr(const char *value);

// How many addresses of a list a checker must look at: all of them, or those
// up to and including the first that is no address.
int ip4_list_examined(const char *value);
