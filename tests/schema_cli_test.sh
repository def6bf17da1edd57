#!/bin/bash
# dtcheck --schema end to end: the fixture tree's exact report as text and
# JSON, package selection, exit statuses, and what goes to which stream.
set -u
tool=$1
fixture=$(cd "$(dirname "$0")/fixtures/schema" && pwd)
manual=$(cd "$(dirname "$0")/../cli" && pwd)/dtcheck.1
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run NAME STATUS -- COMMAND...: output in $scratch/out, errors in $scratch/err
run() {
  local name=$1 want=$2
  shift 3
  "$@" >"$scratch/out" 2>"$scratch/err"
  local status=$?
  [ "$status" = "$want" ] || fail "$name: status $status (want $want); stderr: $(head -c 300 "$scratch/err")"
}
same() {  # same NAME EXPECTED_FILE ACTUAL_FILE
  diff -u "$2" "$3" >"$scratch/diff" || fail "$1: $(cat "$scratch/diff")"
}

cd "$fixture" || exit 1
run text 1 -- "$tool" --schema network-device.schema --confdir config
same text expected.txt "$scratch/out"
[ -s "$scratch/err" ] && fail "text: stderr not empty"
run json 1 -- "$tool" --schema network-device.schema --confdir config --json
same json expected.jsonl "$scratch/out"
if command -v jq >/dev/null; then
  jq -e -s 'length == 12 and all(.[]; .file and .package and .kind)' "$scratch/out" >/dev/null ||
    fail "json: jq does not read 12 violations"
fi
run strict 1 -- "$tool" --schema=network-device.schema --confdir=config --strict
same strict expected-strict.txt "$scratch/out"

# --explain: each rejected value's evaluation under its line, indented, so
# that the lines without indent are the plain report.
run explain 1 -- "$tool" --schema network-device.schema --confdir config --explain
grep -v '^ ' "$scratch/out" >"$scratch/plain"
same explain-plain expected.txt "$scratch/plain"
sed -n 2,8p "$scratch/out" >"$scratch/got"
printf '%s\n' "  \"255.255.0.255\"  netmask4  rejected: ones are not contiguous" \
  "config/network:26: network.wan.proto: 'pppoe' is not or('static', 'dhcp', 'dhcpv6', 'none'): none of the 4 alternatives matched: not 'static'; not 'dhcp'; not 'dhcpv6'; not 'none'" \
  "  \"pppoe\"  or('static', 'dhcp', 'dhcpv6', 'none')  rejected (tried 4 of 4)" \
  "    'static'  rejected: differs at byte 1" "    'dhcp'  rejected: differs at byte 1" \
  "    'dhcpv6'  rejected: differs at byte 1" "    'none'  rejected: differs at byte 1" >"$scratch/want"
same explain "$scratch/want" "$scratch/got"
run explain-json 1 -- "$tool" --schema network-device.schema --confdir config --explain --json firewall
if command -v jq >/dev/null; then
  jq -r '[.option, (.item|tostring), .trace.name, .trace.verdict, (.trace.children|length|tostring)] | join(" ")' \
    "$scratch/out" >"$scratch/got"
  printf '%s\n' "network 2 uci rejected 0" "src_dport null or rejected 2" >"$scratch/want"
  same explain-json "$scratch/want" "$scratch/got"
fi

# Only the packages listed, in their order, each once; a package no rule
# names is a usage error.
run listed 1 -- "$tool" --schema network-device.schema --confdir config system dhcp system
{ grep '^config/system:' expected.txt; grep '^config/dhcp:' expected.txt; } >"$scratch/want"
same listed "$scratch/want" "$scratch/out"
run unnamed 2 -- "$tool" --schema network-device.schema --confdir config network nosuch
[ -s "$scratch/out" ] && fail "unnamed: stdout not empty"
grep -q "no rule of the schema names the package 'nosuch'" "$scratch/err" || fail "unnamed: $(cat "$scratch/err")"

# A tree that satisfies its schema: nothing printed, status 0.
mkdir "$scratch/clean"
printf "config interface 'lan'\n\toption proto 'static'\n\tlist dns '1.1.1.1'\n" >"$scratch/clean/network"
printf "network.@interface.proto required or('static', 'dhcp')\nnetwork.@interface.dns list(ip4addr)\n" \
  >"$scratch/clean.schema"
