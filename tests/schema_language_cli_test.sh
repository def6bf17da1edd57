#!/bin/bash
# dtcheck --schema with the schema language's pieces, end to end: a
# fragment directory with a condition, a warning and its message, a likely
# typo and an unused rule (the run the README and the manual page show),
# the exit statuses of warnings, --fail-on, strict, bad rules as text and
# JSON, and the warning level in SARIF and GitHub output.
#   schema_language_cli_test.sh TOOL
set -u
tool=$1
root=$(cd "$(dirname "$0")/.." && pwd)
fixture=$root/tests/fixtures/schema-language
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() {  # run NAME STATUS -- COMMAND...: output in $scratch/out, errors in $scratch/err
  local name=$1 want=$2
  shift 3
  "$@" >"$scratch/out" 2>"$scratch/err"
  local status=$?
  [ "$status" = "$want" ] || fail "$name: status $status (want $want); stderr: $(head -c 300 "$scratch/err")"
}
same() { diff -u "$2" "$3" >"$scratch/diff" || fail "$1: $(cat "$scratch/diff")"; }

cd "$fixture" || exit 1
# The directory: every *.schema by name; the same as naming the files.
run fragments 1 -- "$tool" --schema schema.d --confdir config
same fragments expected.txt "$scratch/out"
[ -s "$scratch/err" ] && fail "fragments: stderr: $(cat "$scratch/err")"
run files 1 -- "$tool" --schema schema.d/10-network.schema --schema schema.d/20-wireless.schema --confdir config
same files expected.txt "$scratch/out"
cp -r schema.d "$scratch/d"
printf 'network.@interface.proto bogus\n' >"$scratch/d/.hidden.schema"
printf 'not a rule\n' >"$scratch/d/notes.txt"
run hidden-left-out 1 -- "$tool" --schema "$scratch/d" --confdir config
[ "$(sed "s|$scratch/d|schema.d|" "$scratch/out")" = "$(cat expected.txt)" ] || fail "hidden-left-out: $(cat "$scratch/out")"

# The README and the manual page show this very run.
while IFS= read -r line; do
  grep -qF -- "$line" "$root/README.md" || fail "README lacks: $line"
  # The page writes - as \- and ' as \(aq.
  page_line=$(printf '%s' "$line" | sed "s/-/\\\\-/g; s/'/\\\\(aq/g")
  grep -qF -- "$page_line" "$root/cli/dtcheck.1" || fail "the manual page lacks: $page_line"
done <expected.txt

# JSON: every record has its severity, rule file, condition and message.
run json 1 -- "$tool" --schema schema.d --confdir config --json
if command -v jq >/dev/null; then
  jq -e -s 'length == 5 and ([.[] | select(.severity == "warning")] | length) == 3' "$scratch/out" >/dev/null ||
    fail "json: severities: $(cat "$scratch/out")"
  jq -e -s '.[0].condition == "proto '"'"'static'"'"'" and .[0].rule_file == "schema.d/10-network.schema" and
            .[0].rule_line == 3 and .[1].kind == "likely-typo" and .[1].suggestion == "ipaddr" and
            .[3].message == "use psk2 or sae: wep is broken" and .[4].kind == "unused-rule" and
            .[4].suggestion == "@interface"' "$scratch/out" >/dev/null || fail "json: fields: $(cat "$scratch/out")"
fi

# Only warnings: exit 0, unless --fail-on warning; -q answers the same.
printf "wireless.@wifi-iface.encryption warning and(string, not('wep-open'))\nwireless.@wifi-iface.ssid string\n" \
  >"$scratch/warn.schema"
run only-warnings 0 -- "$tool" --schema "$scratch/warn.schema" --confdir config
grep -q "^config/wireless:12: warning: wireless.old.encryption: 'wep-open' is not " "$scratch/out" ||
  fail "only-warnings: $(cat "$scratch/out")"
