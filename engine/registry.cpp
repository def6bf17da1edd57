// The vocabulary: one constant row per datatype name, in a fixed order.
#include "checkers.h"

const dt_checker dt_checkers[] = {
    {"or", DTR_NONE, check_or},
    {"and", DTR_NONE, check_and},
    {"not", DTR_NONE, check_not},
    {"neg", DTR_NONE, check_neg},
    {"list", DTR_NONE, check_list},
    {"min", DTR_NUMBER, check_min},
    {"max", DTR_NUMBER, check_max},
    {"range", DTR_NUMBER, check_range},
    {"minlength", DTR_STRING, check_minlength},
    {"maxlength", DTR_STRING, check_maxlength},
    {"rangelength", DTR_STRING, check_rangelength},
    {"integer", DTR_NUMBER, check_integer},
    {"uinteger", DTR_NUMBER, check_uinteger},
    {"float", DTR_NUMBER, check_float},
    {"ufloat", DTR_NUMBER, check_ufloat},
    {"bool", DTR_BOOL, check_bool},
    {"string", DTR_STRING, check_string},
    {"hexstring", DTR_STRING, check_hexstring},
    {"ip4addr", DTR_STRING, check_ip4addr},
    {"ip6addr", DTR_STRING, check_ip6addr},
    {"ipaddr", DTR_STRING, check_ipaddr},
    {"cidr4", DTR_STRING, check_cidr4},
    {"cidr6", DTR_STRING, check_cidr6},
    {"cidr", DTR_STRING, check_cidr},
    {"netmask4", DTR_STRING, check_netmask4},
    {"netmask6", DTR_STRING, check_netmask6},
    {"ipmask4", DTR_STRING, check_ipmask4},
    {"ipmask6", DTR_STRING, check_ipmask6},
    {"ipmask", DTR_STRING, check_ipmask},
    {"port", DTR_NUMBER, check_port},
    {"portrange", DTR_STRING, check_portrange},
    {"macaddr", DTR_STRING, check_macaddr},
    {"uciname", DTR_STRING, check_uciname},
    {"wpakey", DTR_STRING, check_wpakey},
    {"wepkey", DTR_STRING, check_wepkey},
    {"hostname", DTR_STRING, check_hostname},
    {"host", DTR_STRING, check_host},
    {"network", DTR_STRING, check_network},
    {"phonedigit", DTR_STRING, check_phonedigit},
    {"directory", DTR_STRING, check_directory},
    {"device", DTR_STRING, check_device},
    {"file", DTR_STRING, check_file},
    {"regex", DTR_STRING, check_regex},
    {"uci", DTR_STRING, check_uci},
    {nullptr, DTR_NONE, nullptr},
};

const dt_checker *dt_lookup_label(std::string_view label) {
  if (label.empty()) return nullptr;
  for (const dt_checker *row = dt_checkers; row->name != nullptr; ++row) {
    if (row->name[0] != label[0]) continue;
    size_t i = 1;
    while (i < label.size() && row->name[i] == label[i]) ++i;
    if (i == label.size() && row->name[i] == '\0') return row;
  }
  return nullptr;
}