run clean 0 -- "$tool" --schema "$scratch/clean.schema" --confdir "$scratch/clean"
[ -s "$scratch/out" ] && fail "clean: stdout not empty: $(cat "$scratch/out")"
run clean-env 0 -- env UCI_CONFDIR="$scratch/clean" "$tool" --schema "$scratch/clean.schema"

# Missing and malformed packages are violations, with the file and line.
mkdir "$scratch/broken"
printf "config interface 'lan'\n\toption proto 'static\n" >"$scratch/broken/network"
printf "network.@interface.proto required string\nsystem.@system.hostname hostname\n" >"$scratch/two.schema"
run broken 1 -- "$tool" --schema "$scratch/two.schema" --confdir "$scratch/broken"
printf '%s\n' "$scratch/broken/network:2: network: malformed: unterminated quote" \
  "$scratch/broken/system: system: package file missing" >"$scratch/want"
same broken "$scratch/want" "$scratch/out"

# A bad schema: every bad rule on stderr with its line, nothing checked.
printf "network.lan.proto required bogus\n# fine\nnetwork.lan\nnetwork.@interface.dns list(ip4addr)\nnetwork.lan.x 'open\n" \
  >"$scratch/bad.schema"
run bad-schema 2 -- "$tool" --schema "$scratch/bad.schema" --confdir "$fixture/config"
[ -s "$scratch/out" ] && fail "bad-schema: stdout not empty: $(cat "$scratch/out")"
printf '%s\n' "$scratch/bad.schema:1:28: unrecognized function 'bogus' (dtcheck --list names them all)" \
  "  network.lan.proto required bogus" \
  "                             ^" \
  "$scratch/bad.schema:3:1: expected PACKAGE.SECTION.OPTION, not 'network.lan'" \
  "  network.lan" \
  "  ^" \
  "$scratch/bad.schema:5:15: unterminated string: the quote here is not closed within its element" \
  "  network.lan.x 'open" \
  "                ^" >"$scratch/want"
same bad-schema "$scratch/want" "$scratch/err"

# Options are options wherever they stand, up to "--"; after it a value
# that looks like one is a value.
run value-like-option 0 -- "$tool" string -- --schema
[ "$(cat "$scratch/out")" = string ] || fail "value-like-option: $(cat "$scratch/out")"
run option-after-value 2 -- "$tool" string --schema
grep -qx 'dtcheck: --schema needs a file' "$scratch/err" || fail "option-after-value: $(cat "$scratch/err")"
run options-after-packages 1 -- "$tool" --schema network-device.schema system dhcp --confdir config --json
[ "$(grep -c '"package":"dhcp"' "$scratch/out")" = 2 ] || fail "options-after-packages: $(cat "$scratch/out")"
run package-after-end 2 -- "$tool" --schema network-device.schema --confdir config -- --json
grep -q "names the package '--json'" "$scratch/err" || fail "package-after-end: $(cat "$scratch/err")"
# -q: the exit status alone tells.
run quiet 1 -- "$tool" -q --schema network-device.schema --confdir config
[ -s "$scratch/out" ] && fail "quiet: stdout not empty: $(cat "$scratch/out")"
[ -s "$scratch/err" ] && fail "quiet: stderr not empty: $(cat "$scratch/err")"
run quiet-clean 0 -- "$tool" --schema "$scratch/clean.schema" --confdir "$scratch/clean" --quiet
run quiet-bad-schema 2 -- "$tool" --schema "$scratch/bad.schema" -q
[ -s "$scratch/err" ] || fail "quiet-bad-schema: the bad rules are not told"
run after-confdir 1 -- "$tool" --confdir config --schema network-device.schema
same after-confdir expected.txt "$scratch/out"

# A store directory that is not there, or is a file: a usage error told in
# one line, nothing checked.
run confdir-missing 2 -- "$tool" --schema network-device.schema --confdir "$scratch/nowhere"
[ -s "$scratch/out" ] && fail "confdir-missing: stdout not empty"
[ "$(cat "$scratch/err")" = "dtcheck: $scratch/nowhere: no such directory" ] || fail "confdir-missing: $(cat "$scratch/err")"
run confdir-file 2 -- "$tool" --schema network-device.schema --confdir network-device.schema
[ "$(cat "$scratch/err")" = "dtcheck: network-device.schema: not a directory" ] || fail "confdir-file: $(cat "$scratch/err")"
printf '# nothing here\n\n' >"$scratch/empty.schema"
run no-rules 2 -- "$tool" --schema "$scratch/empty.schema" --confdir config
[ "$(cat "$scratch/err")" = "dtcheck: $scratch/empty.schema: no rules" ] || fail "no-rules: $(cat "$scratch/err")"

