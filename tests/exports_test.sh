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
# At most 64 KiB once stripped, as shipped; sanitizer builds carry their
# instrumentation and are not measured.
if ! readelf -d "$lib" | grep -Eq 'NEEDED.*lib(asan|ubsan|tsan)'; then
  stripped=$(mktemp)
  trap 'rm -f "$stripped"' EXIT
  strip -o "$stripped" "$lib"
  size=$(stat -c %s "$stripped")
  [ "$size" -le 65536 ] || fail "libdtcheck.so is $size bytes stripped, above 65536"
fi
store_exports=$(nm -D --defined-only "$store" | awk '$2 ~ /[TtWw]/ {print $3}' | grep -v '^uci_' || true)
[ -z "$store_exports" ] || fail "the store exports: $store_exports"
echo "exports ok"
