#!/bin/bash
# Before editing anything here, read CONTRIBUTING.md at the project root.
# dtcheck --infer on the fixture trees (tests/fixtures/infer, six generated
# devices, device-04 with two planted faults): the schema and the outlier
# report of the README and the manual page, the round trip through --schema
# but for the outliers, the same output whatever the order of --confdir,
# skipped files, usage errors.
#   infer_cli_test.sh TOOL FIXTURES
set -u
tool=$1
fixtures=$2
failures=0
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}
cd "$fixtures" || exit 1
five=(--confdir device-01 --confdir device-02 --confdir device-03 --confdir device-04 --confdir device-05)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

out=$("$tool" --infer "${five[@]}" wireless) || fail "wireless: status $?"
[ "$out" = "$(cat expected-wireless.schema)" ] || fail "wireless: $(diff <(echo "$out") expected-wireless.schema)"

six=("${five[@]}" --confdir device-06)
"$tool" --infer "${six[@]}" >"$scratch/s.schema" 2>"$scratch/outliers" || fail "infer: status $?"
[ "$(cat "$scratch/outliers")" = "$(cat expected-outliers.txt)" ] ||
  fail "outliers: $(diff "$scratch/outliers" expected-outliers.txt)"
grep -q "; outliers: 1 of 29 in 1 of 6 trees; decided: outlier share$" "$scratch/s.schema" || fail "the evidence counts no outlier"
# Each tree satisfies the schema inferred from the six but for its outliers.
for dir in device-01 device-02 device-03 device-05 device-06; do
  "$tool" --schema "$scratch/s.schema" --confdir "$dir" >/dev/null || fail "round trip: $dir violates its own schema"
done
outlier="device-04/firewall:74: firewall.@rule[2].dest_port: '6100-6000' is not or(port, portrange): the first port 6100 is above the second 6000 (as portrange)"
# Every rule inferred from the six is used by one of them: no warning, and
# the one violation is the outlier.
out=$("$tool" --schema "$scratch/s.schema" "${six[@]}")
[ $? = 1 ] && [ "$out" = "$outlier" ] || fail "round trip: the six together: $out"
# One device alone leaves rules of the others unused: warnings after its
# violations, its outlier.
out=$("$tool" --schema "$scratch/s.schema" --confdir device-04)
status=$?
[ $status = 1 ] || fail "device-04: its outlier is no violation ($status)"
violations=$(echo "$out" | grep -v ': warning: .*: unused rule: ')
[ "$violations" = "$outlier" ] || fail "device-04: $violations"
unused=$(echo "$out" | grep -c ': warning: .*: unused rule: ')
[ "$unused" -gt 0 ] || fail "device-04: no unused rule told"
echo "$out" | tail -n "$unused" | grep -qv ': unused rule: ' && fail "device-04: unused rules not last"
# As JSON, one object a line on standard error; the schema is the same.
"$tool" --infer --json "${six[@]}" >"$scratch/j.schema" 2>"$scratch/json" || fail "json: status $?"
cmp -s "$scratch/j.schema" "$scratch/s.schema" || fail "json: another schema"
grep -qx '{"file":"device-04/firewall","line":74,"package":"firewall","section":null,"type":"rule","index":2,"option":"dest_port","value":"6100-6000","rule":"or(port, portrange)","outliers":1,"values":29,"outlier_trees":1,"trees":6}' \
  "$scratch/json" || fail "json: $(cat "$scratch/json")"
# The faulty device against the schema of the five others: its faults.
"$tool" --infer --confdir device-01 --confdir device-02 --confdir device-03 --confdir device-05 --confdir device-06 \
  >"$scratch/o.schema" 2>/dev/null
out=$("$tool" --schema "$scratch/o.schema" --confdir device-04)
status=$?
[ $status = 1 ] || fail "device-04: status $status"
violations=$(echo "$out" | grep -v ': warning: .*: unused rule: ')
[ "$violations" = "$(cat expected-04.txt)" ] || fail "device-04: $(diff <(echo "$violations") expected-04.txt)"