# A fleet: many store directories, one schema, the report directory by
# directory in the order given, the same whatever the number of jobs; a
# directory that is not there is told and the others still checked.
mkdir "$scratch/fleet"
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
  cp -r config "$scratch/fleet/device$i"
  sed -i "s/time..example/time$i..example/" "$scratch/fleet/device$i/system"
  printf '%s\r\n\n' "$scratch/fleet/device$i" >>"$scratch/fleet.list"  # CRLF and blank lines skipped
done
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
  sed "s#^config/#$scratch/fleet/device$i/#; s/time..example/time$i..example/" expected.txt
done >"$scratch/fleet.want"
run fleet-one-job 1 -- "$tool" --schema network-device.schema --confdir-from "$scratch/fleet.list" --jobs 1
same fleet-one-job "$scratch/fleet.want" "$scratch/out"
for jobs in 2 5 16; do
  run "fleet-$jobs-jobs" 1 -- "$tool" --schema network-device.schema --confdir-from "$scratch/fleet.list" -j "$jobs"
  same "fleet-$jobs-jobs" "$scratch/fleet.want" "$scratch/out"
done
run fleet-default-jobs 1 -- "$tool" --schema network-device.schema --confdir-from "$scratch/fleet.list" --json
[ "$(wc -l <"$scratch/out")" = 144 ] || fail "fleet-default-jobs: $(wc -l <"$scratch/out") violations"
run fleet-confdirs 2 -- "$tool" --schema network-device.schema --confdir "$scratch/fleet/device2" \
  --confdir "$scratch/nowhere" --confdir "$scratch/fleet/device1" --jobs 3 system
{ grep "/device2/system:" "$scratch/fleet.want"; grep "/device1/system:" "$scratch/fleet.want"; } >"$scratch/want"
same fleet-confdirs "$scratch/want" "$scratch/out"
[ "$(cat "$scratch/err")" = "dtcheck: $scratch/nowhere: no such directory" ] || fail "fleet-confdirs: $(cat "$scratch/err")"
# Both streams into one log: the failure stands between the reports of the
# directories before and after it, though the reports leave in large writes.
for jobs in 1 3; do
  "$tool" --schema network-device.schema --confdir "$scratch/fleet/device2" --confdir "$scratch/nowhere" \
    --confdir "$scratch/fleet/device1" --jobs "$jobs" system >"$scratch/log" 2>&1
  { grep "/device2/system:" "$scratch/fleet.want"; echo "dtcheck: $scratch/nowhere: no such directory"
    grep "/device1/system:" "$scratch/fleet.want"; } >"$scratch/want"
  same "fleet-log-$jobs-jobs" "$scratch/want" "$scratch/log"
done
run jobs-zero 2 -- "$tool" --schema network-device.schema --confdir config --jobs 0
run jobs-word 2 -- "$tool" --schema network-device.schema --confdir config --jobs many
run jobs-without-schema 2 -- "$tool" --jobs 2 string x

# Usage errors.
run no-file 2 -- "$tool" --schema
run missing-file 2 -- "$tool" --schema "$scratch/absent.schema"
grep -q 'absent.schema' "$scratch/err" || fail "missing-file: $(cat "$scratch/err")"
run unknown-option 2 -- "$tool" --schema network-device.schema --bogus
run no-confdir 2 -- "$tool" --schema network-device.schema --confdir

