#!/bin/bash
# The library exports dt_parse and nothing else, carries its SONAME, and
# needs no C++ runtime; the store exports only its uci_ calls.
set -eu
lib=$1 store=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

exported=$(nm -D --defined-only "$lib" | awk '$2 ~ /[TtWwDdBbRrVv]/ {print $3}' | sed 's/@.*//' | sort -u)
[ "$exported" = "dt_parse" ] || fail "libdtcheck exports: $exported"
readelf -d "$lib" | grep -q 'SONAME.*\[libdtcheck.so.1\]' || fail "SONAME is not libdtcheck.so.1"
needed=$(readelf -d "$lib" "$store" | awk '/NEEDED/ {print $5}' | tr -d '[]' | sort -u)
for lib_needed in $needed; do
  case $lib_needed in
    libc.so.*|libdtcheck-uci.so.1|ld-linux*) ;;
    libasan*|libubsan*|libtsan*) ;;  # sanitizer builds
    *) fail "unexpected run-time dependency $lib_needed" ;;
  esac
done
store_exports=$(nm -D --defined-only "$store" | awk '$2 ~ /[TtWw]/ {print $3}' | grep -v '^uci_' || true)
[ -z "$store_exports" ] || fail "the store exports: $store_exports"
echo "exports ok"
