#!/bin/bash
# dtcheck --schema --format: each format carries the text report's facts
# (file, line, message) for the fixture tree; --json is --format=json; a
# fleet's output is the same for every --jobs and its files are relative
# URIs; hostile bytes are escaped as each format asks.
#   schema_formats_test.sh TOOL
set -u
tool=$1
fixture=$(cd "$(dirname "$0")/fixtures/schema" && pwd)
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# jq reads the SARIF logs; CI has it, a machine without it skips those checks.
have_jq=true
if ! command -v jq >/dev/null; then
  [ "${CI:-}" = true ] && { echo "FAIL jq is not installed"; exit 1; }
  echo "jq is not installed here: the SARIF checks are skipped"
  have_jq=false
fi

# run NAME STATUS -- COMMAND...: output in $scratch/out, errors in $scratch/err
run() {
  local name=$1 want=$2
  shift 3
  "$@" >"$scratch/out" 2>"$scratch/err"
  local status=$?
  [ "$status" = "$want" ] || fail "$name: status $status (want $want); stderr: $(head -c 300 "$scratch/err")"
}
same() {  # same NAME EXPECTED_FILE ACTUAL_FILE
  diff -u "$2" "$3" >"$scratch/diff" || fail "$1: $(head -c 2000 "$scratch/diff")"
}
# The text report rebuilt from a SARIF log: "URI:LINE: MESSAGE" per result.
sarif_as_text() {
  jq -r '.runs[0].results[] | .locations[0].physicalLocation
         | "\(.artifactLocation.uri):\(.region.startLine): " as $at | $at' "$1" >"$scratch/places"
  jq -r '.runs[0].results[] | .message.text' "$1" >"$scratch/messages"
  paste -d '' "$scratch/places" "$scratch/messages"
}
# The text report rebuilt from GitHub annotations.
github_as_text() {
  sed -E 's/^::error file=([^,]*),line=([0-9]+),title=dtcheck [a-z-]+::/\1:\2: /' "$1"
}

cd "$fixture" || exit 1
schema=network-device.schema

# Every format of the fixture, and the aliases.
run text 1 -- "$tool" --schema $schema --confdir config --format=text
same text expected.txt "$scratch/out"
run json-alias 1 -- "$tool" --schema $schema --confdir config --json
cp "$scratch/out" "$scratch/alias.jsonl"
run json 1 -- "$tool" --schema $schema --confdir config --format json
same json expected.jsonl "$scratch/out"
same json-alias "$scratch/out" "$scratch/alias.jsonl"
run github 1 -- "$tool" --schema $schema --confdir config --format=github
[ -s "$scratch/err" ] && fail "github: stderr not empty"
github_as_text "$scratch/out" >"$scratch/got"
same github expected.txt "$scratch/got"
[ "$(grep -c '^::error file=config/[a-z]*,line=[0-9]*,title=dtcheck [a-z-]*::' "$scratch/out")" = 12 ] ||
  fail "github: not 12 annotations of the form: $(head -3 "$scratch/out")"
run sarif 1 -- "$tool" --schema $schema --confdir config --format=sarif
cp "$scratch/out" "$scratch/fixture.sarif"
if $have_jq; then
  sarif_as_text "$scratch/fixture.sarif" >"$scratch/got"
  same sarif-as-text expected.txt "$scratch/got"
  jq -e '.version == "2.1.0" and (.runs | length) == 1 and .runs[0].tool.driver.name == "dtcheck"' \
    "$scratch/fixture.sarif" >/dev/null || fail "sarif: not one run of dtcheck's, version 2.1.0"
  # A rule per line of the schema, in order, its id the line as written
  # with one space between its words; then one per kind.
  grep -Ev '^(#|$)' $schema | sed -E 's/ +/ /g' >"$scratch/want"
  jq -r '.runs[0].tool.driver.rules[] | select(.properties.line) | .id' "$scratch/fixture.sarif" >"$scratch/got"
  same sarif-rules "$scratch/want" "$scratch/got"
  grep -Evn '^(#|$)' $schema | cut -d: -f1 >"$scratch/want"
  jq -r '.runs[0].tool.driver.rules[] | select(.properties.line) | .properties.line' "$scratch/fixture.sarif" \
    >"$scratch/got"
  same sarif-rule-lines "$scratch/want" "$scratch/got"
  jq -e '[.runs[0].tool.driver.rules[] | select(.properties.line | not) | .id] | index("missing-package") != null' \
    "$scratch/fixture.sarif" >/dev/null || fail "sarif: no rule for the kind missing-package"
  # Each result's rule is the one of its violation's schema line.
  jq -r '.rule_line' expected.jsonl >"$scratch/want"
  jq -r '.runs[0] as $run | $run.results[] | select($run.tool.driver.rules[.ruleIndex].id == .ruleId)
         | $run.tool.driver.rules[.ruleIndex].properties.line' "$scratch/fixture.sarif" >"$scratch/got"
  same sarif-result-rules "$scratch/want" "$scratch/got"
  jq -e '[.runs[0].results[] | .level == "error" and .locations[0].physicalLocation.artifactLocation.uriBaseId == "SRCROOT"] | all' \
    "$scratch/fixture.sarif" >/dev/null || fail "sarif: a result without its level or base"
