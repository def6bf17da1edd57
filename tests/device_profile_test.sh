#!/bin/bash
# The tool's device profile: the build-host modes (--infer, a fleet of
# stores) are refused as usage errors with their reason and nothing on
# standard output; what it keeps answers as the full tool does, byte for
# byte, when the full tool is named too.
#   device_profile_test.sh DEVICE_TOOL [FULL_TOOL]
set -u
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
device=$(absolute "$1") full=${2:+$(absolute "$2")}
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/fixtures/schema
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' "$fixtures/config" "$fixtures/config" >"$work/dirs"

# refused NAME PHRASE -- ARGS...: exit status 2, the phrase on standard
# error, nothing on standard output.
refused() {
  local name=$1 phrase=$2
  shift 3
  (cd "$fixtures" && "$device" "$@") >"$work/out" 2>"$work/err"
  local status=$?
  [ "$status" = 2 ] || fail "$name: status $status (want 2)"
  [ ! -s "$work/out" ] || fail "$name: wrote [$(cat "$work/out")] on standard output"
  grep -q -- "$phrase" "$work/err" || fail "$name: standard error [$(cat "$work/err")] lacks [$phrase]"
}
refused infer "is not in the device build" -- --infer --confdir config
refused infer-package "is not in the device build" -- --infer --confdir config network
refused two-confdirs "is not in the device build" -- --schema network-device.schema --confdir config --confdir config
refused confdir-from "is not in the device build" -- --schema network-device.schema --confdir-from "$work/dirs"
refused jobs "is not in the device build" -- --schema network-device.schema --confdir config --jobs 2
refused jobs-short "is not in the device build" -- --schema network-device.schema --confdir config -j1

# kept NAME STATUS -- ARGS...: the status, and the full tool's output and status.
kept() {
  local name=$1 want=$2
  shift 3
  (cd "$fixtures" && "$device" "$@") >"$work/device" 2>"$work/device-err"
  local status=$?
  [ "$status" = "$want" ] || fail "$name: status $status (want $want): $(cat "$work/device-err")"
  [ -s "$work/device" ] || [ "$want" = 0 ] || fail "$name: wrote nothing"
  if [ -n "$full" ]; then
    (cd "$fixtures" && "$full" "$@") >"$work/full" 2>"$work/full-err"
    local full_status=$?
    [ "$full_status" = "$status" ] || fail "$name: status $status, the full tool's $full_status"
    cmp -s "$work/device" "$work/full" || fail "$name: output differs from the full tool's"
    cmp -s "$work/device-err" "$work/full-err" || fail "$name: standard error differs from the full tool's"
  fi
}
kept schema 1 -- --schema network-device.schema --confdir config
kept schema-json 1 -- --schema network-device.schema --confdir config --json
kept schema-strict-explain 1 -- --schema network-device.schema --confdir config --strict --explain firewall
kept value 1 -- 'or(port, portrange)' 80 8000-8080 x
kept explain 1 -- --explain "uci('network', '@interface')" lan guest
kept list 0 -- --list port

[ "$failures" = 0 ] || { echo "$failures failed"; exit 1; }
echo "device profile ok"
