#!/bin/bash
# The library exports dt_parse and nothing else, carries its SONAME, needs no
# C++ runtime and stays small; the store exports only its uci_ calls, at its
# version node. The tool, when named third, needs no C++ runtime either; the
# schema library, when named fourth, exports exactly the calls its version
# script lists, at its version node.
# NM, READELF, STRIP and SIZE name the target's binutils (default: the host's).
set -eu
lib=$1 store=$2 tool=${3:-} schema=${4:-}
nm=${NM:-nm} readelf=${READELF:-readelf} strip=${STRIP:-strip} size_tool=${SIZE:-size}
fail() { echo "FAIL: $*" >&2; exit 1; }

exported=$("$nm" -D --defined-only "$lib" | awk '$2 ~ /[TtWwDdBbRrVv]/ {print $3}' | sed 's/@.*//' | sort -u)
[ "$exported" = "dt_parse" ] || fail "libdtcheck exports: $exported"
"$readelf" -d "$lib" | grep -q 'SONAME.*\[libdtcheck.so.1\]' || fail "SONAME is not libdtcheck.so.1"
needed=$("$readelf" -d "$lib" "$store" $tool $schema | awk '/NEEDED/ {print $5}' | tr -d '[]' | sort -u)
for lib_needed in $needed; do
  case $lib_needed in
    libc.so.*|libdtcheck-uci.so.2|ld-linux*) ;;
    libc.so) ;;  # musl: one file is libc and loader
    libasan*|libubsan*|libtsan*) ;;  # sanitizer builds
    *) fail "unexpected run-time dependency $lib_needed" ;;
  esac
done
# Sanitizer builds carry their instrumentation and are not measured. What a
# device loads (text, data and bss) is at most 48 KiB on every target; the
# file, as shipped stripped, at most 64 KiB where pages are 4 KiB (aarch64
# aligns its segments to 64 KiB, which pads the file).
if ! "$readelf" -d "$lib" | grep -Eq 'NEEDED.*lib(asan|ubsan|tsan)'; then
  loaded=$("$size_tool" "$lib" | awk 'NR == 2 {print $4}')
  [ -n "$loaded" ] && [ "$loaded" -le 49152 ] ||
    fail "libdtcheck.so loads ${loaded:-?} bytes (text, data, bss), above 49152"
  machine=$("$readelf" -h "$lib" | sed -n 's/^ *Machine: *//p')
  stripped=$(mktemp)
  trap 'rm -f "$stripped"' EXIT
  "$strip" -o "$stripped" "$lib"
  file_size=$(stat -c %s "$stripped")
  case $machine in
    *X86-64*) [ "$file_size" -le 65536 ] || fail "libdtcheck.so is $file_size bytes stripped, above 65536" ;;
  esac
  echo "libdtcheck.so on $machine: $loaded bytes loaded, $file_size stripped"
fi
store_exports=$("$nm" -D --defined-only "$store" | awk '$2 ~ /[TtWw]/ {print $3}' | grep -v '^uci_' || true)
[ -z "$store_exports" ] || fail "the store exports: $store_exports"
# ... each at the store's version node.
unversioned=$("$nm" -D --defined-only "$store" | awk '$2 ~ /[TtWw]/ {print $3}' | grep -v '@@DTCHECK_UCI_1$' || true)
[ -z "$unversioned" ] || fail "store calls outside the version node DTCHECK_UCI_1: $unversioned"
if [ -n "$schema" ]; then
  map=$(dirname "$0")/../cmake/dtcheck-schema.map
  # Each call at the node the map lists it under: version 2's, or a later one's.
  want=$(awk '/^[A-Z0-9_.]+ *\{/ {node = $1} /^ *dts_[a-z_]*;$/ {sub(/^ */, ""); sub(/;$/, ""); print $0 "@@" node}' "$map" | sort -u)
  [ -n "$want" ] || fail "no calls listed in $map"
  echo "$want" | grep -q '@@DTCHECK_SCHEMA_2$' || fail "no call at the node DTCHECK_SCHEMA_2 in $map"
  schema_exports=$("$nm" -D --defined-only "$schema" | awk '$2 ~ /[TtWwDdBbRrVv]/ {print $3}' | sort -u)
  [ "$schema_exports" = "$want" ] || fail "libdtcheck-schema exports: $schema_exports"
  "$readelf" -d "$schema" | grep -q 'SONAME.*\[libdtcheck-schema.so.2\]' || fail "SONAME is not libdtcheck-schema.so.2"
fi
echo "exports ok"