fi

# Formats that are of --schema only, and names that are none.
run sarif-check-mode 2 -- "$tool" --format=sarif port 80
grep -q -- "--format=sarif needs --schema" "$scratch/err" || fail "sarif-check-mode: $(cat "$scratch/err")"
run github-list 2 -- "$tool" --list --format=github
grep -q -- "--format=github needs --schema" "$scratch/err" || fail "github-list: $(cat "$scratch/err")"
run sarif-explain 2 -- "$tool" --schema $schema --confdir config --format=sarif --explain
grep -q -- "--format=sarif does not go with --explain" "$scratch/err" || fail "sarif-explain: $(cat "$scratch/err")"
run format-unknown 2 -- "$tool" --schema $schema --format=xml
grep -q "unknown format 'xml'" "$scratch/err" || fail "format-unknown: $(cat "$scratch/err")"
[ -s "$scratch/out" ] && fail "format-unknown: stdout not empty"
run format-empty 2 -- "$tool" --schema $schema --format=
run list-json 0 -- "$tool" --list --format=json port
[ "$(cat "$scratch/out")" = "$("$tool" --list --json port)" ] || fail "list-json: not --list --json's"
run check-json 0 -- "$tool" --format=json port 80
[ "$(cat "$scratch/out")" = "$("$tool" --json port 80)" ] || fail "check-json: not --json's"
run sarif-quiet 1 -- "$tool" --schema $schema --confdir config --format=sarif -q
[ -s "$scratch/out" ] && fail "sarif-quiet: stdout not empty"

# A clean tree: an empty SARIF log, no annotation.
mkdir -p "$scratch/clean"
printf "config system\n\toption hostname 'router'\n" >"$scratch/clean/system"
printf "system.@system.hostname required hostname\n" >"$scratch/clean.schema"
run sarif-clean 0 -- "$tool" --schema "$scratch/clean.schema" --confdir "$scratch/clean" --format=sarif
$have_jq && { jq -e '.runs[0].results == [] and (.runs[0].tool.driver.rules | length) > 1' "$scratch/out" >/dev/null ||
  fail "sarif-clean: $(cat "$scratch/out")"; }
run github-clean 0 -- "$tool" --schema "$scratch/clean.schema" --confdir "$scratch/clean" --format=github
[ -s "$scratch/out" ] && fail "github-clean: stdout not empty"

# A fleet, clean trees first and between: every --jobs writes the same bytes
# in every format, and the files are URIs relative to the working directory
# whether the list names them relative or absolute.
cd "$scratch" || exit 1
mkdir -p fleet/a fleet/c fleet/e
for package in network wireless firewall dhcp system; do
  : >"fleet/a/$package"  # no section: nothing to violate
  : >"fleet/c/$package"
  : >"fleet/e/$package"
done
printf "config system\n\toption hostname 'a..b'\n" >fleet/e/system  # one violation
cp -r "$fixture/config" fleet/b
cp -r "$fixture/config" fleet/d
printf '%s\n' fleet/a fleet/e fleet/b "$scratch/fleet/c" "$scratch/fleet/d" >fleet.list
for format in text json sarif github; do
  run "fleet-$format-1" 1 -- "$tool" --schema "$fixture/$schema" --confdir-from fleet.list --format=$format -j 1
  cp "$scratch/out" "$scratch/fleet-1.$format"
  for jobs in 2 4; do
    run "fleet-$format-$jobs" 1 -- "$tool" --schema "$fixture/$schema" --confdir-from fleet.list --format=$format -j $jobs
    cmp -s "$scratch/fleet-1.$format" "$scratch/out" || fail "fleet-$format-$jobs: not the bytes of one job"
  done
