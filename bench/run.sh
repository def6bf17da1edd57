#!/bin/bash
# Before editing anything here, read CONTRIBUTING.md at the project root.
# Builds the benchmark in build-bench and runs it all: dt_parse against the
# floor and the peers, list scaling, the dtcheck tool on standard input, the
# schema check per value, the heap test and the library footprint. Prints a
# Markdown table, also written to build-bench/bench.md.
#   bench/run.sh [ROUNDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build-bench
rounds=${1:-401}

cmake -S "$root" -B "$build" -G Ninja -DDTCHECK_BENCHMARKS=ON -DDTCHECK_TESTS=ON >/dev/null
cmake --build "$build" >/dev/null

# validator.js comes from the lock file; without npm the driver skips it.
if [ ! -d "$here/node_modules/validator" ] && command -v npm >/dev/null; then
  (cd "$here" && npm ci --no-audit --no-fund >/dev/null 2>&1) || true
fi

"$build/dtcheck_bench" --rounds "$rounds" --tool "$build/dtcheck" --bench-dir "$here" \
  --markdown "$build/bench.md" 2>"$build/bench-detail.txt"

{
  "$build/schema_bench" 2>>"$build/bench-detail.txt"
  if "$build/unit_tests" --gtest_filter='Heap.*' >"$build/heap.txt" 2>&1; then
    echo "- Heap: Heap.* tests pass: no allocation in a dt_parse without uci, regex or a list of 256 bytes or more; a store context only for an expression that calls uci; all released; the store's context opens no file."
  else
    echo "- Heap: Heap.* tests FAIL (see $build/heap.txt)."
  fi
  stripped=$(mktemp)
  strip -o "$stripped" "$build/libdtcheck.so"
  size=$(stat -c %s "$stripped")
  rm -f "$stripped"
  needed=$(readelf -d "$build/libdtcheck.so" | awk '/NEEDED/ {print $5}' | tr -d '[]' | paste -sd' ')
  store_needed=$(readelf -d "$build/libdtcheck-uci.so" | awk '/NEEDED/ {print $5}' | tr -d '[]' | paste -sd' ')
  echo "- Footprint: libdtcheck.so $size bytes stripped ($(( (size + 1023) / 1024 )) KiB of 64); needs $needed; libdtcheck-uci.so needs $store_needed."
} | tee -a "$build/bench.md"