# A tree from elsewhere: a package file that links out of its directory is
# not read unless --follow-links asks for it, in a fleet as for one
# directory, for a "uci" reference into it too, under --explain and
# --strict; a link inside the directory is read as the file.
mkdir -p "$scratch/links/outside" "$scratch/links/tree/sub"
printf "config t 'n'\n\toption v 'secret'\n" >"$scratch/links/outside/p"
printf "config t 'n'\n\toption v 'inside'\n" >"$scratch/links/tree/sub/q"
printf "config u 'm'\n\toption r 'n'\n" >"$scratch/links/tree/r"
ln -s ../outside/p "$scratch/links/tree/p"
ln -s sub/q "$scratch/links/tree/q"
ln -s /etc "$scratch/links/tree/etc"
printf "p.@t.v 'x'\nq.@t.v 'x'\nr.@u.r uci('p', '@t')\n" >"$scratch/links.schema"
links=$scratch/links/tree
printf '%s\n' "$links/p: p: a symbolic link out of the directory, not followed" \
  "$links/q:2: q.n.v: 'inside' is not 'x': differs at byte 1" \
  "$links/r:2: r.m.r: 'n' is not uci('p', '@t'): package 'p' could not be read ($links/p: a symbolic link out of the directory, not followed)" \
  >"$scratch/want"
printf '%s\n' "$links" "$links" >"$scratch/links.list"
run links 1 -- "$tool" --schema "$scratch/links.schema" --confdir-from "$scratch/links.list" --jobs 2
cat "$scratch/want" "$scratch/want" >"$scratch/want2"
same links "$scratch/want2" "$scratch/out"
grep -q secret "$scratch/out" && fail "links: the outside file was read"
run links-explain 1 -- "$tool" --schema "$scratch/links.schema" --confdir "$links" --explain r
grep -q "  \"n\"  uci('p', '@t')  rejected: package 'p' could not be read: a symbolic link out" "$scratch/out" ||
  fail "links-explain: $(cat "$scratch/out")"
run links-strict 1 -- "$tool" --schema "$scratch/links.schema" --confdir "$links" --strict --json
if command -v jq >/dev/null; then
  [ "$(jq -r 'select(.kind == "outside-link") | .package' "$scratch/out" | tr '\n' ' ')" = "p etc " ] ||
    fail "links-strict: $(cat "$scratch/out")"
fi
run links-followed 1 -- "$tool" --schema "$scratch/links.schema" --confdir "$links" --follow-links
printf '%s\n' "$links/p:2: p.n.v: 'secret' is not 'x': differs at byte 1" \
  "$links/q:2: q.n.v: 'inside' is not 'x': differs at byte 1" >"$scratch/want"
same links-followed "$scratch/want" "$scratch/out"
run follow-links-without-schema 2 -- "$tool" --follow-links string x

# "--schema -": the rules from standard input, the same report as from the
# file; its faults name standard input; a value "-" is then no value.
"$tool" --schema network-device.schema --confdir config --json >"$scratch/from-file"
run stdin-schema 1 -- bash -c "'$tool' --schema - --confdir config --json < network-device.schema"
# The same but for the rules' file, which is standard input.
sed -i 's/"rule_file":"network-device.schema"/"rule_file":"(standard input)"/' "$scratch/from-file"
same stdin-schema "$scratch/from-file" "$scratch/out"
run stdin-schema-packages 1 -- bash -c "'$tool' --schema=- --confdir config dhcp < network-device.schema"
[ "$(cut -d: -f1 "$scratch/out" | sort -u)" = config/dhcp ] || fail "stdin-schema-packages: $(cat "$scratch/out")"
run stdin-schema-bad-rule 2 -- bash -c "printf 'network.lan.proto port\nnetwork.lan.ipaddr range(1)x\n' | '$tool' --schema - --confdir config"
grep -q '^(standard input):2:27: ' "$scratch/err" || fail "stdin-schema-bad-rule: $(cat "$scratch/err")"
run stdin-schema-empty 2 -- bash -c "'$tool' --schema - --confdir config < /dev/null"
grep -q '^dtcheck: (standard input): no rules' "$scratch/err" || fail "stdin-schema-empty: $(cat "$scratch/err")"
run stdin-schema-directory 2 -- bash -c "'$tool' --schema - --confdir config < ."
grep -q '^dtcheck: (standard input): ' "$scratch/err" || fail "stdin-schema-directory: $(cat "$scratch/err")"

# A FIFO with no writer, as the schema or as the list of directories, is
# refused at once as not a regular file (timeout: before, open() waited for
# a writer for good); so is a device.
mkfifo "$scratch/fifo"
run fifo-schema 2 -- timeout 10 "$tool" --schema "$scratch/fifo" --confdir config
[ "$(cat "$scratch/err")" = "dtcheck: $scratch/fifo: not a regular file" ] || fail "fifo-schema: $(cat "$scratch/err")"
run fifo-list 2 -- timeout 10 "$tool" --schema network-device.schema --confdir-from "$scratch/fifo"
[ "$(cat "$scratch/err")" = "dtcheck: --confdir-from: cannot read '$scratch/fifo': not a regular file" ] ||
  fail "fifo-list: $(cat "$scratch/err")"
