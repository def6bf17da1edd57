#!/bin/bash
# Before editing anything here, read CONTRIBUTING.md at the project root.
# A fleet in one run: COUNT device trees of VALUES values each (12 rules, as
# the schema benchmark), checked by the tool with --jobs 1 and with one job
# per core, the report written to a file and to /dev/null, back to back,
# ROUNDS times; the median of each, the speed-up, and the trees checked per
# minute with every core; then the library alone over the same trees
# (schema_bench --check-fleet: dts_check_in in one workspace, violations
# counted), and the tool's --jobs 1 per value against it.
#   bench/fleet.sh BUILD_DIR [COUNT [VALUES [ROUNDS]]]
set -eu
build=$1 count=${2:-1000} values=${3:-500} rounds=${4:-5}
cores=$(nproc)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/schema_bench" --write-fleet "$dir" "$count" "$values"
run() {  # run JOBS [SINK]: seconds of one check of the whole fleet, the report to SINK
  local start end status sink=${2:-$dir/out.$1}
  start=$(date +%s.%N)
  status=0
  "$build/dtcheck" --schema "$dir/bench.schema" --confdir-from "$dir/trees" --jobs "$1" >"$sink" || status=$?
  end=$(date +%s.%N)
  [ "$status" = 1 ] || { echo "fleet.sh: dtcheck answered $status" >&2; exit 1; }
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.6f\n", b - a}' 
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
one=() all=() one_null=() all_null=()
for ((round = 0; round < rounds; ++round)); do
  one+=("$(run 1)")
  all+=("$(run "$cores")")
  one_null+=("$(run 1 /dev/null)")
  all_null+=("$(run "$cores" /dev/null)")
done
library=$("$build/schema_bench" --check-fleet "$dir" "$rounds")
cmp -s "$dir/out.1" "$dir/out.$cores" || { echo "fleet.sh: the reports differ with $cores jobs" >&2; exit 1; }
report() {  # report WHERE T1 TN
  awk -v where="$1" -v t1="$2" -v tn="$3" -v n="$count" -v cores="$cores" 'BEGIN {
    printf "  - report to %s: --jobs 1 %.3f s, --jobs %d (every core) %.3f s: %.2fx; %.0f trees a minute on %d cores.\n",
           where, t1, cores, tn, t1 / tn, n * 60 / tn, cores }'
}
printf -- "- Fleet: %d trees of %d values, one schema of 12 rules, dtcheck --schema --confdir-from, median of %d runs:\n" \
  "$count" "$values" "$rounds"
report "a file" "$(printf '%s\n' "${one[@]}" | median)" "$(printf '%s\n' "${all[@]}" | median)"
report /dev/null "$(printf '%s\n' "${one_null[@]}" | median)" "$(printf '%s\n' "${all_null[@]}" | median)"
per_value() {  # per_value WHERE SECONDS: the tool's --jobs 1 per value against the library's
  awk -v where="$1" -v t="$2" -v lib="${library%% *}" -v n=$((count * values)) 'BEGIN {
    printf "  - per value, --jobs 1 with the report to %s: %.1f ns, against %.1f ns for the library alone: %.2fx.\n",
           where, t * 1e9 / n, lib * 1e9 / n, t / lib }'
}
per_value "a file" "$(printf '%s\n' "${one[@]}" | median)"
per_value /dev/null "$(printf '%s\n' "${one_null[@]}" | median)"