done
if $have_jq; then
  jq -r '.runs[0].results[].locations[0].physicalLocation.artifactLocation.uri' fleet-1.sarif | sort -u >got
  printf '%s\n' fleet/b/dhcp fleet/b/firewall fleet/b/network fleet/b/system fleet/b/wireless \
    fleet/d/dhcp fleet/d/firewall fleet/d/network fleet/d/system fleet/d/wireless fleet/e/system >want
  same fleet-uris want got
  sed -E 's/^::error file=([^,]*),.*/\1/' fleet-1.github | sort -u >got
  same fleet-github-files want got
  [ "$(jq '.runs[0].results | length' fleet-1.sarif)" = 25 ] || fail "fleet-sarif: not 25 results"
  echo "fleet/e/system:2: system.@system[0].hostname: 'a..b' is not hostname: label 2 is empty" >want
  sed "s#^config/#fleet/b/#" "$fixture/expected.txt" >>want
  sed "s#^config/#fleet/d/#" "$fixture/expected.txt" >>want
  sarif_as_text fleet-1.sarif >got
  same fleet-sarif-as-text want got
  # Outside the working directory a file is an absolute file URI.
  mkdir elsewhere
  (cd elsewhere && "$tool" --schema "$fixture/$schema" --confdir "$scratch/fleet/d" --format=sarif system) >out
  [ "$(jq -r '.runs[0].results[0].locations[0].physicalLocation.artifactLocation.uri' out)" = \
    "file://$scratch/fleet/d/system" ] || fail "absolute-uri: $(jq -c '.runs[0].results[0].locations' out)"
fi

# A line that repeats an earlier one's text: each rule keeps an id of its own.
printf "system.@system.hostname hostname\nsystem.@system.hostname   hostname\n" >twice.schema
run sarif-twice 1 -- "$tool" --schema twice.schema --confdir fleet/e --format=sarif system
if $have_jq; then
  [ "$(jq -c '[.runs[0].tool.driver.rules[0:2][].id, (.runs[0].results[] | [.ruleId, .ruleIndex])]' out)" = \
    '["system.@system.hostname hostname","system.@system.hostname hostname (line 2)",["system.@system.hostname hostname",0],["system.@system.hostname hostname (line 2)",1]]' ] ||
    fail "sarif-twice: $(jq -c '[.runs[0].tool.driver.rules[0:2][].id, .runs[0].results[].ruleId]' out)"
fi

