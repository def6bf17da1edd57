#!/bin/bash
# Before editing anything here, read CONTRIBUTING.md at the project root.
# dtcheck --infer on the fixture trees (tests/fixtures/infer, six generated
# devices): the schema of the README and the manual page, the round trip
# through --schema, the same output whatever the order of --confdir, skipped
# files, usage errors.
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

"$tool" --infer "${five[@]}" >"$scratch/s.schema" || fail "infer: status $?"
for dir in device-01 device-02 device-03 device-04 device-05; do
  "$tool" --schema "$scratch/s.schema" --confdir "$dir" >/dev/null || fail "round trip: $dir violates its own schema"
done
# Every rule inferred from the five is used by one of them: no warning.
out=$("$tool" --schema "$scratch/s.schema" "${five[@]}")
[ $? = 0 ] && [ -z "$out" ] || fail "round trip: the five together: $out"
# One device alone leaves rules of the others unused: warnings after its
# violations, which the expected file holds.
out=$("$tool" --schema "$scratch/s.schema" --confdir device-06)
status=$?
[ $status = 1 ] || fail "device-06: status $status"
violations=$(echo "$out" | grep -v ': warning: .*: unused rule: ')
[ "$violations" = "$(cat expected-06.txt)" ] || fail "device-06: $(diff <(echo "$violations") expected-06.txt)"
unused=$(echo "$out" | grep -c ': warning: .*: unused rule: ')
[ "$unused" -gt 0 ] || fail "device-06: no unused rule told"
echo "$out" | tail -n "$unused" | grep -qv ': unused rule: ' && fail "device-06: unused rules not last"

backward=$("$tool" --infer --confdir device-05 --confdir device-04 --confdir device-03 --confdir device-02 --confdir=device-01)
[ "$backward" = "$(cat "$scratch/s.schema")" ] || fail "order of --confdir changes the schema"

# A malformed file is told with its line and left out; the rest is inferred.
cp -r device-01 "$scratch/broken"
printf "config interface 'x'\n\toption proto 'static\n" >"$scratch/broken/network"
out=$("$tool" --infer --confdir "$scratch/broken" 2>"$scratch/errors")
status=$?
[ $status = 1 ] || fail "malformed: status $status"
grep -qx "$scratch/broken/network:2: unterminated quote" "$scratch/errors" || fail "malformed: $(cat "$scratch/errors")"
grep -q '^network\.' <<<"$out" && fail "malformed: network rules written"
grep -q '^wireless\.@wifi-iface\.ssid ' <<<"$out" || fail "malformed: the other packages are not inferred"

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
