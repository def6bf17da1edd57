#!/bin/bash
# dtcheck --schema --format=sarif against the SARIF multitool's validator
# (tests/sarif/package.json, from the npm registry): the fixture tree plain
# and strict, a clean tree, a fleet, hostile names; no error and no warning
# but for the tool's missing informationUri (dtcheck has no home page to
# name). A log that breaks the format must fail it, or the check proves
# nothing.
#   sarif_valid_test.sh TOOL
set -u
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
fixture=$here/fixtures/schema
validator=$here/sarif/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool
if [ ! -x "$validator" ]; then
  echo "the SARIF multitool is not installed here (cd tests/sarif && npm ci)"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
# The validator is a .NET program: no ICU needed for what it reads here.
export DOTNET_SYSTEM_GLOBALIZATION_INVARIANT=1
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# findings NAME: the validator's errors and warnings on $scratch/NAME.sarif
findings() {
  (cd "$scratch" && "$validator" validate "$1.sarif" --output "$1.found.sarif") >"$scratch/$1.said" 2>&1 ||
    echo "the validator failed on $1: $(tail -3 "$scratch/$1.said")"
  grep -E ': (error|warning) [A-Z]+[0-9.A-Za-z]*' "$scratch/$1.said" | grep -v ': warning SARIF2005:'
  [ -s "$scratch/$1.found.sarif" ] || echo "the validator wrote no log for $1"
}
# log NAME STATUS -- COMMAND...: the command's SARIF log, its status checked.
log() {
  local name=$1 want=$2
  shift 3
  "$@" >"$scratch/$name.sarif" 2>"$scratch/$name.err"
  local status=$?
  [ "$status" = "$want" ] || fail "$name: status $status (want $want): $(head -c 300 "$scratch/$name.err")"
  local said
  said=$(findings "$name")
  [ -z "$said" ] || fail "$name: $said"
}

cd "$fixture" || exit 1
log fixture 1 -- "$tool" --schema network-device.schema --confdir config --format=sarif
log strict 1 -- "$tool" --schema network-device.schema --confdir config --format=sarif --strict
mkdir -p "$scratch/tree/clean" "$scratch/tree/h%,:d x"
printf "config system\n\toption hostname 'router'\n" >"$scratch/tree/clean/system"
printf "system.@system.hostname required hostname\nsystem.@system.log_size warning uinteger message 'KiB'\n" \
  >"$scratch/small.schema"
log clean 0 -- "$tool" --schema "$scratch/small.schema" --confdir "$scratch/tree/clean" --format=sarif
printf "config system\n\toption hostname 'a\033]0;x\a\n%%0A'\n\toption log_size '\377'\n" >"$scratch/tree/h%,:d x/system"
cd "$scratch/tree" || exit 1
log fleet 1 -- "$tool" --schema "$scratch/small.schema" --confdir clean --confdir "h%,:d x" \
  --confdir "$scratch/tree/h%,:d x" --confdir "$fixture/config" --format=sarif -j 3

# The check can fail: a result without its message, a log of another version.
sed 's/"message":{"text":[^}]*},//' "$scratch/fixture.sarif" >"$scratch/broken.sarif"
[ -n "$(findings broken)" ] || fail "broken: the validator found nothing in a log whose results lack their message"
sed 's/"version":"2.1.0"/"version":"2.0.9"/' "$scratch/fixture.sarif" >"$scratch/old.sarif"
[ -n "$(findings old)" ] || fail "old: the validator found nothing in a log of version 2.0.9"

if [ $failures -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "SARIF logs: valid"