# Rules from two schema files, of the same lines: each result names the rule
# of its own file; a repeated rule's id names its file and line.
mkdir several
printf "config system\n\toption hostname 'a..b'\n\toption log_size 'x'\n" >several/system
printf "system.@system.hostname hostname\n" >first.schema
printf "system.@system.log_size uinteger\nsystem.@system.hostname hostname\n" >second.schema
run sarif-several 1 -- "$tool" --schema first.schema --schema second.schema --confdir several --format=sarif
if $have_jq; then
  [ "$(jq -c '[.runs[0].tool.driver.rules[0:3][] | [.id, .properties.file, .properties.line]],
              [.runs[0].results[] | [.ruleId, .ruleIndex, .level]]' out)" = \
    '[["system.@system.hostname hostname","first.schema",1],["system.@system.log_size uinteger","second.schema",1],["system.@system.hostname hostname (second.schema:2)","second.schema",2]]
[["system.@system.hostname hostname",0,"error"],["system.@system.log_size uinteger",1,"error"],["system.@system.hostname hostname (second.schema:2)",2,"warning"]]' ] ||
    fail "sarif-several: $(jq -c '[.runs[0].results[] | [.ruleId, .ruleIndex, .level]]' out)"
fi
run github-several 1 -- "$tool" --schema first.schema --schema second.schema --confdir several --format=github
grep -qx '::warning file=second.schema,line=2,title=dtcheck duplicate-rule::system.@system.hostname: rule given again: the same rule as first.schema:1' out ||
  fail "github-several: no warning annotation: $(cat out)"

# A rule of warnings with a message: the rule's default level and its
# words, the result's level.
mkdir warned
printf "config system\n\toption hostname 'a..b'\n" >warned/system
printf "system.@system.hostname warning hostname message 'as DNS takes it'\n" >warned.schema
run sarif-warning 0 -- "$tool" --schema warned.schema --confdir warned --format=sarif
if $have_jq; then
  [ "$(jq -c '(.runs[0].tool.driver.rules[0] | [.defaultConfiguration.level, .fullDescription.text]),
              (.runs[0].results[0] | [.level, .message.text])' out)" = \
    '["warning","as DNS takes it"]
["warning","system.@system[0].hostname: '"'a..b'"' is not hostname: label 2 is empty: as DNS takes it"]' ] ||
    fail "sarif-warning: $(jq -c '.runs[0].tool.driver.rules[0], .runs[0].results[0]' out)"
fi

# Bad rules: with --format=github each is also an annotation on its line of
# the schema; standard error keeps the caret.
printf "system.@system.hostname hostnme\nsystem.@system.x%%,: range(1, 2)\nsystem.@system.y 'abc\n" >bad.schema
run github-bad-rules 2 -- "$tool" --schema bad.schema --confdir several --format=github
printf '%s\n' "::error file=bad.schema,line=1,col=25,title=dtcheck bad-rule::unrecognized function 'hostnme'; did you mean 'hostname'?" \
  "::error file=bad.schema,line=2,col=16,title=dtcheck bad-rule::bad option name 'x%25,:'" \
  "::error file=bad.schema,line=3,col=18,title=dtcheck bad-rule::unterminated string: the quote here is not closed within its element" >want
same github-bad-rules want out
grep -q "^bad.schema:1:25: unrecognized function 'hostnme'" err || fail "github-bad-rules: stderr $(cat err)"

# Hostile bytes: a directory named with % , and :, a value with a newline, a
# carriage return, an escape and a percent sign that would spell a newline.
hostile='h%,:d'
mkdir "$hostile"
printf "config interface 'lan'\n\toption proto 'a%%0A::warning::x\nb\r\033[31m,:'\n" >"$hostile/network"
printf "network.@interface.proto or('static')\n" >hostile.schema
run hostile-github 1 -- "$tool" --schema hostile.schema --confdir "$hostile" --format=github
want="::error file=h%25%2C%3Ad/network,line=2,title=dtcheck value::network.lan.proto: 'a%250A::warning::x\\nb\\r\\x1b[31m,:' is not or('static')"
[ "$(wc -l <out)" = 1 ] || fail "hostile-github: not one line: $(cat -v out)"
case "$(cat out)" in
  "$want"*) ;;
  *) fail "hostile-github: $(cat -v out)" ;;
esac
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f-\xff]' out && fail "hostile-github: a raw control byte: $(cat -v out)"
run hostile-text 1 -- "$tool" --schema hostile.schema --confdir "$hostile"
case "$(cat out)" in
  "h%,:d/network:2: network.lan.proto: 'a%0A::warning::x\\nb\\r\\x1b[31m,:' is not or('static')"*) ;;
  *) fail "hostile-text: $(cat -v out)" ;;
esac
run hostile-sarif 1 -- "$tool" --schema hostile.schema --confdir "$hostile" --format=sarif
if $have_jq; then
  [ "$(jq -r '.runs[0].results[0].locations[0].physicalLocation.artifactLocation.uri' out)" = "h%25%2C%3Ad/network" ] ||
    fail "hostile-sarif: uri $(jq -c '.runs[0].results[0].locations' out)"
  # The message holds the value's bytes themselves, as JSON escapes them.
  printf "network.lan.proto: 'a%%0A::warning::x\nb\r\033[31m,:' is not or('static')" >want
  jq -j '.runs[0].results[0].message.text' out | head -c "$(wc -c <want)" >got
  cmp -s want got || fail "hostile-sarif: message $(cat -v got)"
fi
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' out && fail "hostile-sarif: a raw control byte: $(cat -v out)"

if [ $failures -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "schema formats: all passed"
