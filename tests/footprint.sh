#!/bin/bash
# What each piece a device carries loads (text, data and bss, as `size`
# counts them) against its budget on that target, and its stripped file.
# Prints one Markdown row per piece; fails when a piece is over its budget.
#   tests/footprint.sh TARGET BUILD_DIR [BINUTILS_PREFIX]
# TARGET names a budget column below: mips (32-bit big-endian, glibc,
# RelWithDebInfo), aarch64 (glibc, RelWithDebInfo) or musl (x86-64,
# MinSizeRel, the tools static). The prefix names the target's binutils,
# e.g. mips-linux-gnu-.
# A budget is raised only on purpose, with the reason in the commit: each
# holds some 5 % to 10 % over the figure when it was set (the README's
# device section gives the figures and the headroom).
set -eu
target=$1 build=$2 prefix=${3:-}
size_tool=${prefix}size strip_tool=${prefix}strip

# piece | file in the build | budget in bytes on mips, aarch64, musl
budgets=(
  "libdtcheck.so|libdtcheck.so|49152|49152|40960"
  "libdtcheck-schema.so|libdtcheck-schema.so|176128|167936|131072"
  "libdtcheck-uci.so|libdtcheck-uci.so|32768|32768|24576"
  "dtcheck|dtcheck|329728|299008|299008"
  "dtcheck (device profile)|dtcheck-device|253952|229376|237568"
)
case $target in
  mips) column=2 ;;
  aarch64) column=3 ;;
  musl) column=4 ;;
  *) echo "footprint: unknown target '$target' (mips, aarch64, musl)" >&2; exit 2 ;;
esac

stripped=$(mktemp)
trap 'rm -f "$stripped"' EXIT
over=0
echo "| target | piece | loaded | budget | headroom | stripped file |"
echo "|---|---|---|---|---|---|"
for row in "${budgets[@]}"; do
  IFS='|' read -r -a field <<<"$row"
  piece=${field[0]} file=$build/${field[1]} budget=${field[$column]}
  [ -f "$file" ] || { echo "footprint: $file is missing" >&2; exit 1; }
  loaded=$("$size_tool" "$file" | awk 'NR == 2 {print $4}')
  "$strip_tool" -o "$stripped" "$file"
  echo "| $target | $piece | $loaded | $budget | $((budget - loaded)) | $(stat -c %s "$stripped") |"
  if [ "$loaded" -gt "$budget" ]; then
    echo "footprint: $piece on $target loads $loaded bytes, over its budget of $budget" >&2
    over=1
  fi
done
exit $over
