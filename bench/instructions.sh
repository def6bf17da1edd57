#!/bin/bash
# Before editing anything here, read CONTRIBUTING.md at the project root.
# Instructions per dt_parse call, counted by callgrind: the whole call
# (inclusive), the handlers' share and what is left around them. Each figure
# is the difference between a run of 1 call and one of 1 + CALLS calls,
# divided by CALLS, so start-up and the first call's symbol binding drop out.
# The store rows read a small package written for the run; the tool rows
# count the whole dtcheck process per line of standard input. Prints a
# Markdown table.
#   bench/instructions.sh [BUILD_DIR]   (default build-bench)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-bench}
calls=100

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DDTCHECK_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target dtcheck_calls dtcheck_cli >/dev/null
command -v valgrind >/dev/null || { echo "valgrind is missing (apt-get install valgrind)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/config"
printf "config interface 'lan'\n\toption proto 'static'\n\tlist dns '10.0.0.1'\nconfig interface 'wan'\n\toption proto 'dhcp'\n" \
  >"$work/config/network"
export UCI_CONFDIR="$work/config"

# Instructions counted inside the functions matching the patterns, over n calls.
counted() {
  local mode=$1 n=$2 code=$3 value=$4
  shift 4
  local toggles=()
  for pattern in "$@"; do toggles+=("--toggle-collect=$pattern"); done
  if [ "$mode" = tool ]; then
    for ((i = 0; i < n; ++i)); do printf '%s\n' "$value"; done >"$work/lines"
    valgrind --tool=callgrind "${toggles[@]}" --callgrind-out-file="$work/out" \
      "$build/dtcheck" "$code" <"$work/lines" >/dev/null 2>&1 || true
  else
    valgrind --tool=callgrind "${toggles[@]}" --callgrind-out-file="$work/out" \
      "$build/dtcheck_calls" "$code" "$value" "$n" >/dev/null 2>&1
  fi
  awk '/^summary:/ {print $2}' "$work/out"
}

per_call() {
  local mode=$1 code=$2 value=$3
  shift 3
  local one many
  one=$(counted "$mode" 1 "$code" "$value" "$@")
  many=$(counted "$mode" $((calls + 1)) "$code" "$value" "$@")
  echo $(( (many - one + calls / 2) / calls ))
}

# mode (call: one dt_parse; tool: one line through dtcheck) | expression |
# value | the handlers whose share is counted (callgrind patterns)
rows=(
  "call|bool|yes|check_bool(*"
  "call|ip4addr|10.0.0.1|check_ip4addr(*"
  "call|integer|12345|check_integer(*"
  "call|port|8080|check_port(*"
  "call|portrange|8000-8080|check_portrange(*"
  "call|ip6addr|2001:db8::1|check_ip6addr(*"
  "call|macaddr|00:11:22:33:44:55|check_macaddr(*"
  "call|float|-1.5e3|check_float(*"
  "call|hostname|router.lan|check_hostname(*"
  "call|cidr4|10.0.0.0/8|check_cidr4(*"
  "call|uinteger|x|check_uinteger(*"
  "call|range(1, 65535)|8080|check_range(*"
  "call|or(port, portrange)|8000-8080|check_port(*|check_portrange(*"
  "call|or(port, portrange)|80|check_port(*|check_portrange(*"
  "call|min(0)|42|check_min(*"
  "call|rangelength(8, 63)|correcthorse|check_rangelength(*"
  "call|list(ip4addr)|10.0.0.1 10.0.0.2|check_ip4addr(*"
  "call|regex('^[a-z]+\$')|abc|check_regex(*"
  "call|or('on', 'off', bool)|off|"
  "call|uci('network', '@interface')|wan|check_uci(*"
  "call|uci('network', 'lan', 'proto')|static|check_uci(*"
  "call|or(port, uci('network', '@interface'))|lan|check_port(*|check_uci(*"
  "tool|port|8080|check_port(*"
  "tool|ip4addr|10.0.0.1|check_ip4addr(*"
  "tool|range(1, 65535)|8080|check_range(*"
  "tool|or(port, portrange)|8000-8080|check_port(*|check_portrange(*"
  "tool|uci('network', '@interface')|wan|check_uci(*"
)

echo "| expression | value | whole call | handlers | around them |"
echo "|---|---|---|---|---|"
for row in "${rows[@]}"; do
  IFS='|' read -r -a field <<<"$row"
  mode=${field[0]}
  code=${field[1]}
  value=${field[2]}
  handlers=("${field[@]:3}")
  if [ "$mode" = tool ]; then
    whole=$(per_call tool "$code" "$value")
    label="\`$code\` through dtcheck, per line"
  else
    whole=$(per_call call "$code" "$value" 'dt_parse')
    label="\`$code\`"
  fi
  share=0
  [ ${#handlers[@]} -eq 0 ] || share=$(per_call "$mode" "$code" "$value" "${handlers[@]}")
  echo "| $label | $value | $whole | $share | $((whole - share)) |"
done