run device-list 2 -- timeout 10 "$tool" --schema network-device.schema --confdir-from /dev/zero
grep -q 'not a regular file' "$scratch/err" || fail "device-list: $(cat "$scratch/err")"

# A list line with a NUL byte, or longer than a path can be, is told with
# its line and nothing is checked; blank lines and a CR before the line end
# are no directories.
printf '%s\n\n%s\0junk\n' "$PWD/config" "$PWD/config" >"$scratch/nul.list"
run list-nul 2 -- "$tool" --schema network-device.schema --confdir-from "$scratch/nul.list"
[ "$(cat "$scratch/err")" = "dtcheck: --confdir-from '$scratch/nul.list': line 3 holds a NUL byte" ] ||
  fail "list-nul: $(cat "$scratch/err")"
[ -s "$scratch/out" ] && fail "list-nul: checked $(head -c 200 "$scratch/out")"
printf '\0%s\n' "$PWD/config" >"$scratch/nul-first.list"
run list-nul-first 2 -- "$tool" --schema network-device.schema --confdir-from "$scratch/nul-first.list"
grep -q "line 1 holds a NUL byte" "$scratch/err" || fail "list-nul-first: $(cat "$scratch/err")"
{ printf '%s\r\n\r\n' "$PWD/config"; head -c 4096 /dev/zero | tr '\0' d; printf '\n'; } >"$scratch/long.list"
run list-long 2 -- "$tool" --schema network-device.schema --confdir-from "$scratch/long.list"
[ "$(cat "$scratch/err")" = "dtcheck: --confdir-from '$scratch/long.list': line 3 is longer than 4095 bytes" ] ||
  fail "list-long: $(cat "$scratch/err")"
{ head -c 4095 /dev/zero | tr '\0' d; printf '\r\n'; } >"$scratch/longest.list"
run list-longest 2 -- "$tool" --schema network-device.schema --confdir-from "$scratch/longest.list"
grep -q "^dtcheck: d*: file name too long\|^dtcheck: d*: no such directory" "$scratch/err" || fail "list-longest: $(head -c 300 "$scratch/err")"

# Hostile bytes in a value reach the terminal escaped, and JSON stays JSON.
mkdir "$scratch/hostile"
printf "config t 'n'\n\toption v 'a\033[31mb\tc\\\\\xff'\n" >"$scratch/hostile/p"
printf "p.@t.v 'x'\n" >"$scratch/hostile.schema"
run hostile 1 -- "$tool" --schema "$scratch/hostile.schema" --confdir "$scratch/hostile"
printf '%s\n' "$scratch/hostile/p:2: p.n.v: 'a\\x1b[31mb\\tc\\\\\\xff' is not 'x': differs at byte 1" >"$scratch/want"
same hostile "$scratch/want" "$scratch/out"
run hostile-json 1 -- "$tool" --schema "$scratch/hostile.schema" --confdir "$scratch/hostile" --json
grep -q '"value":"a\\u001b\[31mb\\tc\\\\\\udcff"' "$scratch/out" || fail "hostile-json: $(cat "$scratch/out")"

# The manual page's --schema example, as written, against the store shipped
# for it: the same one line.
unroff() { sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/^\.RB "\$ " "\(.*\)"$/\1/'; }
example=$(grep -A1 '^\.RB "\$ " "dtcheck \\-\\-schema' "$manual")
command_line=$(head -n 1 <<<"$example" | unroff)
printf '%s\n' "$(tail -n 1 <<<"$example" | unroff)" >"$scratch/want"
case $command_line in
  "dtcheck --schema "*) ;;
  *) fail "manual example: no --schema example found in $manual" ;;
esac
(cd "$fixture/../manual" && eval "\"\$tool\"${command_line#dtcheck}") >"$scratch/out" 2>"$scratch/err"
status=$?
[ $status = 1 ] || fail "manual example: status $status ($(cat "$scratch/err"))"
same manual-example "$scratch/want" "$scratch/out"

[ $failures = 0 ] && echo "schema cli ok"
exit $((failures != 0))