run fail-on-warning 1 -- "$tool" --schema "$scratch/warn.schema" --confdir config --fail-on warning
run fail-on-error 0 -- "$tool" --schema "$scratch/warn.schema" --confdir config --fail-on=error
run quiet-warnings 0 -- "$tool" -q --schema "$scratch/warn.schema" --confdir config
run quiet-fail-on-warning 1 -- "$tool" -q --schema "$scratch/warn.schema" --confdir config --fail-on warning
[ -s "$scratch/out" ] && fail "quiet-fail-on-warning: wrote $(cat "$scratch/out")"
run fail-on-bogus 2 -- "$tool" --schema "$scratch/warn.schema" --confdir config --fail-on notice
grep -qx "dtcheck: --fail-on needs 'error' or 'warning'" "$scratch/err" || fail "fail-on-bogus: $(cat "$scratch/err")"
# Strict: an unused rule is an error.
printf "network.@interface.proto string\nnetwork.@interface.ipaddr string\nnetwork.@route.target cidr4\n" \
  >"$scratch/unused.schema"
run unused-warning 0 -- "$tool" --schema "$scratch/unused.schema" --confdir config network
grep -q "^$scratch/unused.schema:3: warning: network.@route.target: unused rule: " "$scratch/out" ||
  fail "unused-warning: $(cat "$scratch/out")"
run unused-strict 1 -- "$tool" --schema "$scratch/unused.schema" --confdir config network --strict
grep -q ": network.@route.target: unused rule: no section of type 'route' in network$" "$scratch/out" ||
  fail "unused-strict: $(cat "$scratch/out")"
grep -q "warning: .*unused rule" "$scratch/out" && fail "unused-strict: still a warning"
# Unused over a fleet: a rule one tree uses is used.
mkdir "$scratch/routes" && printf "config route\n\toption target '10.0.0.0/8'\n" >"$scratch/routes/network"
run unused-fleet 0 -- "$tool" --schema "$scratch/unused.schema" --confdir config --confdir "$scratch/routes" network
grep -q 'route.target: unused rule' "$scratch/out" && fail "unused-fleet: $(cat "$scratch/out")"
run unused-fleet-jobs 0 -- "$tool" -j2 --schema "$scratch/unused.schema" --confdir config --confdir "$scratch/routes" network
grep -q 'route.target: unused rule' "$scratch/out" && fail "unused-fleet-jobs: $(cat "$scratch/out")"

# Bad rules: every one, with column and caret; with --json, objects on stdout.
printf "network.lan.ipaddr ip4adr\n# fine\nnetwork.lan.dns requried list(ipaddr)\nnetwork.lan.proto string  # a comment\n" \
  >"$scratch/bad.schema"
run bad-rules 2 -- "$tool" --schema "$scratch/bad.schema" --confdir config
printf '%s\n' "$scratch/bad.schema:1:20: unrecognized function 'ip4adr'; did you mean 'ip4addr'?" \
  "  network.lan.ipaddr ip4adr" "                     ^" \
  "$scratch/bad.schema:3:17: 'requried' is no flag; did you mean 'required'?" \
  "  network.lan.dns requried list(ipaddr)" "                  ^" >"$scratch/want"
same bad-rules "$scratch/want" "$scratch/err"
run bad-rules-json 2 -- "$tool" --schema "$scratch/bad.schema" --confdir config --json
[ -s "$scratch/err" ] && fail "bad-rules-json: stderr: $(cat "$scratch/err")"
[ "$(wc -l <"$scratch/out")" = 2 ] || fail "bad-rules-json: $(cat "$scratch/out")"
if command -v jq >/dev/null; then
  jq -e -s '.[0].kind == "bad-rule" and .[0].line == 1 and .[0].column == 20 and .[0].token == "ip4adr" and
            .[0].suggestion == "ip4addr" and .[1].line == 3 and .[1].suggestion == "required" and
            .[1].rule == "network.lan.dns requried list(ipaddr)"' "$scratch/out" >/dev/null ||
    fail "bad-rules-json: $(cat "$scratch/out")"
fi
run stdin-beside-file 2 -- "$tool" --schema - --schema schema.d --confdir config

# The printers of other formats carry the warning level.
run sarif 1 -- "$tool" --schema schema.d --confdir config --format sarif
grep -q '"level":"warning"' "$scratch/out" || fail "sarif: no warning level"
grep -q '"level":"error"' "$scratch/out" || fail "sarif: no error level"
run github 1 -- "$tool" --schema schema.d --confdir config --format github
[ "$(grep -c '^::warning ' "$scratch/out")" = 3 ] || fail "github: $(cat "$scratch/out")"
[ "$(grep -c '^::error ' "$scratch/out")" = 2 ] || fail "github: $(cat "$scratch/out")"

[ $failures = 0 ] && echo "schema language ok"
exit $((failures != 0))