backward=$("$tool" --infer --confdir device-06 --confdir device-05 --confdir device-04 --confdir device-03 --confdir device-02 --confdir=device-01 2>/dev/null)
[ "$backward" = "$(cat "$scratch/s.schema")" ] || fail "order of --confdir changes the schema"

# A malformed file is told with its line and left out; the rest is inferred.
cp -r device-01 "$scratch/broken"
printf "config interface 'x'\n\toption proto 'static\n" >"$scratch/broken/network"
out=$("$tool" --infer --confdir "$scratch/broken" 2>"$scratch/errors")
status=$?
[ $status = 1 ] || fail "malformed: status $status"
grep -qx "dtcheck: $scratch/broken/network:2: unterminated quote" "$scratch/errors" || fail "malformed: $(cat "$scratch/errors")"
# A quote left open far above where the file fails is named where it opened.
printf "config interface 'x'\n\toption proto 'static\n\toption ipaddr '10.0.0.1'\nconfig interface 'y'\n\toption a b c\n" \
  >"$scratch/broken/network"
"$tool" --infer --confdir "$scratch/broken" >/dev/null 2>"$scratch/errors"
grep -qx "dtcheck: $scratch/broken/network:4: unterminated quote; the quote opened at line 2 runs past its line" \
  "$scratch/errors" || fail "malformed, runaway quote: $(cat "$scratch/errors")"
# Every line of standard error is the tool's.
grep -v '^dtcheck: ' "$scratch/errors" && fail "infer: a line of standard error without 'dtcheck: '"
grep -q '^network\.' <<<"$out" && fail "malformed: network rules written"
grep -q '^wireless\.@wifi-iface\.ssid ' <<<"$out" || fail "malformed: the other packages are not inferred"

# Trees that give no rule (none at all, sections only, every option empty
# somewhere) never end with status 0 and a schema that --schema refuses: the
# comments are written, standard error says why, status 2.
mkdir -p "$scratch/norule/empty" "$scratch/norule/sections" "$scratch/norule/blank"
printf "config iface 'a'\nconfig iface 'b'\n" >"$scratch/norule/sections/p"
printf "config iface 'a'\n\toption v ''\nconfig iface 'b'\n\toption v 'x'\n" >"$scratch/norule/blank/p"
for tree in empty sections blank; do
  "$tool" --infer --confdir "$scratch/norule/$tree" >"$scratch/norule.schema" 2>"$scratch/norule.err"
  status=$?
  [ $status = 2 ] || fail "no rule from $tree: status $status"
  grep -qx 'dtcheck: --infer: the trees give no rule, and --schema refuses a schema without one (what was seen is written as comments)' \
    "$scratch/norule.err" || fail "no rule from $tree: $(cat "$scratch/norule.err")"
  grep -q '^# inferred by dtcheck --infer' "$scratch/norule.schema" || fail "no rule from $tree: nothing written"
  "$tool" --schema "$scratch/norule.schema" --confdir "$scratch/norule/$tree" >/dev/null 2>&1
  [ $? = 2 ] || fail "no rule from $tree: --schema takes it after all"
done

# Usage errors, and a schema that cannot be written.
for args in "--infer --min-sections 0" "--infer --min-sections x" "--min-sections 3 int 5" "--infer --schema f" \
            "--infer --strict" "--infer bad/name"; do
  # shellcheck disable=SC2086
  "$tool" $args --confdir device-01 >/dev/null 2>&1
  [ $? = 2 ] || fail "usage: '$args' is no usage error"
done
if [ -w /dev/full ]; then
  "$tool" --infer --confdir device-01 >/dev/full 2>/dev/null
  [ $? = 2 ] || fail "a full disk is not exit status 2"
fi
"$tool" --help | grep -q -- '--infer' || fail "--help does not name --infer"

[ $failures = 0 ] && echo "infer cli ok"
exit $((failures != 0))
